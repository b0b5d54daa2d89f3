#include "validation_child.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "check_context.h"
#include "child_traps.h"
#include "pe_image.h"
#include "progress_block.h"
#include "win32/unique_handle.h"

namespace hostsim {
namespace {

// What the checks' thread works with, and how it ended.
struct ChecksRun {
    const ChildArguments& arguments;
    const ResultsWriter& results;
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

unsigned long RunChecks(const ChildArguments& arguments, const ResultsWriter& results,
                        ProgressBlock* block) {
    ProbeHost host(block);
    host.SetHungMessages(arguments.hung);
    host.SetTimeout(block->timeoutMilliseconds / 1000.0);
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
        context.BeforeCheck(index);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        CheckOutcome outcome = AllChecks()[index].run(context);
        const bool wantsFreshProcess = context.AfterCheck();
        QueryPerformanceCounter(&end);
        // A check that met a message which answered late, or one which hung before, or renders
        // far over the frame budget, stopped sending; what it found then is not its verdict.
        if (const std::string& late = host.LateNote(); !late.empty())
            outcome = Failed(late);
        else if (const std::string& skipped = host.SkipNote(); !skipped.empty())
            outcome = NotRun(skipped);
        else if (const std::string& slow = host.SlowNote(); !slow.empty())
            outcome = index == costCheck || !costRuns
                          ? Failed(slow)
                          : NotRun(slow + "; " + AllChecks()[costCheck].name + " judges the time");
        outcome.milliseconds = MillisecondsBetween(start, end);
        results.Write(OutcomeLines(index, outcome));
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
    const ResultsWriter results(arguments.resultsPath);
    if (!progress.Open(arguments.progressName) || !results.IsOpen())
        return static_cast<int>(ChildBadArguments);
    TrapProcessEnds(progress.Block());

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
