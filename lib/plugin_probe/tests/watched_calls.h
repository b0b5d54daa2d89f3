// The rows of watched_calls.dll, a DLL for ResourceWatch's tests: Take(row, dc) makes its own call
// of the row's watched import (with arguments the test knows) and returns what it gave;
// GiveBack(row, resource) gives that back through the row's own release. `dc` is a device
// context of the test's, for the calls that need one.
#pragma once

enum WatchedCallRow {
    RowHeapAlloc,
    RowHeapReAlloc,  // HeapAlloc of 8 bytes, then HeapReAlloc to 40
    RowLocalAlloc,
    RowGlobalAlloc,
    RowMalloc,
    RowCalloc,
    RowRealloc,  // realloc(null, 40); given back with realloc(block, 0)
    RowGetDC,
    RowGetDCEx,
    RowGetWindowDC,
    RowBeginPaint,  // of a window of its own, made on first use; given back with EndPaint
    RowCreateSolidBrush,
    RowCreateHatchBrush,
    RowCreatePatternBrush,  // CreateBitmap, then CreatePatternBrush; both deleted
    RowCreateBrushIndirect,
    RowCreatePen,
    RowCreatePenIndirect,
    RowExtCreatePen,
    RowCreateFontA,
    RowCreateFontW,
    RowCreateFontIndirectA,
    RowCreateFontIndirectW,
    RowCreateBitmap,
    RowCreateCompatibleBitmap,
    RowCreateDIBSection,
    RowCreateDIBitmap,
    RowCreateRectRgn,
    RowCreateRectRgnIndirect,
    RowCreateEllipticRgn,
    RowCreateRoundRectRgn,
    RowCreatePolygonRgn,
    RowCreatePalette,
    RowCreateCompatibleDC,
    RowCreateDCA,
    RowCreateDCW,
    WatchedCallRows
};

// What the rows pass, for the test to find in what comes back.
constexpr unsigned WatchedBlockSize = 40;
constexpr unsigned long WatchedColour = 0x001E140A;  // red 10, green 20, blue 30
constexpr int WatchedPenWidth = 3;
constexpr int WatchedFontHeight = -17;
constexpr int WatchedBitmapWidth = 7;
constexpr int WatchedBitmapHeight = 5;
constexpr long WatchedRegion[4] = {1, 2, 7, 9};  // left, top, right, bottom
