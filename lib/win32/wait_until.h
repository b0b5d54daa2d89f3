// Waiting, with a bound, until a condition holds: for effects that another thread or process
// brings about in its own time (a window appears, a block is published, a message is handled).
//
//   if (!win32::WaitUntil([&] { return FindForm(id).has_value(); }, 30000, 20)) ...  // timed out
#pragma once

#include <windows.h>

namespace win32 {

// Asks `condition` at once, then every `pollMs` milliseconds until it holds (true) or
// `timeoutMs` have passed (false, after one last ask at the deadline).
template <typename Condition>
bool WaitUntil(Condition&& condition, DWORD timeoutMs, DWORD pollMs = 10) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        const ULONGLONG left = deadline - now;
        Sleep(left < pollMs ? static_cast<DWORD>(left) : pollMs);
    }
}

}  // namespace win32
