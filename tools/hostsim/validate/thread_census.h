// The threads of this process that a module started: those whose start address (the function
// given to CreateThread) lies in the module's image. Threads that the module starts through a
// runtime's wrapper begin in the runtime and are not seen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace hostsim {

struct StartedThread {
    DWORD id;
    uint32_t startAddress;
};

// The live threads, but the calling one, that start in [base, base + size).
std::vector<StartedThread> ThreadsStartedIn(uintptr_t base, uint32_t size);

// Where the thread `thread` (a handle with THREAD_QUERY_INFORMATION, or GetCurrentThread()), or
// the live thread of id `id`, was started; 0 when that cannot be told.
uint32_t StartAddressOf(HANDLE thread);
uint32_t StartAddressOfThread(DWORD id);

}  // namespace hostsim
