// Owners of Win32 resources: one line per kind of resource on the move-only owner of
// owner/unique.h, which says how an owner behaves (moves, get, reset, release).
//
//   win32::UniqueHandle mapping(OpenFileMappingA(...));   // CloseHandle when it goes
//   if (!mapping) ...                                      // nothing was opened
//   win32::UniqueView view(MapViewOfFile(mapping.get(), ...));
//   HANDLE raw = mapping.release();                        // no longer ours to close
//   win32::UniqueCom<IMFSample> sample(raw);               // a COM reference: Release when it goes
#pragma once

#include <windows.h>

#include "owner/unique.h"

namespace win32 {

using owner::Unique;

namespace traits {

using owner::traits::NullIsEmpty;

// Kernel objects: CreateFile answers INVALID_HANDLE_VALUE where other calls answer null; neither
// is a handle to close.
struct KernelHandle {
    using Value = HANDLE;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool IsHeld(Value value) noexcept {
        return value != nullptr && value != INVALID_HANDLE_VALUE;
    }
    static void Close(Value value) noexcept { CloseHandle(value); }
};

inline void UnmapView(void* view) noexcept { UnmapViewOfFile(view); }
inline void DeleteGdiObject(HGDIOBJ object) noexcept { DeleteObject(object); }
inline void ReleaseLibrary(HMODULE module) noexcept { FreeLibrary(module); }
inline void DestroyOwnedWindow(HWND window) noexcept { DestroyWindow(window); }
inline void DestroyOwnedMenu(HMENU menu) noexcept { DestroyMenu(menu); }
inline void DeleteMemoryDc(HDC dc) noexcept { DeleteDC(dc); }
inline void Unhook(HHOOK hook) noexcept { UnhookWindowsHookEx(hook); }
template <typename Interface>
void ReleaseComObject(Interface* object) noexcept {
    object->Release();
}

}  // namespace traits

// A window's device context as GetDC gives it: ReleaseDC needs the window as well.
struct WindowDc {
    HWND window = nullptr;
    HDC dc = nullptr;
};

namespace traits {

struct WindowDcPair {
    using Value = WindowDc;
    static constexpr Value Empty() noexcept { return {}; }
    static bool IsHeld(const Value& value) noexcept { return value.dc != nullptr; }
    static void Close(const Value& value) noexcept { ReleaseDC(value.window, value.dc); }
};

}  // namespace traits

using UniqueHandle = Unique<traits::KernelHandle>;
using UniqueView = Unique<traits::NullIsEmpty<void*, traits::UnmapView>>;
template <typename GdiObject = HGDIOBJ>
using UniqueGdiObject = Unique<traits::NullIsEmpty<GdiObject, traits::DeleteGdiObject>>;
using UniqueMemoryDc = Unique<traits::NullIsEmpty<HDC, traits::DeleteMemoryDc>>;
using UniqueModule = Unique<traits::NullIsEmpty<HMODULE, traits::ReleaseLibrary>>;
using UniqueWindow = Unique<traits::NullIsEmpty<HWND, traits::DestroyOwnedWindow>>;
using UniqueMenu = Unique<traits::NullIsEmpty<HMENU, traits::DestroyOwnedMenu>>;
using UniqueHook = Unique<traits::NullIsEmpty<HHOOK, traits::Unhook>>;
using UniqueWindowDc = Unique<traits::WindowDcPair>;
// A COM object of ours: one reference, given back with Release.
template <typename Interface>
using UniqueCom = Unique<traits::NullIsEmpty<Interface*, traits::ReleaseComObject<Interface>>>;

// The device context of `window`'s client area (of the screen when `window` is null).
inline UniqueWindowDc GetWindowDc(HWND window) noexcept {
    return UniqueWindowDc({window, GetDC(window)});
}

}  // namespace win32
