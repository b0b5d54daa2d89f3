// The main() of every test program: GoogleTest's, and one wait before the process ends.
//
// On Windows GoogleTest starts a watcher thread for the main thread's thread-local values. When a
// program ends while that thread is still starting, Wine's process exit can die of a segmentation
// fault (seen about once in a thousand short programs under parallel load), after every test has
// passed. So before main() returns it waits, briefly and with a bound, until each thread of the
// process has reached its DLL_THREAD_ATTACH, which a thread does once it is set up; from then on
// ending the process stops it cleanly.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "win32/unique_handle.h"
#include "win32/wait_until.h"

namespace {

volatile LONG attachedThreads = 0;

void NTAPI CountAttachedThread(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) {
        InterlockedIncrement(&attachedThreads);
    }
}

// The loader calls every callback between the runtime's __xl_a and __xl_z, for the program's
// own module too.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK countAttachedThread = CountAttachedThread;

// The threads of this process other than the calling one, or -1 when they cannot be listed.
LONG OtherThreads() {
    const win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) {
        return -1;
    }
    LONG count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
            entry.th32ThreadID != GetCurrentThreadId()) {
            ++count;
        }
    }
    return count;
}

void AwaitStartingThreads() {
    constexpr DWORD MaxWaitMs = 2000;
    win32::WaitUntil(
        [] {
            const LONG others = OtherThreads();
            return others < 0 || attachedThreads >= others;
        },
        MaxWaitMs, 1);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    AwaitStartingThreads();
    return result;
}
