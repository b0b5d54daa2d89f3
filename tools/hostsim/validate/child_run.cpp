#include "child_run.h"

#include <windows.h>

#include <tuple>

#include "open_windows.h"

#include "win32/child_process.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

result::Result<ChildEnd> RunChild(const std::string& program, const ChildArguments& arguments,
                                  ProgressBlock& block, double timeoutSeconds,
                                  const std::function<void(const ChildLine&)>& onLine) {
    ResetProgress(block);
    block.timeoutMilliseconds = static_cast<uint32_t>(timeoutSeconds * 1000.0 + 0.5);
    // Emptied, not deleted: a deleted name is free for the next temporary file of another
    // validation running at the same time, whose results would then mix with these.
    win32::UniqueHandle(CreateFileW(win32::Wide(arguments.resultsPath).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    TRUNCATE_EXISTING, 0, nullptr));
    ResultsReader reader(arguments.resultsPath);
    const auto take = [&] {
        for (const ChildLine& line : reader.NewLines()) onLine(line);
    };
    const double timeoutMilliseconds = timeoutSeconds * 1000.0;
    // How long the plug-in may have the call it is in before the child counts as hung.
    const auto limit = [&] {
        if (!block.inside) return OwnWorkMilliseconds;
        const auto target = static_cast<MessageTarget>(block.target);
        const bool message = target == MessageTarget::Entry || target == MessageTarget::Handler;
        return message ? timeoutMilliseconds * (1 + LateAnswerWait) : timeoutMilliseconds;
    };
    ChildEnd end{0, false, timeoutSeconds, 0, {}, {}};
    {  // the child's lifetime: one still running when it goes is ended
        auto launched = win32::ChildProcess::Start(program, ChildCommandLine(arguments),
                                                   {.captureOutput = true});
        if (!launched) return result::Failure(std::move(launched).error());
        win32::ChildProcess& child = *launched;
        // Progress is any change of the check, the message, or whether the plug-in has it.
        const auto progress = [&] {
            return std::make_tuple(block.check, block.number, block.target, block.inside);
        };
        auto last = progress();
        int64_t lastChange = CounterNow();
        for (;;) {
            const auto ended = child.WaitForExit(50);
            take();
            if (ended) {
                end.exitCode = *ended;
                break;
            }
            if (const auto now = progress(); now != last) {
                last = now;
                lastChange = CounterNow();
            } else if (MillisecondsSince(lastChange) > limit()) {
                end.hung = true;
                // What it waits on may be a window of its own, for the user to close.
                end.windows = OpenWindowsOf(child.ProcessId());
                child.Terminate();
                break;
            }
        }
        end.errors = child.Errors();
    }
    take();
    if (block.checkStarted != 0) end.checkMilliseconds = MillisecondsSince(block.checkStarted);
    return end;
}

}  // namespace hostsim
