/*
 * Asks ntdll for the address a thread was started at, and finds the threads of this process whose
 * address falls inside a given image. The entry point is looked up at run time and kept in a
 * static, which the single-thread lookups and the walk over a snapshot both use. A thread that
 * cannot be opened or queried gives 0 from the lookups and is left out of the walk.
 */
#include "thread_census.h"

#include <tlhelp32.h>

#include "win32/unique_handle.h"

namespace hostsim {
namespace {

// NtQueryInformationThread's class for the address a thread was started at.
constexpr ULONG ThreadQuerySetWin32StartAddress = 9;
using QueryThread = LONG(WINAPI*)(HANDLE thread, ULONG infoClass, void* info, ULONG size,
                                  ULONG* returned);

QueryThread ThreadQuery() {
    static const auto query = reinterpret_cast<QueryThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    return query;
}

}  // namespace

uint32_t StartAddressOf(HANDLE thread) {
    const QueryThread query = ThreadQuery();
    void* start = nullptr;
    if (!query ||
        query(thread, ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) != 0)
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(start));
}

uint32_t StartAddressOfThread(DWORD id) {
    const win32::UniqueHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, id));
    return thread ? StartAddressOf(thread.get()) : 0;
}

std::vector<StartedThread> ThreadsStartedIn(uintptr_t base, uint32_t size) {
    std::vector<StartedThread> started;
    const QueryThread query = ThreadQuery();
    const win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!query || !snapshot) return started;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        // The snapshot holds the threads of the whole system, whatever process id it was asked
        // for, so the owner is compared here.
        if (entry.th32OwnerProcessID != GetCurrentProcessId() ||
            entry.th32ThreadID == GetCurrentThreadId())
            continue;
        const win32::UniqueHandle thread(
            OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
        if (!thread) continue;
        DWORD exitCode = 0;
        // An ended thread can still be opened while a handle to it is held somewhere; its exit
        // code tells it apart.
        if (GetExitCodeThread(thread.get(), &exitCode) && exitCode != STILL_ACTIVE) continue;
        void* start = nullptr;
        if (query(thread.get(), ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) !=
            0)
            continue;
        const auto address = reinterpret_cast<uintptr_t>(start);
        // The first test keeps the subtraction from wrapping, and base + size, which could
        // overflow, is never formed.
        if (address >= base && address - base < size)
            started.push_back({entry.th32ThreadID, static_cast<uint32_t>(address)});
    }
    return started;
}

}  // namespace hostsim
