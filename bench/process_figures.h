// What a process holds, measured from inside, for the soak figures. GetProcessHandleCount and
// GetGuiResources answer 0 under Wine, so handles are counted by asking the system about each
// handle value in turn, which works there and on Windows alike.
#pragma once

#include <cstddef>

struct ProcessFigures {
    std::size_t committedPrivateBytes = 0;  // a walk of the address space with VirtualQuery
    std::size_t pagefileBytes = 0;    // GetProcessMemoryInfo's PagefileUsage (0 if not answered)
    std::size_t workingSetBytes = 0;  // GetProcessMemoryInfo's WorkingSetSize
    std::size_t openHandles = 0;      // handle values that GetHandleInformation accepts
};

ProcessFigures MeasureProcess();
