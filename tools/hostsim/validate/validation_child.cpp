#include "validation_child.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_context.h"
#include "pe_image.h"
#include "progress_block.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

ProgressBlock* crashBlock = nullptr;

// An exception that nobody handled: kept in the block for the parent, then the end, with the
// exception's code as the exit code, before anything else of a broken process can run.
LONG WINAPI RecordCrash(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (crashBlock) {
        crashBlock->exceptionCode = record.ExceptionCode;
        crashBlock->exceptionAddress =
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
        if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
            crashBlock->accessKind = static_cast<uint32_t>(record.ExceptionInformation[0]);
            crashBlock->accessAddress = static_cast<uint32_t>(record.ExceptionInformation[1]);
        }
    }
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void MarkEnd(EndKind kind, uint32_t exitCode) {
    if (!crashBlock || crashBlock->endKind != static_cast<uint32_t>(EndKind::None)) return;
    crashBlock->exitCode = exitCode;
    crashBlock->endKind = static_cast<uint32_t>(kind);
}

// abort() of the C runtime we share with a plug-in built by the same compiler: a failed assert,
// or the C++ runtime ending on an exception nobody caught (it has said which on stderr).
void RecordAbort(int) {
    MarkEnd(EndKind::Abort, 3);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

// ExitProcess, from the plug-in or from exit() of any C runtime: the checks never call it (the
// child ends with TerminateProcess), so whoever does is the plug-in.
void WINAPI RecordExitProcess(UINT exitCode) {
    MarkEnd(EndKind::ExitProcess, exitCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), exitCode);
}

// Makes `function` jump to `to`: a relative jump of five bytes over its first instructions,
// which never run again in this process.
void Redirect(FARPROC function, void(WINAPI* to)(UINT)) {
    auto* at = reinterpret_cast<uint8_t*>(function);
    if (!at) return;
    DWORD protection = 0;
    if (!VirtualProtect(at, 5, PAGE_EXECUTE_READWRITE, &protection)) return;
    const auto distance = static_cast<int32_t>(reinterpret_cast<uintptr_t>(to) -
                                               (reinterpret_cast<uintptr_t>(at) + 5));
    at[0] = 0xE9;
    std::memcpy(at + 1, &distance, sizeof distance);
    VirtualProtect(at, 5, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), at, 5);
}

void WatchProcessEnds() {
    signal(SIGABRT, RecordAbort);
    const FARPROC exitProcess = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess");
    const FARPROC userExit = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlExitUserProcess");
    Redirect(exitProcess, RecordExitProcess);
    if (userExit != exitProcess) Redirect(userExit, RecordExitProcess);
}

// Tabs and line ends would break the line format: they become blanks.
std::string OneField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

bool ParseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 20)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

class ResultsFile {
public:
    explicit ResultsFile(const std::string& path)
        : file_(CreateFileW(win32::Wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, 0, nullptr)) {}
    bool IsOpen() const { return static_cast<bool>(file_); }
    void Write(const std::string& line) const {
        DWORD written = 0;
        WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

private:
    win32::UniqueHandle file_;
};

}  // namespace

namespace {

// "none", or "target:code:check" for each hung message, commas between, the code in hex.
std::string HungText(const std::vector<HungMessage>& hung) {
    if (hung.empty()) return "none";
    std::string text;
    for (const HungMessage& message : hung) {
        char item[48];
        std::snprintf(item, sizeof item, "%u:%08X:%u", static_cast<unsigned>(message.target),
                      static_cast<unsigned>(message.code), static_cast<unsigned>(message.check));
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

bool ParseHung(const std::string& text, std::vector<HungMessage>& hung) {
    if (text == "none") return true;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        unsigned target = 0, code = 0, check = 0;
        char end = 0;
        if (std::sscanf(item.c_str(), "%u:%8X:%u%c", &target, &code, &check, &end) != 3 ||
            target < static_cast<unsigned>(MessageTarget::Entry) ||
            target > static_cast<unsigned>(MessageTarget::Handler) || check >= AllChecks().size())
            return false;
        hung.push_back({static_cast<MessageTarget>(target), code, check});
        at = comma + 1;
    }
    return true;
}

}  // namespace

std::vector<std::string> ChildCommandLine(const ChildArguments& arguments) {
    return {ValidateChildArgument,
            "--strictness",
            std::to_string(arguments.strictness),
            "--seed",
            std::to_string(arguments.seed),
            "--first",
            std::to_string(arguments.first),
            "--progress",
            arguments.progressName,
            "--results",
            arguments.resultsPath,
            "--hung",
            HungText(arguments.hung),
            arguments.pluginPath};
}

result::Result<ChildArguments> ParseChildArguments(const std::vector<std::string>& arguments) {
    ChildArguments parsed;
    if (arguments.size() != 13)
        return Failure("12 arguments and the plug-in, not " + std::to_string(arguments.size()));
    uint64_t strictness = 0;
    uint64_t first = 0;
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--strictness" && ParseNumber(value, strictness)) continue;
        if (name == "--seed" && ParseNumber(value, parsed.seed)) continue;
        if (name == "--first" && ParseNumber(value, first)) continue;
        if (name == "--hung" && ParseHung(value, parsed.hung)) continue;
        if (name == "--progress") {
            parsed.progressName = value;
            continue;
        }
        if (name == "--results") {
            parsed.resultsPath = value;
            continue;
        }
        return Failure("not understood: " + name + " " + value);
    }
    if (strictness < LowestStrictness || strictness > HighestStrictness)
        return Failure("no strictness from 1 to 10: " + std::to_string(strictness));
    parsed.strictness = static_cast<int>(strictness);
    parsed.first = static_cast<size_t>(first);
    parsed.pluginPath = arguments.back();
    return parsed;
}

std::string ResultLine(size_t check, const CheckOutcome& outcome) {
    const char* verdict = outcome.verdict == Verdict::Pass   ? "PASS"
                          : outcome.verdict == Verdict::Fail ? "FAIL"
                                                             : "NOTRUN";
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, "%.3f", outcome.milliseconds);
    return "result\t" + std::to_string(check) + "\t" + verdict + "\t" + milliseconds + "\t" +
           OneField(outcome.seen) + "\n";
}

std::string CannotLoadLine(const std::string& why) {
    return "cannot-load\t" + OneField(why) + "\n";
}

std::string DoneLine() { return "done\n"; }

std::optional<ChildLine> ParseChildLine(const std::string& line) {
    const std::vector<std::string> fields = Fields(line);
    ChildLine parsed;
    if (fields.size() == 2 && fields[0] == "cannot-load") {
        parsed.kind = ChildLine::Kind::CannotLoad;
        parsed.why = fields[1];
        return parsed;
    }
    if (fields.size() == 1 && fields[0] == "done") {
        parsed.kind = ChildLine::Kind::Done;
        return parsed;
    }
    uint64_t check = 0;
    if (fields.size() != 5 || fields[0] != "result" || !ParseNumber(fields[1], check) ||
        check >= AllChecks().size())
        return std::nullopt;
    parsed.check = static_cast<size_t>(check);
    if (fields[2] == "PASS")
        parsed.outcome.verdict = Verdict::Pass;
    else if (fields[2] == "FAIL")
        parsed.outcome.verdict = Verdict::Fail;
    else if (fields[2] == "NOTRUN")
        parsed.outcome.verdict = Verdict::NotRun;
    else
        return std::nullopt;
    char* end = nullptr;
    parsed.outcome.milliseconds = std::strtod(fields[3].c_str(), &end);
    if (fields[3].empty() || *end != '\0') return std::nullopt;
    parsed.outcome.seen = fields[4];
    return parsed;
}

namespace {

// What the checks' thread works with, and how it ended.
struct ChecksRun {
    const ChildArguments& arguments;
    const ResultsFile& results;
    ProgressBlock* block;
    unsigned long status = ChildFinished;
    volatile bool finished = false;  // the thread came back by itself, not ended by the plug-in
};

double MillisecondsBetween(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

// The end of the child with the DLL still loaded. Here, not on the way out: letting the DLL go
// would run its entry point once more, which file.load has checked, and which may never return.
void EndHere(unsigned long status) {
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), status);
}

unsigned long RunChecks(const ChildArguments& arguments, const ResultsFile& results,
                        ProgressBlock* block) {
    ProbeHost host(block);
    host.SetHungMessages(arguments.hung);
    CheckContext context{host, StrictnessAt(arguments.strictness), arguments.seed,
                         arguments.pluginPath};
    const std::vector<size_t> chosen = ChecksAt(arguments.strictness);
    // file.load loads the DLL: the checks before it work from the file, those after it on the
    // loaded DLL.
    const size_t loadCheck = CheckIndex("file.load");
    // A plug-in far over the frame budget fails the check of the time; the others it stopped
    // say so, unless that check does not run at this strictness.
    const size_t costCheck = CheckIndex("cost.frame-budget");
    const bool costRuns = std::find(chosen.begin(), chosen.end(), costCheck) != chosen.end();
    bool formatKnown = false;
    for (size_t position = arguments.first; position < chosen.size(); ++position) {
        const size_t index = chosen[position];
        // Every check after the first (file.format) needs a file of the right format; those
        // after file.load need it loaded, which file.load itself does where it runs.
        if (index != 0 && !formatKnown) {
            if (const auto format = ReadFileFormat(arguments.pluginPath); !format) {
                results.Write(CannotLoadLine(format.error()));
                return ChildCannotLoad;
            }
            formatKnown = true;
        }
        if (index > loadCheck && !host.Module()) {
            if (const auto load = host.Load(arguments.pluginPath); !load) {
                results.Write(CannotLoadLine(load.error()));
                return ChildCannotLoad;
            }
        }
        host.BeginCheck(index);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        CheckOutcome outcome = AllChecks()[index].run(context);
        const bool wantsFreshProcess = context.AfterCheck();
        QueryPerformanceCounter(&end);
        // A check that met a message which hung before, or renders far over the frame budget,
        // stopped sending; what it found then is not its verdict.
        if (const std::string& skipped = host.SkipNote(); !skipped.empty())
            outcome = NotRun(skipped);
        else if (const std::string& slow = host.SlowNote(); !slow.empty())
            outcome = index == costCheck || !costRuns
                          ? Failed(slow)
                          : NotRun(slow + "; " + AllChecks()[costCheck].name + " judges the time");
        outcome.milliseconds = MillisecondsBetween(start, end);
        results.Write(ResultLine(index, outcome));
        if (index == loadCheck && !host.Module()) {
            results.Write(CannotLoadLine(outcome.seen));
            return ChildCannotLoad;
        }
        if (wantsFreshProcess && position + 1 < chosen.size()) EndHere(ChildWantsFreshProcess);
    }
    block->check = -1;
    results.Write(DoneLine());
    EndHere(ChildFinished);
    return ChildFinished;
}

DWORD WINAPI ChecksThread(void* parameter) {
    auto& run = *static_cast<ChecksRun*>(parameter);
    run.status = RunChecks(run.arguments, run.results, run.block);
    run.finished = true;
    return 0;
}

}  // namespace

int RunValidationChild(const ChildArguments& arguments) {
    // A crash is ours to report: no system dialog, no debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SharedProgress progress;
    const ResultsFile results(arguments.resultsPath);
    if (!progress.Open(arguments.progressName) || !results.IsOpen())
        return static_cast<int>(ChildBadArguments);
    crashBlock = progress.Block();
    SetUnhandledExceptionFilter(RecordCrash);
    WatchProcessEnds();

    // The checks run on a thread of their own, so that a plug-in that ends the thread it is
    // called on (ExitThread) leaves this one to say so.
    ChecksRun run{arguments, results, progress.Block()};
    const win32::UniqueHandle thread(CreateThread(nullptr, 0, ChecksThread, &run, 0, nullptr));
    if (!thread) return static_cast<int>(ChildBadArguments);
    WaitForSingleObject(thread.get(), INFINITE);
    if (!run.finished) {
        DWORD code = 0;
        GetExitCodeThread(thread.get(), &code);
        MarkEnd(EndKind::ThreadEnded, code);
        run.status = ChildPluginEnded;
    }
    // Not ExitProcess: the DLL's entry point would run once more, and the checks are done.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), run.status);
    return static_cast<int>(run.status);
}

}  // namespace hostsim
