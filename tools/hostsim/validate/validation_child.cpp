#include "validation_child.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "check_context.h"
#include "pe_image.h"
#include "progress_block.h"
#include "unique_handle.h"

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
        : file_(CreateFileA(path.c_str(), FILE_APPEND_DATA,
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
            arguments.pluginPath};
}

result::Result<ChildArguments> ParseChildArguments(const std::vector<std::string>& arguments) {
    ChildArguments parsed;
    if (arguments.size() != 11)
        return Failure("10 arguments and the plug-in, not " + std::to_string(arguments.size()));
    uint64_t strictness = 0;
    uint64_t first = 0;
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--strictness" && ParseNumber(value, strictness)) continue;
        if (name == "--seed" && ParseNumber(value, parsed.seed)) continue;
        if (name == "--first" && ParseNumber(value, first)) continue;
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

std::optional<ChildLine> ParseChildLine(const std::string& line) {
    const std::vector<std::string> fields = Fields(line);
    ChildLine parsed;
    if (fields.size() == 2 && fields[0] == "cannot-load") {
        parsed.isResult = false;
        parsed.why = fields[1];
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

int RunValidationChild(const ChildArguments& arguments) {
    // A crash is ours to report: no system dialog, no debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SharedProgress progress;
    const ResultsFile results(arguments.resultsPath);
    if (!progress.Open(arguments.progressName) || !results.IsOpen())
        return static_cast<int>(ChildBadArguments);
    crashBlock = progress.Block();
    SetUnhandledExceptionFilter(RecordCrash);

    ProbeHost host(progress.Block());
    CheckContext context{host, StrictnessAt(arguments.strictness), arguments.seed,
                         arguments.pluginPath};
    const std::vector<size_t> chosen = ChecksAt(arguments.strictness);
    bool loaded = false;
    for (size_t position = arguments.first; position < chosen.size(); ++position) {
        const size_t index = chosen[position];
        // Every check after the first (file.format) works on the loaded DLL.
        if (index != 0 && !loaded) {
            const auto format = ReadFileFormat(arguments.pluginPath);
            const auto load = format ? host.Load(arguments.pluginPath)
                                     : result::Result<void>(Failure(format.error()));
            if (!load) {
                results.Write(CannotLoadLine(load.error()));
                return static_cast<int>(ChildCannotLoad);
            }
            loaded = true;
        }
        host.BeginCheck(index);
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        CheckOutcome outcome = AllChecks()[index].run(context);
        const bool wantsFreshProcess = context.AfterCheck();
        QueryPerformanceCounter(&end);
        QueryPerformanceFrequency(&frequency);
        outcome.milliseconds = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                               static_cast<double>(frequency.QuadPart);
        results.Write(ResultLine(index, outcome));
        if (wantsFreshProcess && position + 1 < chosen.size())
            return static_cast<int>(ChildWantsFreshProcess);
    }
    progress.Block()->check = -1;
    return static_cast<int>(ChildFinished);
}

}  // namespace hostsim
