// Owners of Win32 resources: one move-only template, then one line per kind of resource.
//
//   win32::UniqueHandle mapping(OpenFileMappingA(...));   // CloseHandle when it goes
//   if (!mapping) ...                                      // nothing was opened
//   win32::UniqueView view(MapViewOfFile(mapping.get(), ...));
//   HANDLE raw = mapping.release();                        // no longer ours to close
//   win32::UniqueCom<IMFSample> sample(raw);               // a COM reference: Release when it goes
//   win32::UniqueFile file(std::fopen(path, "rb"));        // a C stream: fclose when it goes
//
// An owner holds one resource or none; it cannot be copied, only moved. get() lends the value,
// reset() closes what it holds (and takes a new one), release() hands the value over without
// closing it. Closing a resource that is already gone is the caller's fault, as with the plain
// calls.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>

namespace win32 {

// Traits: `Value`, the type of the resource; Empty(), the value that holds nothing; IsHeld(v),
// whether v is a resource to close; Close(v), which gives it back to the system.
template <typename Traits>
class Unique {
public:
    using Value = typename Traits::Value;

    Unique() noexcept = default;
    explicit Unique(Value value) noexcept : value_(value) {}
    Unique(Unique&& other) noexcept : value_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsHeld(value_); }

    // Closes what is held, if anything, and holds `value` instead. While it closes, get() still
    // answers the old value: a window's last messages (WM_DESTROY) find their handle, and one
    // that the window procedure release()s on WM_NCDESTROY is not closed twice.
    void reset(Value value = Traits::Empty()) noexcept {
        if (const Value held = value_; Traits::IsHeld(held)) Traits::Close(held);
        value_ = value;
    }
    Value release() noexcept { return std::exchange(value_, Traits::Empty()); }

private:
    Value value_ = Traits::Empty();
};

namespace traits {

// Kinds whose "nothing" is a null value.
template <typename T, auto CloseFunction>
struct NullIsEmpty {
    using Value = T;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool IsHeld(Value value) noexcept { return value != nullptr; }
    static void Close(Value value) noexcept { CloseFunction(value); }
};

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
inline void DeleteMemoryDc(HDC dc) noexcept { DeleteDC(dc); }
inline void Unhook(HHOOK hook) noexcept { UnhookWindowsHookEx(hook); }
inline void CloseFile(std::FILE* file) noexcept { std::fclose(file); }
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
using UniqueHook = Unique<traits::NullIsEmpty<HHOOK, traits::Unhook>>;
using UniqueWindowDc = Unique<traits::WindowDcPair>;
// A file opened through the C library (fopen, _wfopen): fclose, which also writes out what is
// still buffered. A caller that must know whether that write succeeded calls fclose on
// release() itself.
using UniqueFile = Unique<traits::NullIsEmpty<std::FILE*, traits::CloseFile>>;
// A COM object of ours: one reference, given back with Release.
template <typename Interface>
using UniqueCom = Unique<traits::NullIsEmpty<Interface*, traits::ReleaseComObject<Interface>>>;

// The device context of `window`'s client area (of the screen when `window` is null).
inline UniqueWindowDc GetWindowDc(HWND window) noexcept {
    return UniqueWindowDc({window, GetDC(window)});
}

}  // namespace win32
