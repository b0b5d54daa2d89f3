/*
 * Swaps entries in a module's import address table for replacements that call the system's
 * function first and then note the call in the one live HostImports. The constructor lays the
 * patches from parallel tables indexed by Function, and the destructor takes them back. The
 * replacements are free functions and reach the object through the pointer `imports`; while it is
 * null they only pass the call on. Notes gather under one lock until a caller takes or forgets
 * them, and timers, hooks and posts carry the call point set last, so SetCallPoint has to come
 * before the calls it is to label.
 */
#include "host_imports.h"

#include <algorithm>

#include <objbase.h>

#include "plugin_probe/import_patch.h"

namespace hostsim {
namespace {

// Every watched function, in the order of the tables below: those of user32.dll, then ole32.dll's.
enum Function {
    // Functions that change a window.
    FnSetWindowLongA,
    FnSetWindowLongW,
    FnSetClassLongA,
    FnSetClassLongW,
    FnSetWindowTextA,
    FnSetWindowTextW,
    FnSetParent,
    FnShowWindow,
    FnShowWindowAsync,
    FnSetWindowPos,
    FnMoveWindow,
    FnCreateWindowExA,
    FnCreateWindowExW,
    FnSetCapture,
    FnInvalidateRect,
    FnInvalidateRgn,
    FnRedrawWindow,
    // Timers and hooks.
    FnSetTimer,
    FnKillTimer,
    FnSetWindowsHookExA,
    FnSetWindowsHookExW,
    FnUnhookWindowsHookEx,
    // Messages posted.
    FnPostMessageA,
    FnPostMessageW,
    FnPostThreadMessageA,
    FnPostThreadMessageW,
    FnPostQuitMessage,
    // The COM apartment of the thread (ole32.dll).
    FnCoInitialize,
    FnCoInitializeEx,
    FnOleInitialize,
    FnCoUninitialize,
    FnOleUninitialize,
    FunctionCount
};
// One comparison with this value tells the DLL of a function: FnPostQuitMessage lies below it and
// belongs to user32.dll, FnCoInitialize and what follows belong to ole32.dll. A new function of
// user32.dll therefore has to be listed above it, and at the same place in both tables.
constexpr int FirstOfOle32 = FnCoInitialize;

// As imported, in the order of Function.
const char* const functionNames[FunctionCount] = {
    "SetWindowLongA",      "SetWindowLongW",     "SetClassLongA",
    "SetClassLongW",       "SetWindowTextA",     "SetWindowTextW",
    "SetParent",           "ShowWindow",         "ShowWindowAsync",
    "SetWindowPos",        "MoveWindow",         "CreateWindowExA",
    "CreateWindowExW",     "SetCapture",         "InvalidateRect",
    "InvalidateRgn",       "RedrawWindow",       "SetTimer",
    "KillTimer",           "SetWindowsHookExA",  "SetWindowsHookExW",
    "UnhookWindowsHookEx", "PostMessageA",       "PostMessageW",
    "PostThreadMessageA",  "PostThreadMessageW", "PostQuitMessage",
    "CoInitialize",        "CoInitializeEx",     "OleInitialize",
    "CoUninitialize",      "OleUninitialize",
};

// Set as the last step of the constructor and cleared as the first of the destructor, so that a
// call arriving while the table is being patched is passed on without a note.
HostImports* imports = nullptr;
// The system's functions, kept for as long as the process lives: a replacement may still be
// called through a patch laid over it after the HostImports went.
void* originals[FunctionCount] = {};

// The entries are plain addresses, so nothing checks the cast: `Signature` and `function` have to
// name the same system function.
template <typename Signature>
Signature Original(Function function) {
    return reinterpret_cast<Signature>(originals[function]);
}

uintptr_t AddressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// A null procedure, which SetTimer allows, comes out as 0.
template <typename Procedure>
uintptr_t ProcedureAddress(Procedure procedure) {
    return AddressOf(reinterpret_cast<const void*>(procedure));
}

// The name handed on is the pointer from functionNames, the same one at each call. WindowCall
// relies on that when it looks for duplicates by comparing pointers.
void Changed(Function function, HWND window) {
    if (imports) imports->WindowCall(functionNames[function], window);
}

// Either `window` is given and `thread` is 0, or `window` is null and `thread` is the receiver;
// the callers keep to this.
void Posted(Function function, HWND window, DWORD thread, UINT message, WPARAM wParam) {
    if (imports) imports->PostCall(functionNames[function], window, thread, message, wParam);
}

// ---- Functions that change a window ---------------------------------------------------------

LONG WINAPI WatchSetWindowLongA(HWND window, int index, LONG value) {
    // A result of 0 can be an old value of 0 as well as a failure, so the call is noted whatever
    // comes back. Whether the window really changed is found later by comparing readings of it.
    const LONG old = Original<decltype(&SetWindowLongA)>(FnSetWindowLongA)(window, index, value);
    Changed(FnSetWindowLongA, window);
    return old;
}

LONG WINAPI WatchSetWindowLongW(HWND window, int index, LONG value) {
    const LONG old = Original<decltype(&SetWindowLongW)>(FnSetWindowLongW)(window, index, value);
    Changed(FnSetWindowLongW, window);
    return old;
}

// The note names the window through which the class was reached, though the change holds for the
// whole class. HostWatch::CompareWindows allows for this by applying such a call to each window it
// watches.
DWORD WINAPI WatchSetClassLongA(HWND window, int index, LONG value) {
    const DWORD old = Original<decltype(&SetClassLongA)>(FnSetClassLongA)(window, index, value);
    Changed(FnSetClassLongA, window);
    return old;
}

DWORD WINAPI WatchSetClassLongW(HWND window, int index, LONG value) {
    const DWORD old = Original<decltype(&SetClassLongW)>(FnSetClassLongW)(window, index, value);
    Changed(FnSetClassLongW, window);
    return old;
}

BOOL WINAPI WatchSetWindowTextA(HWND window, LPCSTR text) {
    const BOOL set = Original<decltype(&SetWindowTextA)>(FnSetWindowTextA)(window, text);
    Changed(FnSetWindowTextA, window);
    return set;
}

BOOL WINAPI WatchSetWindowTextW(HWND window, LPCWSTR text) {
    const BOOL set = Original<decltype(&SetWindowTextW)>(FnSetWindowTextW)(window, text);
    Changed(FnSetWindowTextW, window);
    return set;
}

// The window noted is the one that was moved to another parent, not the new parent.
HWND WINAPI WatchSetParent(HWND window, HWND parent) {
    const HWND old = Original<decltype(&SetParent)>(FnSetParent)(window, parent);
    Changed(FnSetParent, window);
    return old;
}

BOOL WINAPI WatchShowWindow(HWND window, int how) {
    // ShowWindow returns whether the window was visible before, not whether the call worked, so
    // the result cannot decide whether to note it.
    const BOOL was = Original<decltype(&ShowWindow)>(FnShowWindow)(window, how);
    Changed(FnShowWindow, window);
    return was;
}

// This only queues the request for the window's thread, so the window may still look as before
// when the call is noted.
BOOL WINAPI WatchShowWindowAsync(HWND window, int how) {
    const BOOL posted = Original<decltype(&ShowWindowAsync)>(FnShowWindowAsync)(window, how);
    Changed(FnShowWindowAsync, window);
    return posted;
}

BOOL WINAPI WatchSetWindowPos(HWND window, HWND after, int x, int y, int width, int height,
                              UINT flags) {
    const BOOL moved = Original<decltype(&SetWindowPos)>(FnSetWindowPos)(window, after, x, y, width,
                                                                         height, flags);
    Changed(FnSetWindowPos, window);
    return moved;
}

BOOL WINAPI WatchMoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    const BOOL moved =
        Original<decltype(&MoveWindow)>(FnMoveWindow)(window, x, y, width, height, repaint);
    Changed(FnMoveWindow, window);
    return moved;
}

HWND WINAPI WatchCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR name, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID parameter) {
    const HWND made = Original<decltype(&CreateWindowExA)>(FnCreateWindowExA)(
        exStyle, className, name, style, x, y, width, height, parent, menu, instance, parameter);
    // A window made without a parent changes none that exists, so it is not noted. Otherwise the
    // parent is named and not the new window, because it is the parent's children that changed.
    if (parent != nullptr) Changed(FnCreateWindowExA, parent);
    return made;
}

HWND WINAPI WatchCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID parameter) {
    const HWND made = Original<decltype(&CreateWindowExW)>(FnCreateWindowExW)(
        exStyle, className, name, style, x, y, width, height, parent, menu, instance, parameter);
    // As in the ANSI twin above, the parent is the window noted.
    if (parent != nullptr) Changed(FnCreateWindowExW, parent);
    return made;
}

HWND WINAPI WatchSetCapture(HWND window) {
    const HWND old = Original<decltype(&SetCapture)>(FnSetCapture)(window);
    // The note names the window that takes the capture, while the value returned is the one that
    // had it before.
    Changed(FnSetCapture, window);
    return old;
}

BOOL WINAPI WatchInvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    const BOOL done = Original<decltype(&InvalidateRect)>(FnInvalidateRect)(window, rect, erase);
    Changed(FnInvalidateRect, window);
    return done;
}

BOOL WINAPI WatchInvalidateRgn(HWND window, HRGN region, BOOL erase) {
    const BOOL done = Original<decltype(&InvalidateRgn)>(FnInvalidateRgn)(window, region, erase);
    Changed(FnInvalidateRgn, window);
    return done;
}

// Noted whatever the flags say, so a call that only validates a region is noted too; the reading
// of the window decides whether it has something to repaint.
BOOL WINAPI WatchRedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    const BOOL done =
        Original<decltype(&RedrawWindow)>(FnRedrawWindow)(window, rect, region, flags);
    Changed(FnRedrawWindow, window);
    return done;
}

// ---- Timers and hooks -----------------------------------------------------------------------

UINT_PTR WINAPI WatchSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    // With window W and id 7 the id kept is 7. With no window the id asked for does not name the
    // new timer: if the system returns 31, then 31 is kept, and a later KillTimer(nullptr, 31)
    // finds the entry.
    const UINT_PTR made = Original<decltype(&SetTimer)>(FnSetTimer)(window, id, elapse, procedure);
    // A timer of no window is the thread's, with an id of the system's choosing.
    if (made != 0 && imports)
        imports->TimerCall(functionNames[FnSetTimer], window, window ? id : made, elapse,
                           ProcedureAddress(procedure));
    return made;
}

BOOL WINAPI WatchKillTimer(HWND window, UINT_PTR id) {
    const BOOL killed = Original<decltype(&KillTimer)>(FnKillTimer)(window, id);
    // Only a kill that worked drops the note; after one that failed the timer may still be
    // running.
    if (killed && imports) imports->KillTimerCall(window, id);
    return killed;
}

HHOOK WINAPI WatchSetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    const HHOOK hook = Original<decltype(&SetWindowsHookExA)>(FnSetWindowsHookExA)(type, procedure,
                                                                                   module, thread);
    // A null handle means that no hook was installed, and then there is nothing to remove later.
    if (hook && imports)
        imports->HookCall(functionNames[FnSetWindowsHookExA], hook, type, thread,
                          ProcedureAddress(procedure));
    return hook;
}

HHOOK WINAPI WatchSetWindowsHookExW(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    const HHOOK hook = Original<decltype(&SetWindowsHookExW)>(FnSetWindowsHookExW)(type, procedure,
                                                                                   module, thread);
    // The name kept tells the wide variant from the ANSI one; otherwise both are noted alike.
    if (hook && imports)
        imports->HookCall(functionNames[FnSetWindowsHookExW], hook, type, thread,
                          ProcedureAddress(procedure));
    return hook;
}

BOOL WINAPI WatchUnhookWindowsHookEx(HHOOK hook) {
    const BOOL removed = Original<decltype(&UnhookWindowsHookEx)>(FnUnhookWindowsHookEx)(hook);
    // The handle is the key to the note made when the hook was installed. One that was never noted
    // matches nothing and is passed over by UnhookCall.
    if (removed && imports) imports->UnhookCall(hook);
    return removed;
}

// ---- Messages posted ------------------------------------------------------------------------

BOOL WINAPI WatchPostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL posted =
        Original<decltype(&PostMessageA)>(FnPostMessageA)(window, message, wParam, lParam);
    // PostMessage with a null window acts like PostThreadMessage to the calling thread, so that
    // thread's id is noted. With a window the thread is left at 0.
    if (posted) Posted(FnPostMessageA, window, window ? 0 : GetCurrentThreadId(), message, wParam);
    return posted;
}

BOOL WINAPI WatchPostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL posted =
        Original<decltype(&PostMessageW)>(FnPostMessageW)(window, message, wParam, lParam);
    if (posted) Posted(FnPostMessageW, window, window ? 0 : GetCurrentThreadId(), message, wParam);
    return posted;
}

BOOL WINAPI WatchPostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL posted = Original<decltype(&PostThreadMessageA)>(FnPostThreadMessageA)(
        thread, message, wParam, lParam);
    // Posting to a thread fails when that thread has no message queue; no message is waiting then,
    // and none is noted.
    if (posted) Posted(FnPostThreadMessageA, nullptr, thread, message, wParam);
    return posted;
}

BOOL WINAPI WatchPostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL posted = Original<decltype(&PostThreadMessageW)>(FnPostThreadMessageW)(
        thread, message, wParam, lParam);
    if (posted) Posted(FnPostThreadMessageW, nullptr, thread, message, wParam);
    return posted;
}

void WINAPI WatchPostQuitMessage(int exitCode) {
    Original<decltype(&PostQuitMessage)>(FnPostQuitMessage)(exitCode);
    // PostQuitMessage returns nothing, so it is noted without a test, as the WM_QUIT the thread
    // will receive: no window, the calling thread, and the exit code in wParam. An exit code of -1
    // becomes a large unsigned number there, which HostWatch casts back to int.
    Posted(FnPostQuitMessage, nullptr, GetCurrentThreadId(), WM_QUIT,
           static_cast<WPARAM>(exitCode));
}

// ---- The COM apartment of the thread --------------------------------------------------------

// S_OK and S_FALSE alike take a reference on the apartment, which a CoUninitialize gives back.
void Entered(Function function, HRESULT result) {
    // A failure such as RPC_E_CHANGED_MODE takes no reference and so must not be counted, or the
    // balance would show an entry that no CoUninitialize owes.
    if (SUCCEEDED(result) && imports) imports->ApartmentCall(functionNames[function], +1);
}

HRESULT WINAPI WatchCoInitialize(LPVOID reserved) {
    const HRESULT result = Original<decltype(&CoInitialize)>(FnCoInitialize)(reserved);
    Entered(FnCoInitialize, result);
    return result;
}

HRESULT WINAPI WatchCoInitializeEx(LPVOID reserved, DWORD model) {
    const HRESULT result = Original<decltype(&CoInitializeEx)>(FnCoInitializeEx)(reserved, model);
    Entered(FnCoInitializeEx, result);
    return result;
}

HRESULT WINAPI WatchOleInitialize(LPVOID reserved) {
    const HRESULT result = Original<decltype(&OleInitialize)>(FnOleInitialize)(reserved);
    // Calls that ole32.dll makes within itself do not pass through this module's import table, so
    // one OleInitialize counts as one entry.
    Entered(FnOleInitialize, result);
    return result;
}

void WINAPI WatchCoUninitialize() {
    Original<decltype(&CoUninitialize)>(FnCoUninitialize)();
    // CoUninitialize reports no result, so each call counts as one step down, even one with no
    // entry before it; the balance can go below 0 that way.
    if (imports) imports->ApartmentCall(functionNames[FnCoUninitialize], -1);
}

void WINAPI WatchOleUninitialize() {
    Original<decltype(&OleUninitialize)>(FnOleUninitialize)();
    if (imports) imports->ApartmentCall(functionNames[FnOleUninitialize], -1);
}

// ---- The table ------------------------------------------------------------------------------

template <typename Replacement>
void* Address(Replacement replacement) {
    // The cast lets functions of different signatures share one table.
    return reinterpret_cast<void*>(replacement);
}

// In the order of Function.
void* const replacements[FunctionCount] = {
    Address(WatchSetWindowLongA),     Address(WatchSetWindowLongW),
    Address(WatchSetClassLongA),      Address(WatchSetClassLongW),
    Address(WatchSetWindowTextA),     Address(WatchSetWindowTextW),
    Address(WatchSetParent),          Address(WatchShowWindow),
    Address(WatchShowWindowAsync),    Address(WatchSetWindowPos),
    Address(WatchMoveWindow),         Address(WatchCreateWindowExA),
    Address(WatchCreateWindowExW),    Address(WatchSetCapture),
    Address(WatchInvalidateRect),     Address(WatchInvalidateRgn),
    Address(WatchRedrawWindow),       Address(WatchSetTimer),
    Address(WatchKillTimer),          Address(WatchSetWindowsHookExA),
    Address(WatchSetWindowsHookExW),  Address(WatchUnhookWindowsHookEx),
    Address(WatchPostMessageA),       Address(WatchPostMessageW),
    Address(WatchPostThreadMessageA), Address(WatchPostThreadMessageW),
    Address(WatchPostQuitMessage),    Address(WatchCoInitialize),
    Address(WatchCoInitializeEx),     Address(WatchOleInitialize),
    Address(WatchCoUninitialize),     Address(WatchOleUninitialize),
};

const char* DllOf(int function) { return function < FirstOfOle32 ? "user32.dll" : "ole32.dll"; }

}  // namespace

// Has to run on the host's thread, because the thread id kept here decides which apartment calls
// are counted.
HostImports::HostImports(HMODULE module) : module_(module), thread_(GetCurrentThreadId()) {
    for (int function = 0; function < FunctionCount; ++function) {
        // A function the module does not import has no table entry to patch, and its place in
        // `originals` is left as it was.
        if (!plugin_probe::ImportsFunction(module, DllOf(function), functionNames[function]))
            continue;
        void* const previous = plugin_probe::PatchImport(
            module, DllOf(function), functionNames[function], replacements[function]);
        // The entry may already hold our replacement, left from an earlier HostImports when a
        // patch laid over it was taken off since. Keeping that as the original would make the
        // replacement call itself without end, so the system's address stored the first time
        // stays.
        if (previous != replacements[function]) originals[function] = previous;
    }
    imports = this;
}

HostImports::~HostImports() {
    // Notes stop before the entries are put back, as a thread of the plug-in may call through one
    // of them meanwhile.
    imports = nullptr;
    for (int function = 0; function < FunctionCount; ++function) {
        if (originals[function] == nullptr ||
            !plugin_probe::ImportsFunction(module_, DllOf(function), functionNames[function]))
            continue;
        // Put back only our own: a patch laid over ours stays, and goes on through it.
        void* const found = plugin_probe::PatchImport(module_, DllOf(function),
                                                      functionNames[function], originals[function]);
        // PatchImport has already written the original by now and returned what it displaced. If
        // that was a foreign patch X and not ours, X is written back; X still calls our
        // replacement, which goes on through `originals`.
        if (found != replacements[function])
            plugin_probe::PatchImport(module_, DllOf(function), functionNames[function], found);
    }
}

// Under the lock because a thread of the plug-in may be copying the point into a note at the same
// moment, and would otherwise get parts of two points.
void HostImports::SetCallPoint(const CallPoint& point) {
    AcquireSRWLockExclusive(&lock_);
    point_ = point;
    ReleaseSRWLockExclusive(&lock_);
}

std::vector<WindowCalled> HostImports::TakeWindowCalls() {
    AcquireSRWLockExclusive(&lock_);
    std::vector<WindowCalled> calls;
    // The swap hands over the list and leaves an empty one, so a call is given out only once.
    calls.swap(windowCalls_);
    ReleaseSRWLockExclusive(&lock_);
    return calls;
}

// A copy, not a take: a timer stays listed until it is killed or forgotten. The caller may
// therefore call ForgetTimer while looping over the result.
std::vector<TimerSet> HostImports::Timers() const {
    AcquireSRWLockShared(&lock_);
    std::vector<TimerSet> timers = timers_;
    ReleaseSRWLockShared(&lock_);
    return timers;
}

// Drops the note only, not the timer. Whoever kills the timer from outside the patched module
// needs this, since such a KillTimer does not pass through the replacement.
void HostImports::ForgetTimer(HWND window, UINT_PTR id) { KillTimerCall(window, id); }

// Copied like the timers, so that ForgetHook can be called during a loop over the result.
std::vector<HookSet> HostImports::Hooks() const {
    AcquireSRWLockShared(&lock_);
    std::vector<HookSet> hooks = hooks_;
    ReleaseSRWLockShared(&lock_);
    return hooks;
}

// Drops the note only; the hook itself has to be removed by the caller.
void HostImports::ForgetHook(HHOOK hook) { UnhookCall(hook); }

std::vector<MessagePosted> HostImports::TakePosts() {
    AcquireSRWLockExclusive(&lock_);
    std::vector<MessagePosted> posts;
    // Taken by swapping, so the same post is not told twice.
    posts.swap(posts_);
    ReleaseSRWLockExclusive(&lock_);
    return posts;
}

void HostImports::WindowCall(const char* function, HWND window) {
    AcquireSRWLockExclusive(&lock_);
    // Names are compared as pointers, which works because they come from functionNames. A function
    // called a thousand times on one window leaves one entry, while the ANSI and wide variants
    // count as two.
    if (std::none_of(windowCalls_.begin(), windowCalls_.end(), [&](const WindowCalled& call) {
            return call.function == function && call.window == window;
        }))
        windowCalls_.push_back({function, window});
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::TimerCall(const char* function, HWND window, UINT_PTR id, UINT elapse,
                            uintptr_t procedure) {
    AcquireSRWLockExclusive(&lock_);
    // Set again, a timer starts anew with what it is given now.
    std::erase_if(timers_,
                  [&](const TimerSet& timer) { return timer.window == window && timer.id == id; });
    // SetTimer(W, 1, 100) followed by SetTimer(W, 1, 500) leaves one entry, with 500 ms and the
    // call point of the second call.
    timers_.push_back({function, window, id, elapse, procedure, point_});
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::KillTimerCall(HWND window, UINT_PTR id) {
    AcquireSRWLockExclusive(&lock_);
    // Window and id together are the key, since two windows may each have a timer with id 1.
    // Without a match the list stays as it is.
    std::erase_if(timers_,
                  [&](const TimerSet& timer) { return timer.window == window && timer.id == id; });
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::HookCall(const char* function, HHOOK hook, int type, DWORD thread,
                           uintptr_t procedure) {
    AcquireSRWLockExclusive(&lock_);
    // No search for an earlier entry is needed here: each successful installation returns a handle
    // of its own.
    hooks_.push_back({function, hook, type, thread, procedure, point_});
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::UnhookCall(HHOOK hook) {
    AcquireSRWLockExclusive(&lock_);
    std::erase_if(hooks_, [&](const HookSet& set) { return set.hook == hook; });
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::ApartmentCall(const char* function, int step) {
    // The apartments of the plug-in's own threads are its own business.
    if (GetCurrentThreadId() != thread_) return;
    AcquireSRWLockExclusive(&lock_);
    // CoInitialize, OleInitialize and then CoUninitialize give +1 +1 -1 = 1, and both entering
    // functions are listed. Leaving adds no name, so the list tells who entered, not which entry
    // is still open.
    apartmentBalance_ += step;
    if (step > 0 && std::find(apartmentEntries_.begin(), apartmentEntries_.end(), function) ==
                        apartmentEntries_.end())
        apartmentEntries_.push_back(function);
    ReleaseSRWLockExclusive(&lock_);
}

ApartmentBalance HostImports::Apartment() const {
    AcquireSRWLockShared(&lock_);
    // Count and names are copied under one lock, so they belong to the same moment.
    ApartmentBalance balance{apartmentBalance_, apartmentEntries_};
    ReleaseSRWLockShared(&lock_);
    return balance;
}

// Sets only the count back. The caller has to settle the apartment itself first, as
// HostWatch::TellApartment does, or the surplus is lost from view.
void HostImports::ForgetApartment() {
    AcquireSRWLockExclusive(&lock_);
    apartmentBalance_ = 0;
    apartmentEntries_.clear();
    ReleaseSRWLockExclusive(&lock_);
}

void HostImports::PostCall(const char* function, HWND window, DWORD thread, UINT message,
                           WPARAM wParam) {
    AcquireSRWLockExclusive(&lock_);
    // Kept even when an equal post is already listed, unlike window calls, because each carries
    // its own wParam and call point.
    posts_.push_back({function, window, thread, message, wParam, point_});
    ReleaseSRWLockExclusive(&lock_);
}

}  // namespace hostsim
