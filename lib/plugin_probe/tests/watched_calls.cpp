// watched_calls.dll: see watched_calls.h.
#include <windows.h>

#include <cstdlib>

#include "watched_calls.h"

namespace {

// Take makes one resource for a row, with arguments the tests can read back from it, and GiveBack
// releases it by the matching call. Take can return only one handle, so what GiveBack needs
// besides it is kept in these three variables. Each holds one value: finish a pattern brush or
// paint row with GiveBack before taking the same row again.
HBITMAP patternBitmap = nullptr;  // the bitmap under the pattern brush of RowCreatePatternBrush
HWND paintedWindow = nullptr;     // the window of RowBeginPaint, and its paint
// Filled by BeginPaint and needed unchanged by EndPaint.
PAINTSTRUCT paint{};

// Zero in the other fields asks for the defaults. Height, weight and face are what IsOurFont
// compares, and CreateFontA in Take repeats them.
LOGFONTA FontA() {
    LOGFONTA font{};
    font.lfHeight = WatchedFontHeight;
    font.lfWeight = FW_BOLD;
    lstrcpyA(font.lfFaceName, "Arial");
    return font;
}

// Must describe the same font as FontA, since the tests check both with one function.
LOGFONTW FontW() {
    LOGFONTW font{};
    font.lfHeight = WatchedFontHeight;
    font.lfWeight = FW_BOLD;
    lstrcpyW(font.lfFaceName, L"Arial");
    return font;
}

// A 32-bit BI_RGB image needs no colour table, so the header is enough. The tests check the size
// and the bit count.
BITMAPINFO Info() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = WatchedBitmapWidth;
    info.bmiHeader.biHeight = WatchedBitmapHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

// Each case must call the watched function directly from this DLL, so that the call passes through
// the import table the watch patches. `dc` serves only the compatible bitmap, the compatible DC
// and the two DIB rows; the others ignore it.
extern "C" __declspec(dllexport) void* Take(int row, HDC dc) {
    const RECT region{WatchedRegion[0], WatchedRegion[1], WatchedRegion[2], WatchedRegion[3]};
    LOGBRUSH brush{BS_SOLID, WatchedColour, 0};
    switch (row) {
        case RowHeapAlloc:
            return HeapAlloc(GetProcessHeap(), 0, WatchedBlockSize);
        case RowHeapReAlloc: {
            void* block = HeapAlloc(GetProcessHeap(), 0, 8);
            // Without the null check a refused first allocation would go on to HeapReAlloc, and
            // the row would no longer count as one refusal.
            return block ? HeapReAlloc(GetProcessHeap(), 0, block, WatchedBlockSize) : nullptr;
        }
        case RowLocalAlloc:
            // With LMEM_FIXED, as with GMEM_FIXED below, the handle is the memory pointer itself,
            // so the result can be used as a block.
            return LocalAlloc(LMEM_FIXED, WatchedBlockSize);
        case RowGlobalAlloc:
            return GlobalAlloc(GMEM_FIXED, WatchedBlockSize);
        case RowMalloc:
            return std::malloc(WatchedBlockSize);
        case RowCalloc:
            // Gives the full size only if WatchedBlockSize is a multiple of 8: 20 would give 2
            // times 8, which is 16, and fail the size check.
            return std::calloc(WatchedBlockSize / 8, 8);
        case RowRealloc:
            // realloc of null acts as malloc, so the row takes one block and gives none back.
            return std::realloc(nullptr, WatchedBlockSize);
        case RowGetDC:
            // A null window stands for the screen, here and in the next two rows; the tests expect
            // null as the noted window.
            return GetDC(nullptr);
        case RowGetDCEx:
            return GetDCEx(nullptr, nullptr, DCX_WINDOW);
        case RowGetWindowDC:
            return GetWindowDC(nullptr);
        case RowBeginPaint:
            // BeginPaint needs a real window, so a small popup of the system's STATIC class is
            // made at first use and kept. It is never shown.
            if (paintedWindow == nullptr)
                paintedWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr,
                                                nullptr, nullptr, nullptr);
            return BeginPaint(paintedWindow, &paint);
        case RowCreateSolidBrush:
            return CreateSolidBrush(WatchedColour);
        case RowCreateHatchBrush:
            return CreateHatchBrush(HS_CROSS, WatchedColour);
        case RowCreatePatternBrush:
            // The brush does not own this bitmap, so the row holds two GDI objects and GiveBack
            // must delete both.
            patternBitmap = CreateBitmap(WatchedBitmapWidth, WatchedBitmapHeight, 1, 1, nullptr);
            return CreatePatternBrush(patternBitmap);
        case RowCreateBrushIndirect:
            return CreateBrushIndirect(&brush);
        case RowCreatePen:
            return CreatePen(PS_SOLID, WatchedPenWidth, WatchedColour);
        case RowCreatePenIndirect: {
            const LOGPEN pen{PS_SOLID, {WatchedPenWidth, 0}, WatchedColour};
            return CreatePenIndirect(&pen);
        }
        case RowExtCreatePen:
            // A geometric pen takes its colour from the LOGBRUSH, so WatchedColour arrives through
            // `brush`.
            return ExtCreatePen(PS_GEOMETRIC | PS_SOLID, WatchedPenWidth, &brush, 0, nullptr);
        case RowCreateFontA:
            return CreateFontA(WatchedFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
        case RowCreateFontW:
            return CreateFontW(WatchedFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
        case RowCreateFontIndirectA: {
            const LOGFONTA font = FontA();
            return CreateFontIndirectA(&font);
        }
        case RowCreateFontIndirectW: {
            const LOGFONTW font = FontW();
            return CreateFontIndirectW(&font);
        }
        case RowCreateBitmap:
            return CreateBitmap(WatchedBitmapWidth, WatchedBitmapHeight, 1, 32, nullptr);
        case RowCreateCompatibleBitmap:
            return CreateCompatibleBitmap(dc, WatchedBitmapWidth, WatchedBitmapHeight);
        case RowCreateDIBSection: {
            const BITMAPINFO info = Info();
            void* bits = nullptr;
            // The pixel memory belongs to the bitmap and goes with DeleteObject, so the pointer in
            // `bits` can be dropped.
            return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        }
        case RowCreateDIBitmap: {
            const BITMAPINFO info = Info();
            // Without CBM_INIT no pixels are read, which is why both data arguments may be null.
            return CreateDIBitmap(dc, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
        }
        case RowCreateRectRgn:
            return CreateRectRgn(region.left, region.top, region.right, region.bottom);
        case RowCreateRectRgnIndirect:
            return CreateRectRgnIndirect(&region);
        case RowCreateEllipticRgn:
            return CreateEllipticRgn(region.left, region.top, region.right, region.bottom);
        case RowCreateRoundRectRgn:
            // This call leaves out the last column and row it is given, hence one more on each;
            // the test allows nothing beyond WatchedRegion.
            return CreateRoundRectRgn(region.left, region.top, region.right + 1, region.bottom + 1,
                                      2, 2);
        case RowCreatePolygonRgn: {
            const POINT corners[4] = {{region.left, region.top},
                                      {region.right, region.top},
                                      {region.right, region.bottom},
                                      {region.left, region.bottom}};
            return CreatePolygonRgn(corners, 4, ALTERNATE);
        }
        case RowCreatePalette: {
            // LOGPALETTE has room for one entry, so the count must stay 1 unless the memory is
            // enlarged.
            LOGPALETTE palette{0x300, 1, {{10, 20, 30, 0}}};
            return CreatePalette(&palette);
        }
        case RowCreateCompatibleDC:
            return CreateCompatibleDC(dc);
        case RowCreateDCA:
            return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        case RowCreateDCW:
            return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
        default:
            return nullptr;
    }
}

// The answer of the release, as a number: nonzero for success, whatever the call's own convention.
extern "C" __declspec(dllexport) int GiveBack(int row, void* resource) {
    // The default deletes a GDI object. A new row with another kind of release needs its own case,
    // or it would end up in DeleteObject.
    switch (row) {
        case RowHeapAlloc:
        case RowHeapReAlloc:
            return HeapFree(GetProcessHeap(), 0, resource);
        case RowLocalAlloc:
            // LocalFree, like GlobalFree, returns null on success, so the answer is turned round.
            return LocalFree(resource) == nullptr;
        case RowGlobalAlloc:
            return GlobalFree(resource) == nullptr;
        case RowMalloc:
        case RowCalloc:
            std::free(resource);
            // free reports nothing, so success is assumed.
            return 1;
        case RowRealloc:
            // In Microsoft's C runtime a size of 0 frees the block and returns null. This is the
            // second realloc call in the expected "realloc 2".
            return std::realloc(resource, 0) == nullptr;
        case RowGetDC:
        case RowGetDCEx:
        case RowGetWindowDC:
            return ReleaseDC(nullptr, static_cast<HDC>(resource));
        case RowBeginPaint:
            // EndPaint takes the saved paint and not the handle, so the handle is first compared
            // with the context of that paint.
            return paint.hdc == resource && EndPaint(paintedWindow, &paint);
        case RowCreatePatternBrush: {
            const BOOL brush = DeleteObject(resource);
            // Success needs both deletions, which make the "DeleteObject 2" the test expects.
            return brush && DeleteObject(patternBitmap);
        }
        case RowCreateCompatibleDC:
        case RowCreateDCA:
        case RowCreateDCW:
            // Created contexts are deleted, whereas those got from a window are released above.
            return DeleteDC(static_cast<HDC>(resource));
        default:
            return DeleteObject(resource);
    }
}
