/*
 * Stands between a module and the system functions that hand out or take back memory, window
 * device contexts and GDI objects, and keeps books on what each call did. A replacement calls the
 * function it displaced and then reports the outcome, mostly through Took or Gave, to the one live
 * ResourceWatch, which it reaches through the file-wide pointer. Function, watchedFunctions,
 * patches_ and calls_ share one index, so a new function needs its enumerator and its table row at
 * the same position. Counts and holdings change under the watch's lock, while the displaced
 * functions run outside it.
 */
#include "resource_watch.h"

#include <cstdlib>

namespace plugin_probe {
namespace {

// Every watched function, in the order of the table below.
enum Function {
    // Heap memory.
    FnHeapAlloc,
    FnHeapReAlloc,
    FnHeapFree,
    FnLocalAlloc,
    FnLocalFree,
    FnGlobalAlloc,
    FnGlobalFree,
    FnMalloc,
    FnCalloc,
    FnRealloc,
    FnFree,
    // Device contexts of windows.
    FnGetDC,
    FnGetDCEx,
    FnGetWindowDC,
    FnBeginPaint,
    FnReleaseDC,
    FnEndPaint,
    // GDI objects.
    FnCreateSolidBrush,
    FnCreateHatchBrush,
    FnCreatePatternBrush,
    FnCreateBrushIndirect,
    FnCreatePen,
    FnCreatePenIndirect,
    FnExtCreatePen,
    FnCreateFontA,
    FnCreateFontW,
    FnCreateFontIndirectA,
    FnCreateFontIndirectW,
    FnCreateBitmap,
    FnCreateCompatibleBitmap,
    FnCreateDIBSection,
    FnCreateDIBitmap,
    FnCreateRectRgn,
    FnCreateRectRgnIndirect,
    FnCreateEllipticRgn,
    FnCreateRoundRectRgn,
    FnCreatePolygonRgn,
    FnCreatePalette,
    FnCreateCompatibleDC,
    FnCreateDCA,
    FnCreateDCW,
    FnDeleteObject,
    FnDeleteDC,
    // Stays last, so that its value is the number of functions. It sizes watchedFunctions, calls_
    // and the loops over both.
    FunctionCount
};

// The replacements must have exactly the signatures of the system's functions, so no object can be
// passed to them; they find the watch here. It has to be set for as long as any import is patched,
// since they use it without a test.
ResourceWatch* watch = nullptr;

// Signature has to be the exact pointer type of the displaced function, calling convention
// included; the callers get it with decltype from the system's own declaration. The entry is kept
// as an untyped pointer, so a wrong enumerator here would compile and call the wrong function.
template <typename Signature>
Signature OriginalOf(Function function) {
    return reinterpret_cast<Signature>(watch->Original(function));
}

// A call that takes one resource when it answers something other than null; `detail` is what
// the holding keeps (a block's size, a device context's window).
template <typename Result>
Result Took(Function function, Result result, uintptr_t detail = 0) {
    // The displaced function has already run by now, as it was called to make the argument
    // `result`, so the lock is not held during the system's work. The call is counted either way;
    // only a result other than null counts as taken.
    watch->Count(function, result != nullptr, false);
    if (result != nullptr)
        watch->Hold(function, reinterpret_cast<void*>(result), detail);
    else
        watch->Fail(function);
    return result;
}

// A call that gave `handle` back, when `gaveBack`.
void Gave(Function function, const void* handle, bool gaveBack) {
    // A release that failed still counts as a call, but leaves both the tally and the holding as
    // they were.
    watch->Count(function, false, gaveBack);
    if (gaveBack) watch->Drop(function, handle);
}

// An allocation turned down, as the system answers when memory has run out.
void* Refused(Function function) {
    // The displaced function is not called at all. The error code is set after the bookkeeping, so
    // that nothing done there can overwrite it before the module reads it.
    watch->Refuse(function);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// ---- Heap memory ----------------------------------------------------------------------------

LPVOID WINAPI WatchHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    // Refusing counts the allocation as well as judging it, so each replacement may ask it only
    // once per call.
    if (watch->Refusing()) return Refused(FnHeapAlloc);
    return Took(FnHeapAlloc, OriginalOf<decltype(&HeapAlloc)>(FnHeapAlloc)(heap, flags, size),
                size);
}

// A success is one block taken and one given back, so the outstanding number stays the same while
// the held size changes. On failure the old block is still the module's, and its holding stays.
LPVOID WINAPI WatchHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    if (watch->Refusing()) return Refused(FnHeapReAlloc);
    LPVOID moved = OriginalOf<decltype(&HeapReAlloc)>(FnHeapReAlloc)(heap, flags, block, size);
    watch->Count(FnHeapReAlloc, moved != nullptr, moved != nullptr);
    if (moved != nullptr) {
        // Drop comes before Hold because the heap may resize in place and answer the same address.
        // With a block at address A grown from 16 to 64 bytes in place, the entry for A is erased
        // and then entered again with 64; the other way round, Drop would erase the new entry.
        watch->Drop(FnHeapReAlloc, block);
        watch->Hold(FnHeapReAlloc, moved, size);
    } else {
        watch->Fail(FnHeapReAlloc);
    }
    return moved;
}

// Freeing null can succeed without releasing anything, so the block is tested along with the
// answer.
BOOL WINAPI WatchHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    const BOOL freed = OriginalOf<decltype(&HeapFree)>(FnHeapFree)(heap, flags, block);
    Gave(FnHeapFree, block, freed && block != nullptr);
    return freed;
}

HLOCAL WINAPI WatchLocalAlloc(UINT flags, SIZE_T size) {
    if (watch->Refusing()) return static_cast<HLOCAL>(Refused(FnLocalAlloc));
    return Took(FnLocalAlloc, OriginalOf<decltype(&LocalAlloc)>(FnLocalAlloc)(flags, size), size);
}

// LocalFree answers null when it has freed the block and the handle itself when it has not. Null
// is also the answer for a null handle, hence the test of `block`.
HLOCAL WINAPI WatchLocalFree(HLOCAL block) {
    const HLOCAL left = OriginalOf<decltype(&LocalFree)>(FnLocalFree)(block);
    Gave(FnLocalFree, block, block != nullptr && left == nullptr);
    return left;
}

HGLOBAL WINAPI WatchGlobalAlloc(UINT flags, SIZE_T size) {
    if (watch->Refusing()) return static_cast<HGLOBAL>(Refused(FnGlobalAlloc));
    return Took(FnGlobalAlloc, OriginalOf<decltype(&GlobalAlloc)>(FnGlobalAlloc)(flags, size),
                size);
}

// The answer reads as LocalFree's does: null means freed, and a null handle gives nothing back.
HGLOBAL WINAPI WatchGlobalFree(HGLOBAL block) {
    const HGLOBAL left = OriginalOf<decltype(&GlobalFree)>(FnGlobalFree)(block);
    Gave(FnGlobalFree, block, block != nullptr && left == nullptr);
    return left;
}

// A runtime DLL that gets its memory from HeapAlloc does so through its own import table, not the
// module's, so a block from here is counted once.
void* __cdecl WatchMalloc(size_t size) {
    if (watch->Refusing()) return Refused(FnMalloc);
    return Took(FnMalloc, OriginalOf<decltype(&std::malloc)>(FnMalloc)(size), size);
}

// The holding keeps the whole size, as for malloc: 10 elements of 8 bytes are held as 80.
void* __cdecl WatchCalloc(size_t count, size_t size) {
    if (watch->Refusing()) return Refused(FnCalloc);
    return Took(FnCalloc, OriginalOf<decltype(&std::calloc)>(FnCalloc)(count, size), count * size);
}

// realloc(null, n) allocates, realloc(p, 0) frees, realloc(p, n) gives p back for a new block.
void* __cdecl WatchRealloc(void* block, size_t size) {
    // A size of 0 is no request for memory, so it is never refused. The test stands first so that
    // such a call does not use up a number in Refusing's count either.
    if (size != 0 && watch->Refusing()) return Refused(FnRealloc);
    void* moved = OriginalOf<decltype(&std::realloc)>(FnRealloc)(block, size);
    // For realloc(p, 0) answering null this is true, and the call only gives back. For realloc(p,
    // 32) answering null it is false: p is still valid and stays held, and the call counts as
    // failed. For realloc(null, 32) it is false too, as there was no old block.
    const bool gaveBack = block != nullptr && (moved != nullptr || size == 0);
    watch->Count(FnRealloc, moved != nullptr, gaveBack);
    // The old block goes before the new one is entered, since both may have the same address.
    if (gaveBack) watch->Drop(FnRealloc, block);
    if (moved != nullptr) watch->Hold(FnRealloc, moved, size);
    if (moved == nullptr && size != 0) watch->Fail(FnRealloc);
    return moved;
}

// The runtime's free answers nothing, so a block other than null is taken as given back.
void __cdecl WatchFree(void* block) {
    OriginalOf<decltype(&std::free)>(FnFree)(block);
    Gave(FnFree, block, block != nullptr);
}

// ---- Device contexts of windows -------------------------------------------------------------

HDC WINAPI WatchGetDC(HWND window) {
    // The request is noted apart from the outcome, so it is listed even when the system then
    // answers null. The window goes into the holding because ReleaseDC needs it if GiveBack has to
    // release the context later.
    watch->AskedForDc(FnGetDC, window);
    return Took(FnGetDC, OriginalOf<decltype(&GetDC)>(FnGetDC)(window),
                reinterpret_cast<uintptr_t>(window));
}

HDC WINAPI WatchGetDCEx(HWND window, HRGN clip, DWORD flags) {
    watch->AskedForDc(FnGetDCEx, window);
    return Took(FnGetDCEx, OriginalOf<decltype(&GetDCEx)>(FnGetDCEx)(window, clip, flags),
                reinterpret_cast<uintptr_t>(window));
}

HDC WINAPI WatchGetWindowDC(HWND window) {
    watch->AskedForDc(FnGetWindowDC, window);
    return Took(FnGetWindowDC, OriginalOf<decltype(&GetWindowDC)>(FnGetWindowDC)(window),
                reinterpret_cast<uintptr_t>(window));
}

// BeginPaint is a way to a window's device context like the others, and EndPaint its release.
HDC WINAPI WatchBeginPaint(HWND window, PAINTSTRUCT* paint) {
    watch->AskedForDc(FnBeginPaint, window);
    return Took(FnBeginPaint, OriginalOf<decltype(&BeginPaint)>(FnBeginPaint)(window, paint),
                reinterpret_cast<uintptr_t>(window));
}

// ReleaseDC answers 1 when the context was released. Any other answer leaves the holding in place.
int WINAPI WatchReleaseDC(HWND window, HDC dc) {
    const int released = OriginalOf<decltype(&ReleaseDC)>(FnReleaseDC)(window, dc);
    Gave(FnReleaseDC, dc, released == 1);
    return released;
}

BOOL WINAPI WatchEndPaint(HWND window, const PAINTSTRUCT* paint) {
    // EndPaint is not handed the device context itself; it is in the structure that BeginPaint
    // filled. It is read before the call, so the handle is the one the module passed in.
    const HDC dc = paint != nullptr ? paint->hdc : nullptr;
    const BOOL ended = OriginalOf<decltype(&EndPaint)>(FnEndPaint)(window, paint);
    Gave(FnEndPaint, dc, ended != FALSE && dc != nullptr);
    return ended;
}

// ---- GDI objects ----------------------------------------------------------------------------

HBRUSH WINAPI WatchCreateSolidBrush(COLORREF colour) {
    // GDI objects are held with a detail of 0, since deleting one takes only its handle. None of
    // these functions asks Refusing, so refused allocations leave the creation of GDI objects
    // alone.
    return Took(FnCreateSolidBrush,
                OriginalOf<decltype(&CreateSolidBrush)>(FnCreateSolidBrush)(colour));
}

HBRUSH WINAPI WatchCreateHatchBrush(int hatch, COLORREF colour) {
    return Took(FnCreateHatchBrush,
                OriginalOf<decltype(&CreateHatchBrush)>(FnCreateHatchBrush)(hatch, colour));
}

HBRUSH WINAPI WatchCreatePatternBrush(HBITMAP bitmap) {
    return Took(FnCreatePatternBrush,
                OriginalOf<decltype(&CreatePatternBrush)>(FnCreatePatternBrush)(bitmap));
}

HBRUSH WINAPI WatchCreateBrushIndirect(const LOGBRUSH* brush) {
    return Took(FnCreateBrushIndirect,
                OriginalOf<decltype(&CreateBrushIndirect)>(FnCreateBrushIndirect)(brush));
}

HPEN WINAPI WatchCreatePen(int style, int width, COLORREF colour) {
    return Took(FnCreatePen, OriginalOf<decltype(&CreatePen)>(FnCreatePen)(style, width, colour));
}

HPEN WINAPI WatchCreatePenIndirect(const LOGPEN* pen) {
    return Took(FnCreatePenIndirect,
                OriginalOf<decltype(&CreatePenIndirect)>(FnCreatePenIndirect)(pen));
}

HPEN WINAPI WatchExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                              const DWORD* styles) {
    return Took(FnExtCreatePen, OriginalOf<decltype(&ExtCreatePen)>(FnExtCreatePen)(
                                    style, width, brush, styleCount, styles));
}

// Calls that gdi32 makes within itself do not pass through the module's table, so a font counts
// once, under the function the module called.
HFONT WINAPI WatchCreateFontA(int height, int width, int escapement, int orientation, int weight,
                              DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                              DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                              DWORD pitchAndFamily, LPCSTR face) {
    return Took(FnCreateFontA,
                OriginalOf<decltype(&CreateFontA)>(FnCreateFontA)(
                    height, width, escapement, orientation, weight, italic, underline, strikeOut,
                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

HFONT WINAPI WatchCreateFontW(int height, int width, int escapement, int orientation, int weight,
                              DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                              DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                              DWORD pitchAndFamily, LPCWSTR face) {
    return Took(FnCreateFontW,
                OriginalOf<decltype(&CreateFontW)>(FnCreateFontW)(
                    height, width, escapement, orientation, weight, italic, underline, strikeOut,
                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

HFONT WINAPI WatchCreateFontIndirectA(const LOGFONTA* font) {
    return Took(FnCreateFontIndirectA,
                OriginalOf<decltype(&CreateFontIndirectA)>(FnCreateFontIndirectA)(font));
}

HFONT WINAPI WatchCreateFontIndirectW(const LOGFONTW* font) {
    return Took(FnCreateFontIndirectW,
                OriginalOf<decltype(&CreateFontIndirectW)>(FnCreateFontIndirectW)(font));
}

HBITMAP WINAPI WatchCreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                 const void* bits) {
    return Took(FnCreateBitmap, OriginalOf<decltype(&CreateBitmap)>(FnCreateBitmap)(
                                    width, height, planes, bitsPerPixel, bits));
}

HBITMAP WINAPI WatchCreateCompatibleBitmap(HDC dc, int width, int height) {
    return Took(FnCreateCompatibleBitmap, OriginalOf<decltype(&CreateCompatibleBitmap)>(
                                              FnCreateCompatibleBitmap)(dc, width, height));
}

// What is held is the bitmap's handle. The pixel memory handed out through `bits` has no holding
// of its own and is not part of HeldBytes.
HBITMAP WINAPI WatchCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset) {
    return Took(FnCreateDIBSection, OriginalOf<decltype(&CreateDIBSection)>(FnCreateDIBSection)(
                                        dc, info, usage, bits, section, offset));
}

HBITMAP WINAPI WatchCreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                   const void* bits, const BITMAPINFO* info, UINT usage) {
    return Took(FnCreateDIBitmap, OriginalOf<decltype(&CreateDIBitmap)>(FnCreateDIBitmap)(
                                      dc, header, init, bits, info, usage));
}

HRGN WINAPI WatchCreateRectRgn(int left, int top, int right, int bottom) {
    return Took(FnCreateRectRgn,
                OriginalOf<decltype(&CreateRectRgn)>(FnCreateRectRgn)(left, top, right, bottom));
}

HRGN WINAPI WatchCreateRectRgnIndirect(const RECT* rect) {
    return Took(FnCreateRectRgnIndirect,
                OriginalOf<decltype(&CreateRectRgnIndirect)>(FnCreateRectRgnIndirect)(rect));
}

HRGN WINAPI WatchCreateEllipticRgn(int left, int top, int right, int bottom) {
    return Took(FnCreateEllipticRgn, OriginalOf<decltype(&CreateEllipticRgn)>(FnCreateEllipticRgn)(
                                         left, top, right, bottom));
}

HRGN WINAPI WatchCreateRoundRectRgn(int left, int top, int right, int bottom, int width,
                                    int height) {
    return Took(FnCreateRoundRectRgn,
                OriginalOf<decltype(&CreateRoundRectRgn)>(FnCreateRoundRectRgn)(
                    left, top, right, bottom, width, height));
}

HRGN WINAPI WatchCreatePolygonRgn(const POINT* points, int count, int mode) {
    return Took(FnCreatePolygonRgn,
                OriginalOf<decltype(&CreatePolygonRgn)>(FnCreatePolygonRgn)(points, count, mode));
}

HPALETTE WINAPI WatchCreatePalette(const LOGPALETTE* palette) {
    return Took(FnCreatePalette, OriginalOf<decltype(&CreatePalette)>(FnCreatePalette)(palette));
}

// A memory device context is no request for a window's or the screen's, so AskedForDc is not told,
// unlike in the two functions that follow.
HDC WINAPI WatchCreateCompatibleDC(HDC dc) {
    return Took(FnCreateCompatibleDC,
                OriginalOf<decltype(&CreateCompatibleDC)>(FnCreateCompatibleDC)(dc));
}

// The request is listed with a null window, but the context itself is booked as a GDI object,
// because DeleteDC and not ReleaseDC ends it. It is therefore tallied and held whichever thread
// made it.
HDC WINAPI WatchCreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode) {
    watch->AskedForDc(FnCreateDCA, nullptr);
    return Took(FnCreateDCA,
                OriginalOf<decltype(&CreateDCA)>(FnCreateDCA)(driver, device, port, mode));
}

HDC WINAPI WatchCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* mode) {
    watch->AskedForDc(FnCreateDCW, nullptr);
    return Took(FnCreateDCW,
                OriginalOf<decltype(&CreateDCW)>(FnCreateDCW)(driver, device, port, mode));
}

// Drop looks only among GDI objects, so the handle has to have been taken by a function of that
// same kind to be found.
BOOL WINAPI WatchDeleteObject(HGDIOBJ object) {
    const BOOL deleted = OriginalOf<decltype(&DeleteObject)>(FnDeleteObject)(object);
    Gave(FnDeleteObject, object, deleted != FALSE);
    return deleted;
}

BOOL WINAPI WatchDeleteDC(HDC dc) {
    const BOOL deleted = OriginalOf<decltype(&DeleteDC)>(FnDeleteDC)(dc);
    Gave(FnDeleteDC, dc, deleted != FALSE);
    return deleted;
}

// ---- The table ------------------------------------------------------------------------------

struct Watched {
    const char* dll;  // null: the module's C runtime
    const char* function;
    // The functions that take a resource and those that give it back must have the same kind: it
    // selects the tally and the map of holdings, and a Drop under another kind would not find the
    // handle.
    ResourceKind kind;
    void* replacement;
};

// Brings replacements of many different signatures into one column of the table. OriginalOf does
// the reverse for the displaced functions.
template <typename Replacement>
void* Address(Replacement replacement) {
    return reinterpret_cast<void*>(replacement);
}

// In the order of Function.
const Watched watchedFunctions[FunctionCount] = {
    {"kernel32.dll", "HeapAlloc", ResourceKind::HeapBlock, Address(WatchHeapAlloc)},
    {"kernel32.dll", "HeapReAlloc", ResourceKind::HeapBlock, Address(WatchHeapReAlloc)},
    {"kernel32.dll", "HeapFree", ResourceKind::HeapBlock, Address(WatchHeapFree)},
    {"kernel32.dll", "LocalAlloc", ResourceKind::HeapBlock, Address(WatchLocalAlloc)},
    {"kernel32.dll", "LocalFree", ResourceKind::HeapBlock, Address(WatchLocalFree)},
    {"kernel32.dll", "GlobalAlloc", ResourceKind::HeapBlock, Address(WatchGlobalAlloc)},
    {"kernel32.dll", "GlobalFree", ResourceKind::HeapBlock, Address(WatchGlobalFree)},
    {nullptr, "malloc", ResourceKind::HeapBlock, Address(WatchMalloc)},
    {nullptr, "calloc", ResourceKind::HeapBlock, Address(WatchCalloc)},
    {nullptr, "realloc", ResourceKind::HeapBlock, Address(WatchRealloc)},
    {nullptr, "free", ResourceKind::HeapBlock, Address(WatchFree)},
    {"user32.dll", "GetDC", ResourceKind::WindowDc, Address(WatchGetDC)},
    {"user32.dll", "GetDCEx", ResourceKind::WindowDc, Address(WatchGetDCEx)},
    {"user32.dll", "GetWindowDC", ResourceKind::WindowDc, Address(WatchGetWindowDC)},
    {"user32.dll", "BeginPaint", ResourceKind::WindowDc, Address(WatchBeginPaint)},
    {"user32.dll", "ReleaseDC", ResourceKind::WindowDc, Address(WatchReleaseDC)},
    {"user32.dll", "EndPaint", ResourceKind::WindowDc, Address(WatchEndPaint)},
    {"gdi32.dll", "CreateSolidBrush", ResourceKind::GdiObject, Address(WatchCreateSolidBrush)},
    {"gdi32.dll", "CreateHatchBrush", ResourceKind::GdiObject, Address(WatchCreateHatchBrush)},
    {"gdi32.dll", "CreatePatternBrush", ResourceKind::GdiObject, Address(WatchCreatePatternBrush)},
    {"gdi32.dll", "CreateBrushIndirect", ResourceKind::GdiObject,
     Address(WatchCreateBrushIndirect)},
    {"gdi32.dll", "CreatePen", ResourceKind::GdiObject, Address(WatchCreatePen)},
    {"gdi32.dll", "CreatePenIndirect", ResourceKind::GdiObject, Address(WatchCreatePenIndirect)},
    {"gdi32.dll", "ExtCreatePen", ResourceKind::GdiObject, Address(WatchExtCreatePen)},
    {"gdi32.dll", "CreateFontA", ResourceKind::GdiObject, Address(WatchCreateFontA)},
    {"gdi32.dll", "CreateFontW", ResourceKind::GdiObject, Address(WatchCreateFontW)},
    {"gdi32.dll", "CreateFontIndirectA", ResourceKind::GdiObject,
     Address(WatchCreateFontIndirectA)},
    {"gdi32.dll", "CreateFontIndirectW", ResourceKind::GdiObject,
     Address(WatchCreateFontIndirectW)},
    {"gdi32.dll", "CreateBitmap", ResourceKind::GdiObject, Address(WatchCreateBitmap)},
    {"gdi32.dll", "CreateCompatibleBitmap", ResourceKind::GdiObject,
     Address(WatchCreateCompatibleBitmap)},
    {"gdi32.dll", "CreateDIBSection", ResourceKind::GdiObject, Address(WatchCreateDIBSection)},
    {"gdi32.dll", "CreateDIBitmap", ResourceKind::GdiObject, Address(WatchCreateDIBitmap)},
    {"gdi32.dll", "CreateRectRgn", ResourceKind::GdiObject, Address(WatchCreateRectRgn)},
    {"gdi32.dll", "CreateRectRgnIndirect", ResourceKind::GdiObject,
     Address(WatchCreateRectRgnIndirect)},
    {"gdi32.dll", "CreateEllipticRgn", ResourceKind::GdiObject, Address(WatchCreateEllipticRgn)},
    {"gdi32.dll", "CreateRoundRectRgn", ResourceKind::GdiObject, Address(WatchCreateRoundRectRgn)},
    {"gdi32.dll", "CreatePolygonRgn", ResourceKind::GdiObject, Address(WatchCreatePolygonRgn)},
    {"gdi32.dll", "CreatePalette", ResourceKind::GdiObject, Address(WatchCreatePalette)},
    {"gdi32.dll", "CreateCompatibleDC", ResourceKind::GdiObject, Address(WatchCreateCompatibleDC)},
    {"gdi32.dll", "CreateDCA", ResourceKind::GdiObject, Address(WatchCreateDCA)},
    {"gdi32.dll", "CreateDCW", ResourceKind::GdiObject, Address(WatchCreateDCW)},
    {"gdi32.dll", "DeleteObject", ResourceKind::GdiObject, Address(WatchDeleteObject)},
    {"gdi32.dll", "DeleteDC", ResourceKind::GdiObject, Address(WatchDeleteDC)},
};

// The C runtimes whose malloc family is watched, the first that the module imports from.
const char* const runtimeDlls[] = {"msvcrt.dll", "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll"};

// One import of the four is enough to choose a DLL, and the order of runtimeDlls decides between
// several. A module that imports from both msvcrt.dll and ucrtbase.dll is watched only through
// msvcrt.dll.
const char* RuntimeOf(HMODULE module) {
    for (const char* dll : runtimeDlls)
        for (const char* function : {"malloc", "calloc", "realloc", "free"})
            if (ImportsFunction(module, dll, function)) return dll;
    return nullptr;
}

// Holds the watch's lock for a scope.
class Locked {
public:
    // A critical section may be entered again by the thread that owns it, so a method holding the
    // lock can call another that takes it.
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

}  // namespace

ResourceWatch::ResourceWatch(HMODULE module)
    : home_(GetCurrentThreadId()), calls_(FunctionCount, 0) {
    // The lock and the pointer are ready before the first import is patched, because the
    // replacements use both.
    InitializeCriticalSection(&lock_);
    watch = this;
    const char* runtime = RuntimeOf(module);
    for (const Watched& watched : watchedFunctions) {
        // Without a runtime among the known ones this stays null for the malloc family, and those
        // rows get no patch.
        const char* dll = watched.dll != nullptr ? watched.dll : runtime;
        std::unique_ptr<ImportPatch> patch;
        if (dll != nullptr && ImportsFunction(module, dll, watched.function))
            patch =
                std::make_unique<ImportPatch>(module, dll, watched.function, watched.replacement);
        // A null is stored for a function that is not imported, so that the position in patches_
        // remains the number of the function.
        patches_.push_back(std::move(patch));
    }
}

ResourceWatch::~ResourceWatch() {
    // The imports are restored first. While an entry still led to a replacement, a call through it
    // would need the pointer and the lock that the next two lines take away.
    patches_.clear();
    watch = nullptr;
    DeleteCriticalSection(&lock_);
}

// Only the kind WindowDc depends on the thread; memory and GDI objects are booked for every thread
// alike. It reads nothing but constants, so it needs no lock of its own.
bool ResourceWatch::ElsewhereDc(int function) const {
    return watchedFunctions[function].kind == ResourceKind::WindowDc &&
           GetCurrentThreadId() != home_;
}

// Imports that the module has but did not call are listed with 0 calls; those it does not have are
// left out. The order is the table's.
std::vector<ImportCalls> ResourceWatch::Calls() const {
    const Locked locked(lock_);
    std::vector<ImportCalls> calls;
    for (int function = 0; function < FunctionCount; ++function)
        if (patches_[static_cast<size_t>(function)])
            calls.push_back({watchedFunctions[function].function, watchedFunctions[function].kind,
                             calls_[static_cast<size_t>(function)]});
    return calls;
}

std::vector<ImportCalls> ResourceWatch::Calls(ResourceKind kind) const {
    std::vector<ImportCalls> calls;
    // The unfiltered Calls takes the lock and answers a copy, so the filtering needs no lock.
    for (const ImportCalls& call : Calls())
        if (call.kind == kind) calls.push_back(call);
    return calls;
}

// The holdings, their numbering and a pending refusal are left alone. An object taken before this
// and deleted after it gives a tally of 0 taken and 1 given back, so Outstanding can be -1.
void ResourceWatch::Clear() {
    const Locked locked(lock_);
    for (std::size_t& count : calls_) count = 0;
    for (ResourceTally& tally : tallies_) tally = {};
    dcRequests_.clear();
    elsewhereDcRequests_.clear();
}

void ResourceWatch::ForgetDcRequests() {
    const Locked locked(lock_);
    dcRequests_.clear();
    elsewhereDcRequests_.clear();
}

// Answers a copy made under the lock, since another thread may add to the list at any moment. The
// host thread's list can be handed out by reference because only that thread adds to it.
std::vector<ResourceWatch::DcRequest> ResourceWatch::DcRequestsOfOtherThreads() const {
    const Locked locked(lock_);
    return elsewhereDcRequests_;
}

// May be asked only for a function whose import was patched, as the others have a null here. A
// replacement is reached through such a patch, so it can ask for its own number.
void* ResourceWatch::Original(int function) const {
    return patches_[static_cast<size_t>(function)]->Original();
}

void ResourceWatch::Count(int function, bool took, bool gaveBack) {
    const Locked locked(lock_);
    // This comes before the test of the thread, so the calls of an import include those of other
    // threads, while the tally below leaves out their window device contexts.
    ++calls_[static_cast<size_t>(function)];
    if (ElsewhereDc(function)) return;
    ResourceTally& tally = tallies_[static_cast<int>(watchedFunctions[function].kind)];
    if (took) ++tally.taken;
    if (gaveBack) ++tally.givenBack;
}

void ResourceWatch::Hold(int function, void* handle, uintptr_t detail) {
    const Locked locked(lock_);
    if (ElsewhereDc(function)) return;
    const auto kind = static_cast<size_t>(watchedFunctions[function].kind);
    // The first holding gets number 1, so 0 stands for the time before any. If the system answers
    // a handle that is already held, the entry is replaced and gets a new number: two calls are
    // then tallied as taken, but Held shows one.
    holdings_[kind][handle] = {detail, function, ++sequence_};
}

void ResourceWatch::Drop(int function, const void* handle) {
    const Locked locked(lock_);
    if (ElsewhereDc(function)) return;
    const auto kind = static_cast<size_t>(watchedFunctions[function].kind);
    // Erasing a handle that is not held does nothing, as for one taken before the watch began.
    // Count has tallied the release all the same, so the tally and the holdings may differ.
    holdings_[kind].erase(const_cast<void*>(handle));
}

void ResourceWatch::Fail(int function) {
    const Locked locked(lock_);
    if (ElsewhereDc(function)) return;
    ++tallies_[static_cast<int>(watchedFunctions[function].kind)].failed;
}

// A request goes into one of two lists by the calling thread. GetDC asked twice for the same
// window gives one entry, and GetWindowDC for that window a second.
void ResourceWatch::AskedForDc(int function, HWND window) {
    const Locked locked(lock_);
    const DWORD thread = GetCurrentThreadId();
    std::vector<DcRequest>& requests = thread == home_ ? dcRequests_ : elsewhereDcRequests_;
    const DcRequest request{watchedFunctions[function].function, window,
                            thread == home_ ? 0 : thread};
    for (const DcRequest& made : requests)
        if (made.window == window && made.function == request.function &&
            made.thread == request.thread)
            return;
    requests.push_back(request);
}

std::size_t ResourceWatch::HeldBytes() const {
    const Locked locked(lock_);
    std::size_t bytes = 0;
    // For heap blocks the detail is the size the module asked for, so the sum leaves out what the
    // heap adds for itself.
    for (const auto& [block, holding] : holdings_[static_cast<size_t>(ResourceKind::HeapBlock)])
        bytes += holding.detail;
    return bytes;
}

// Call it on the host's thread for window device contexts: Windows wants them released by the
// thread that got them, and only that thread's are held. The tallies are not touched here, so
// Outstanding does not fall along with Held.
std::size_t ResourceWatch::GiveBack(ResourceKind kind, std::uint64_t since) {
    const Locked locked(lock_);
    std::size_t given = 0;
    auto& held = holdings_[static_cast<size_t>(kind)];
    for (auto it = held.begin(); it != held.end();) {
        const Holding& holding = it->second;
        // Holdings up to and including `since` stay. With numbers 4, 5, 6 and 7 held and `since`
        // 5, the last two go and the answer is 2.
        if (holding.sequence <= since || kind == ResourceKind::HeapBlock) {
            ++it;
            continue;
        }
        // The way to release depends on how the handle was made. Window contexts go back with the
        // window kept as detail, created contexts need DeleteDC, and every other GDI object takes
        // DeleteObject.
        if (kind == ResourceKind::WindowDc)
            ReleaseDC(reinterpret_cast<HWND>(holding.detail), static_cast<HDC>(it->first));
        else if (holding.function == FnCreateCompatibleDC || holding.function == FnCreateDCA ||
                 holding.function == FnCreateDCW)
            DeleteDC(static_cast<HDC>(it->first));
        else
            DeleteObject(static_cast<HGDIOBJ>(it->first));
        // Erasing invalidates the iterator, so the loop goes on from the one that erase answers.
        it = held.erase(it);
        ++given;
    }
    return given;
}

// The count starts again at 0, so `number` is relative to this call: 1 means the very next
// allocation.
void ResourceWatch::RefuseAllocationNumber(std::size_t number) {
    const Locked locked(lock_);
    refuseNumber_ = number;
    allocationsMade_ = 0;
}

bool ResourceWatch::Refusing() {
    if (failAllocations) return true;
    const Locked locked(lock_);
    // With number 3, the first two allocations pass, the third is refused, and the fourth passes
    // because the count has moved beyond 3. The count advances only while a number is set and
    // failAllocations is off.
    return refuseNumber_ != 0 && ++allocationsMade_ == refuseNumber_;
}

// Counts a call that never reached the system, so it is entered as refused and not as failed. Only
// the memory functions come here, so the thread need not be tested.
void ResourceWatch::Refuse(int function) {
    const Locked locked(lock_);
    ++calls_[static_cast<size_t>(function)];
    ++tallies_[static_cast<int>(watchedFunctions[function].kind)].refused;
}

}  // namespace plugin_probe
