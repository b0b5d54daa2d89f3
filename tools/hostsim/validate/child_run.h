// The validator's side of one child process: started on its arguments, watched through the
// progress block until it ends by itself or stops making progress, its result lines handed on
// as they come. What its ending means is judged elsewhere (child_end.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "child_wire.h"
#include "progress_block.h"
#include "result/result.h"

namespace hostsim {

// Our own work between two messages takes far less; a child that shows no progress this long
// while it is not inside the plug-in has hung all the same.
constexpr double OwnWorkMilliseconds = 30000;

// A message of the entry or the handler that has not answered within the time-out is waited for
// as long again: an answer then is late (the check it came in fails, saying after how long), and
// only none at all is a hang. Loading and unloading the DLL have the time-out alone.
constexpr double LateAnswerWait = 1.0;  // in time-outs, after the first

// How a child ended, beside what its progress block says.
struct ChildEnd {
    unsigned long exitCode = 0;    // its exit code; 0 when it hung
    bool hung = false;             // it made no progress in time, and was ended
    double timeoutSeconds = 0;     // how long a message had
    double checkMilliseconds = 0;  // how long the block's check had run by the end; 0: none began
    std::string errors;            // what the child wrote on stderr
    // For a child that hung: the windows it had open then (open_windows.h), one a line.
    std::vector<std::string> windows;
};

// Runs the child of `program` on `arguments` to its end. `block` is the progress block the
// child opens by arguments.progressName, made ready for it here; the results file at
// arguments.resultsPath is emptied first. `onLine` hears of each line as the child finishes it,
// the last ones after the child has gone. A message may take `timeoutSeconds` before its answer
// is late, and LateAnswerWait more before the child counts as hung. Fails when the child cannot be
// started.
result::Result<ChildEnd> RunChild(const std::string& program, const ChildArguments& arguments,
                                  ProgressBlock& block, double timeoutSeconds,
                                  const std::function<void(const ChildLine&)>& onLine);

}  // namespace hostsim
