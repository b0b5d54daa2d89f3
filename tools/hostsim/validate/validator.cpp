#include "validator.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <tuple>

#include "child_process.h"
#include "pe_image.h"
#include "program_folder.h"
#include "progress_block.h"
#include "report.h"
#include "text_format.h"
#include "unique_file.h"
#include "unique_handle.h"
#include "check_context.h"
#include "validation_child.h"

namespace hostsim {

using text_format::Hex;

namespace {

// A plug-in that keeps one message this long has hung.
constexpr DWORD HangMilliseconds = 30000;

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double MillisecondsSince(LONGLONG start) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(Now() - start) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string ExceptionName(uint32_t code) {
    switch (code) {
        case 0xC0000005:
            return "an access violation";
        case 0xC000001D:
            return "an illegal instruction";
        case 0xC0000096:
            return "a privileged instruction";
        case 0xC0000094:
            return "an integer division by zero";
        case 0xC0000095:
            return "an integer overflow";
        case 0xC00000FD:
            return "a stack overflow";
        case 0xC0000374:
            return "a corrupted heap";
        case 0xC0000409:
            return "a fail-fast exception (a broken stack cookie)";
        case 0xC000008C:
            return "an array bounds exception";
        case 0xC000008E:
            return "a floating-point division by zero";
        case 0xC0000090:
            return "an invalid floating-point operation";
        case 0x80000003:
            return "a breakpoint";
        case 0x80000002:
            return "a misaligned data access";
        case 0xE06D7363:
            return "a C++ exception nobody caught";
        case 0x20474343:
            return "a C++ exception nobody caught";
        default:
            return "the exception";
    }
}

// Which message the child was on, from its progress block.
std::string MessageOf(const ProgressBlock& block) {
    const std::string number = " (message " + std::to_string(block.number) + " of the check)";
    switch (static_cast<MessageTarget>(block.target)) {
        case MessageTarget::Loading:
            return "loading the DLL (its entry point runs then)";
        case MessageTarget::Unloading:
            return "unloading the DLL (its entry point runs then)";
        case MessageTarget::Entry:
            return "the entry's " + Quoted(block.code) + number;
        case MessageTarget::Handler:
            return "the handler's " + Quoted(block.code) + number;
        case MessageTarget::None:
            break;
    }
    return "no message: the check had not sent one yet";
}

// Why a check ended without a result: a crash, a hang, or the process ending under it.
std::string DescribeEnd(const ProgressBlock& block, unsigned long exitCode, bool hung) {
    const std::string message = MessageOf(block);
    if (hung)
        return "no answer within " + std::to_string(HangMilliseconds / 1000) + " s: it hung on " +
               message;
    const std::string module = block.moduleName;
    const auto where = [&](uint32_t address) {
        return DescribeAddress(address, block.moduleBase, block.moduleSize, module);
    };
    if (block.exceptionCode != 0) {
        std::string what =
            ExceptionName(block.exceptionCode) + " (" + Hex(block.exceptionCode) + ")";
        if (block.exceptionCode == EXCEPTION_ACCESS_VIOLATION)
            what += std::string(block.accessKind == 1   ? " writing "
                                : block.accessKind == 8 ? " executing "
                                                        : " reading ") +
                    Hex(block.accessAddress);
        what += " at " + where(block.exceptionAddress);
        if (!block.inside) return "crashed after " + message + " had answered: " + what;
        return "crashed on " + message + ": " + what;
    }
    if (exitCode >= 0xC0000000)
        return "crashed on " + message + ": " + ExceptionName(static_cast<uint32_t>(exitCode)) +
               " (" + Hex(static_cast<uint32_t>(exitCode)) + ")";
    return "the process ended with exit code " + std::to_string(exitCode) + " during " + message +
           " (the plug-in ended it)";
}

// The lines the child has added to its results file since the last look.
class ResultsReader {
public:
    explicit ResultsReader(const std::string& path) : path_(path) {}
    std::vector<ChildLine> NewLines() {
        std::vector<ChildLine> lines;
        const win32::UniqueHandle file(CreateFileA(
            path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return lines;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(consumed_);
        SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
            pending_.append(chunk, read);
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            consumed_ += end + 1;
            pending_.erase(0, end + 1);
            if (auto parsed = ParseChildLine(line)) lines.push_back(*parsed);
        }
        return lines;
    }

private:
    std::string path_;
    size_t consumed_ = 0;
    std::string pending_;
};

std::string TemporaryFile() {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "hsv", 0, path) == 0)
        return {};
    return path;
}

uint32_t ClockSeed() {
    // Different from run to run and from process to process; any value will do.
    uint64_t mixed = static_cast<uint64_t>(Now()) ^ (uint64_t{GetCurrentProcessId()} << 32);
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDull;
    mixed ^= mixed >> 33;
    return static_cast<uint32_t>(mixed % 1000000000u);
}

}  // namespace

size_t ValidationReport::Count(Verdict verdict) const {
    size_t count = 0;
    for (const CheckReport& check : checks) count += check.outcome.verdict == verdict ? 1 : 0;
    return count;
}

int ValidationReport::ExitStatus() const {
    if (!cannotLoad.empty() || !cannotRun.empty()) return 2;
    return Count(Verdict::Pass) == checks.size() ? 0 : 1;
}

ValidationReport RunValidation(const ValidationOptions& options, const std::string& program,
                               const std::function<void(const CheckReport&)>& onCheck) {
    const LONGLONG started = Now();
    ValidationReport report;
    report.pluginPath = options.pluginPath;
    report.settings = StrictnessAt(options.strictness);
    report.seed = options.seed ? *options.seed : ClockSeed();
    const std::vector<size_t> chosen = ChecksAt(options.strictness);
    std::vector<bool> known(chosen.size(), false);
    for (const size_t check : chosen) report.checks.push_back({check, NotRun("not reached")});
    size_t emitted = 0;
    const auto emitKnown = [&] {
        while (emitted < chosen.size() && known[emitted]) onCheck(report.checks[emitted++]);
    };
    const auto record = [&](size_t position, CheckOutcome outcome) {
        report.checks[position].outcome = std::move(outcome);
        known[position] = true;
    };
    const auto positionOf = [&](size_t check) -> std::optional<size_t> {
        for (size_t position = 0; position < chosen.size(); ++position)
            if (chosen[position] == check) return position;
        return std::nullopt;
    };

    const std::string resultsPath = TemporaryFile();
    const std::string progressName = "hostsim-validate-" + std::to_string(GetCurrentProcessId()) +
                                     "-" + std::to_string(static_cast<unsigned long long>(started));
    SharedProgress progress;
    const auto shared = progress.Create(progressName);
    if (resultsPath.empty() || !shared) {
        report.cannotRun =
            shared ? std::string("no temporary file for their results") : shared.error();
        for (size_t position = 0; position < chosen.size(); ++position)
            record(position, NotRun(report.cannotRun));
        emitKnown();
        return report;
    }
    ProgressBlock& block = *progress.Block();

    size_t first = 0;
    while (report.cannotLoad.empty() && report.cannotRun.empty() && first < chosen.size()) {
        std::memset(&block, 0, sizeof block);
        block.check = -1;
        // Emptied, not deleted: a deleted name is free for the next temporary file of another
        // validation running at the same time, whose results would then mix with these.
        win32::UniqueHandle(CreateFileA(resultsPath.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, TRUNCATE_EXISTING, 0, nullptr));
        ResultsReader reader(resultsPath);
        ChildArguments arguments{options.pluginPath, options.strictness, report.seed, first,
                                 progressName,       resultsPath};
        unsigned long exitCode = 0;
        bool hung = false;
        const auto take = [&](const std::vector<ChildLine>& lines) {
            for (const ChildLine& line : lines) {
                if (!line.isResult) {
                    report.cannotLoad = line.why;
                } else if (const auto position = positionOf(line.check)) {
                    record(*position, line.outcome);
                }
            }
            emitKnown();
        };
        {  // the child's lifetime: one still running when it goes is ended
            auto launched = win32::ChildProcess::Start(program, ChildCommandLine(arguments),
                                                       {.captureOutput = true});
            if (!launched) {
                report.cannotRun = launched.error();
                break;
            }
            win32::ChildProcess& child = *launched;
            auto last = std::make_tuple(block.check, block.number, block.target);
            LONGLONG lastChange = Now();
            for (;;) {
                const auto ended = child.WaitForExit(50);
                take(reader.NewLines());
                if (ended) {
                    exitCode = *ended;
                    break;
                }
                const auto now = std::make_tuple(block.check, block.number, block.target);
                if (now != last) {
                    last = now;
                    lastChange = Now();
                } else if (MillisecondsSince(lastChange) > HangMilliseconds) {
                    hung = true;
                    child.Terminate();
                    break;
                }
            }
        }
        take(reader.NewLines());
        if (!report.cannotLoad.empty()) break;
        if (exitCode == ChildBadArguments && !hung) {
            report.cannotRun =
                "their process could not open the memory and the file it shares with this one";
            break;
        }
        if (static_cast<MessageTarget>(block.target) == MessageTarget::Loading && block.inside) {
            report.cannotLoad = DescribeEnd(block, exitCode, hung);
            break;
        }
        // The first check of this child's run without a result is the one it ended in.
        size_t ended = first;
        while (ended < chosen.size() && known[ended]) ++ended;
        if (ended == chosen.size()) break;
        if (exitCode == ChildWantsFreshProcess && !hung) {
            first = ended;
            continue;
        }
        CheckOutcome outcome = Failed(DescribeEnd(block, exitCode, hung));
        if (AllChecks()[chosen[ended]].seeded)
            outcome.seen += "; --seed " + std::to_string(report.seed) + " replays it";
        if (block.check == static_cast<LONG>(chosen[ended]) && block.checkStarted != 0)
            outcome.milliseconds = MillisecondsSince(block.checkStarted);
        record(ended, std::move(outcome));
        emitKnown();
        first = ended + 1;
    }
    if (!report.cannotLoad.empty() || !report.cannotRun.empty()) {
        const std::string why =
            report.cannotLoad.empty() ? "the checks could not run" : "the DLL cannot be loaded";
        for (size_t position = 0; position < chosen.size(); ++position)
            if (!known[position]) record(position, NotRun(why));
        emitKnown();
    }
    if (!resultsPath.empty()) DeleteFileA(resultsPath.c_str());
    report.seconds = MillisecondsSince(started) / 1000.0;
    return report;
}

int Validate(const ValidationOptions& options) {
    // A report that cannot be written is known before the checks run, not after.
    owner::UniqueFile reportFile;
    if (!options.reportPath.empty()) reportFile.reset(std::fopen(options.reportPath.c_str(), "wb"));
    if (!options.reportPath.empty() && !reportFile) {
        std::fprintf(stderr, "hostsim: cannot write the report %s\n", options.reportPath.c_str());
        return 2;
    }
    ValidationOptions seeded = options;
    if (!seeded.seed) seeded.seed = ClockSeed();
    std::fputs(ReportHeading(options.pluginPath, StrictnessAt(options.strictness), *seeded.seed,
                             ChecksAt(options.strictness).size())
                   .c_str(),
               stdout);
    std::fflush(stdout);
    const ValidationReport report =
        RunValidation(seeded, win32::ProgramPath(), [](const CheckReport& check) {
            std::fputs(ReportRow(check).c_str(), stdout);
            std::fflush(stdout);
        });
    std::fputs("\n", stdout);
    std::fputs(ReportSummary(report).c_str(), stdout);
    std::fflush(stdout);
    if (reportFile) {
        const std::string json = ReportJson(report);
        bool written = std::fwrite(json.data(), 1, json.size(), reportFile.get()) == json.size();
        written = owner::CloseWritten(reportFile) && written;
        if (!written) {
            std::fprintf(stderr, "hostsim: cannot write the report %s\n",
                         options.reportPath.c_str());
            return 2;
        }
    }
    return report.ExitStatus();
}

}  // namespace hostsim
