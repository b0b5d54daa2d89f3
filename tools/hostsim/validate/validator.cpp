#include "validator.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <tuple>

#include "win32/child_process.h"
#include "pe_image.h"
#include "win32/program_folder.h"
#include "progress_block.h"
#include "report.h"
#include "text_format/text_format.h"
#include "owner/unique_file.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"
#include "check_context.h"
#include "validation_child.h"

namespace hostsim {

using text_format::Hex;
using text_format::Quoted;

namespace {

// Our own work between two messages takes far less; a child that shows no progress this long
// while it is not inside the plug-in has hung all the same.
constexpr double OwnWorkMilliseconds = 30000;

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

// The rest of the line of `errors` that starts with `start`; empty when none does.
std::string LineAfter(const std::string& errors, const std::string& start) {
    const size_t at = errors.rfind(start);
    if (at == std::string::npos) return {};
    const size_t from = at + start.size();
    std::string line = errors.substr(from, errors.find_first_of("\r\n", from) - from);
    return line;
}

// How abort() came about, from what the C and C++ runtimes wrote on stderr before it, `during`
// the message ("on the handler's ...").
std::string AbortText(const std::string& errors, const std::string& during) {
    if (const std::string type =
            LineAfter(errors, "terminate called after throwing an instance of ");
        !type.empty()) {
        std::string text = "let a C++ exception out " + during + ", of type " + type;
        if (const std::string what = LineAfter(errors, "what():  "); !what.empty())
            text += " (what(): \"" + what + "\")";
        return text +
               ", which nobody caught: the C++ runtime ended the process (std::terminate, "
               "then abort())";
    }
    if (errors.find("terminate called") != std::string::npos)
        return "called std::terminate " + during + ", which ended the process through abort()";
    if (const std::string assertion = LineAfter(errors, "Assertion failed: "); !assertion.empty())
        return "failed an assert " + during + " (\"" + assertion +
               "\"), and abort() ended the process";
    return "called abort() " + during + ", which ended the process";
}

bool SaysAbort(const std::string& errors) {
    return errors.find("terminate called") != std::string::npos ||
           errors.find("Assertion failed: ") != std::string::npos;
}

// How a child ended when it did not finish: what its progress block, its exit code and its stderr
// say of the plug-in's part in it.
struct ChildEnd {
    unsigned long exitCode = 0;
    bool hung = false;
    double timeoutSeconds = 0;
    std::string errors;  // what the child wrote on stderr
};

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// Why a check ended without a result: a crash, a hang, or the process ending under it.
std::string DescribeEnd(const ProgressBlock& block, const ChildEnd& end) {
    const std::string message = MessageOf(block);
    const bool inside = block.inside != 0;
    if (end.hung)
        return inside
                   ? "no answer within " + Seconds(end.timeoutSeconds) + ": it hung on " + message
                   : "no progress within " + Seconds(OwnWorkMilliseconds / 1000) + " after " +
                         message + " had answered";
    const std::string during = inside ? "on " + message : "after " + message + " had answered";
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
        return "crashed " + during + ": " + what;
    }
    const auto kind = static_cast<EndKind>(block.endKind);
    const std::string code = std::to_string(block.exitCode);
    if (kind == EndKind::Abort ||
        (kind == EndKind::ExitProcess && block.exitCode == 3 && SaysAbort(end.errors)))
        return AbortText(end.errors, during);
    if (kind == EndKind::ExitProcess)
        return "ended the process " + during + ": it called ExitProcess (or exit) with " + code;
    if (kind == EndKind::ThreadEnded)
        return "ended the thread that called it " + during +
               ": it called ExitThread (or an end of its runtime's) with " + code +
               ", and the host's thread never came back";
    if (end.exitCode >= 0xC0000000)
        return "crashed " + during + ": " + ExceptionName(static_cast<uint32_t>(end.exitCode)) +
               " (" + Hex(static_cast<uint32_t>(end.exitCode)) + ")";
    return "the process ended " + during + " with exit code " + std::to_string(end.exitCode) +
           ", without an exception: the plug-in ended it (TerminateProcess, or the like)";
}

// The lines the child has added to its results file since the last look.
class ResultsReader {
public:
    explicit ResultsReader(const std::string& path) : path_(path) {}
    std::vector<ChildLine> NewLines() {
        std::vector<ChildLine> lines;
        const win32::UniqueHandle file(
            CreateFileW(win32::Wide(path_).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr));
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
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"hsv", 0, path) == 0)
        return {};
    return win32::Utf8(path);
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
    // A file that is no 32-bit DLL is not a plug-in to check at all; one that is and does not
    // load has failed a check.
    if (!cannotRun.empty()) return 2;
    for (const CheckReport& check : checks)
        if (check.check == 0 && check.outcome.verdict == Verdict::Fail) return 2;
    return Count(Verdict::Pass) == checks.size() ? 0 : 1;
}

ValidationReport RunValidation(const ValidationOptions& options, const std::string& program,
                               const std::function<void(const CheckReport&)>& onCheck) {
    const LONGLONG started = Now();
    ValidationReport report;
    report.pluginPath = options.pluginPath;
    report.pluginFullPath =
        options.pluginFullPath.empty() ? options.pluginPath : options.pluginFullPath;
    report.settings = StrictnessAt(options.strictness);
    report.seed = options.seed ? *options.seed : ClockSeed();
    report.timeoutSeconds = options.timeoutSeconds;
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
    const double timeoutMilliseconds = options.timeoutSeconds * 1000.0;
    const size_t loadCheck = CheckIndex("file.load");
    std::vector<HungMessage> hung;

    size_t first = 0;
    while (report.cannotLoad.empty() && report.cannotRun.empty() && first < chosen.size()) {
        std::memset(&block, 0, sizeof block);
        block.check = -1;
        // Emptied, not deleted: a deleted name is free for the next temporary file of another
        // validation running at the same time, whose results would then mix with these.
        win32::UniqueHandle(CreateFileW(win32::Wide(resultsPath).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, TRUNCATE_EXISTING, 0, nullptr));
        ResultsReader reader(resultsPath);
        const ChildArguments arguments{
            report.pluginFullPath, options.strictness, report.seed, first,
            progressName,          resultsPath,        hung};
        ChildEnd end{0, false, options.timeoutSeconds, {}};
        bool done = false;
        const auto take = [&](const std::vector<ChildLine>& lines) {
            for (const ChildLine& line : lines) {
                if (line.kind == ChildLine::Kind::CannotLoad) {
                    report.cannotLoad = line.why;
                } else if (line.kind == ChildLine::Kind::Done) {
                    done = true;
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
            auto last = std::make_tuple(block.check, block.number, block.target, block.inside);
            LONGLONG lastChange = Now();
            for (;;) {
                const auto ended = child.WaitForExit(50);
                take(reader.NewLines());
                if (ended) {
                    end.exitCode = *ended;
                    break;
                }
                const auto now =
                    std::make_tuple(block.check, block.number, block.target, block.inside);
                if (now != last) {
                    last = now;
                    lastChange = Now();
                } else if (MillisecondsSince(lastChange) >
                           (block.inside ? timeoutMilliseconds : OwnWorkMilliseconds)) {
                    end.hung = true;
                    child.Terminate();
                    break;
                }
            }
            end.errors = child.Errors();
        }
        take(reader.NewLines());
        if (done || !report.cannotLoad.empty()) break;
        // The first check of this child's run without a result is the one it ended in.
        size_t ended = first;
        while (ended < chosen.size() && known[ended]) ++ended;
        if (end.exitCode == ChildBadArguments && !end.hung && block.check == -1 && ended == first) {
            report.cannotRun =
                "their process could not open the memory and the file it shares with this one";
            break;
        }
        if (ended == chosen.size()) break;
        // Results so far, and a plug-in that left this process short of GDI handles: the next
        // check runs in a fresh one.
        if (end.exitCode == ChildWantsFreshProcess && !end.hung) {
            first = ended;
            continue;
        }
        const auto target = static_cast<MessageTarget>(block.target);
        const std::string what = DescribeEnd(block, end);
        // Loading the DLL again for a later check, after file.load had loaded it.
        if (target == MessageTarget::Loading && block.inside && chosen[ended] != loadCheck) {
            report.cannotLoad = what;
            break;
        }
        CheckOutcome outcome = Failed(what);
        if (AllChecks()[chosen[ended]].seeded)
            outcome.seen += "; --seed " + std::to_string(report.seed) + " replays it";
        if (block.check == static_cast<LONG>(chosen[ended]) && block.checkStarted != 0)
            outcome.milliseconds = MillisecondsSince(block.checkStarted);
        record(ended, std::move(outcome));
        emitKnown();
        // A DLL that does not load leaves nothing to check; one that does not let go can be
        // checked all the same, by children that never let it go.
        if (chosen[ended] == loadCheck && target != MessageTarget::Unloading) {
            report.cannotLoad = what;
            break;
        }
        // Later checks skip what hung instead of waiting for it again.
        if (end.hung && block.inside &&
            (target == MessageTarget::Entry || target == MessageTarget::Handler))
            hung.push_back({target, block.code, chosen[ended]});
        first = ended + 1;
    }
    if (!report.cannotLoad.empty() || !report.cannotRun.empty()) {
        const std::string why =
            report.cannotLoad.empty() ? "the checks could not run" : "the DLL cannot be loaded";
        for (size_t position = 0; position < chosen.size(); ++position)
            if (!known[position]) record(position, NotRun(why));
        emitKnown();
    }
    if (!resultsPath.empty()) DeleteFileW(win32::Wide(resultsPath).c_str());
    report.seconds = MillisecondsSince(started) / 1000.0;
    return report;
}

namespace {

// The file of a report, opened before the checks run so that one that cannot be written is known
// before, not after.
result::Result<owner::UniqueFile> OpenReport(const std::string& path) {
    if (path.empty()) return owner::UniqueFile();
    owner::UniqueFile file(win32::OpenFile(path, "wb"));
    if (!file) return result::Failure("cannot write the report " + path);
    return file;
}

result::Result<void> WriteReport(owner::UniqueFile& file, const std::string& text,
                                 const std::string& path) {
    bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    written = owner::CloseWritten(file) && written;
    if (!written) return result::Failure("cannot write the report " + path);
    return {};
}

}  // namespace

result::Result<int> Validate(const ValidationOptions& options) {
    auto json = OpenReport(options.reportPath);
    if (!json) return result::Failure(json.error());
    auto junit = OpenReport(options.junitPath);
    if (!junit) return result::Failure(junit.error());
    ValidationOptions seeded = options;
    if (!seeded.seed) seeded.seed = ClockSeed();
    std::fputs(
        ReportHeading(options.pluginPath, options.pluginFullPath, StrictnessAt(options.strictness),
                      *seeded.seed, ChecksAt(options.strictness).size())
            .c_str(),
        stdout);
    std::fflush(stdout);
    const ValidationReport report =
        RunValidation(seeded, win32::Utf8(win32::ProgramPathWide()), [](const CheckReport& check) {
            std::fputs(ReportRow(check).c_str(), stdout);
            std::fflush(stdout);
        });
    std::fputs("\n", stdout);
    std::fputs(ReportSummary(report).c_str(), stdout);
    std::fflush(stdout);
    if (*json) {
        if (auto written = WriteReport(*json, ReportJson(report), options.reportPath); !written)
            return result::Failure(std::move(written).error());
    }
    if (*junit) {
        if (auto written = WriteReport(*junit, ReportJunit(report), options.junitPath); !written)
            return result::Failure(std::move(written).error());
    }
    return report.ExitStatus();
}

}  // namespace hostsim
