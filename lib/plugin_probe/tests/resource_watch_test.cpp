// ResourceWatch against watched_calls.dll, which makes each watched call of its own: every
// replacement passes its arguments through (what comes back was made as asked), counts what the
// call took and gave back under the right kind, and can refuse allocations; and the watch puts
// the module's imports back when it goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <malloc.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/program_folder.h"
#include "plugin_probe/resource_watch.h"
#include "testing/test_helpers.h"
#include "watched_calls.h"

namespace plugin_probe {
namespace {

using TakeProc = void* (*)(int row, HDC dc);
using GiveBackProc = int (*)(int row, void* resource);

// Loads watched_calls.dll for each test and looks up its two exports, Take and GiveBack, through
// which the tests make the DLL call its own imports. A test builds its ResourceWatch on module_ as
// a local, so the watch is gone, and the import table restored, before TearDown unloads the DLL.
// Keep that order: a watch must not outlive the module it patched.
class WatchedCalls : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(win32::PathBeside("watched_calls.dll").c_str());
        ASSERT_NE(module_, nullptr) << "watched_calls.dll not loaded, error " << GetLastError();
        // The undecorated names resolve because the DLL exports both functions as extern "C". The
        // signatures in TakeProc and GiveBackProc must match the definitions there by hand, since
        // the casts hide a mismatch.
        take_ =
            reinterpret_cast<TakeProc>(reinterpret_cast<void*>(GetProcAddress(module_, "Take")));
        giveBack_ = reinterpret_cast<GiveBackProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "GiveBack")));
        // A fatal failure here skips the test body, but TearDown still runs, which is why it tests
        // each handle before releasing it.
        ASSERT_TRUE(take_ && giveBack_);
        // Taken by the test program itself and before a watch exists, so this device context shows
        // up in no tally. It is only an argument for the rows that need a reference DC.
        screen_ = GetDC(nullptr);
    }
    void TearDown() override {
        if (screen_) ReleaseDC(nullptr, screen_);
        if (module_) FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    TakeProc take_ = nullptr;
    GiveBackProc giveBack_ = nullptr;
    HDC screen_ = nullptr;
};

// "HeapAlloc 1, HeapFree 1": the watched imports of `kind` that were called, with their calls.
std::string CallsText(const ResourceWatch& watch, ResourceKind kind) {
    // The text follows the order of watch.Calls, not the order in which the calls were made: the
    // CreatePatternBrush case expects that name before CreateBitmap, although the DLL creates the
    // bitmap first.
    std::string text;
    // Calls also lists imports that were patched but not called, so zero counts are skipped to
    // keep the expected texts short.
    for (const ImportCalls& calls : watch.Calls(kind))
        if (calls.calls != 0)
            text += (text.empty() ? "" : ", ") + calls.function + " " + std::to_string(calls.calls);
    return text;
}

// GetObjectType answers 0 for a handle that is not a GDI object, so a bad handle fails for each
// type constant used here.
bool HasObjectType(void* object, DWORD type) {
    return GetObjectType(static_cast<HGDIOBJ>(object)) == type;
}

// If GetObjectA fails, the result stays zeroed, and zero is also BS_SOLID. The style alone
// therefore proves nothing for a solid brush, and that case compares the colour as well.
LOGBRUSH BrushOf(void* brush) {
    LOGBRUSH logical{};
    GetObjectA(static_cast<HGDIOBJ>(brush), sizeof logical, &logical);
    return logical;
}

// Reads the ANSI description for the wide fonts too, since GDI converts the face name. One check
// thus serves all four font functions.
bool IsOurFont(void* font) {
    LOGFONTA logical{};
    return GetObjectA(static_cast<HGDIOBJ>(font), sizeof logical, &logical) != 0 &&
           logical.lfHeight == WatchedFontHeight && logical.lfWeight == FW_BOLD &&
           std::strcmp(logical.lfFaceName, "Arial") == 0;
}

// Checks the size only, so it also fits bitmaps whose depth comes from the reference DC. A DIB
// section passes as well, because GDI fills in the leading BITMAP part for it.
bool IsOurBitmap(void* bitmap) {
    BITMAP logical{};
    return GetObjectA(static_cast<HGDIOBJ>(bitmap), sizeof logical, &logical) != 0 &&
           logical.bmWidth == WatchedBitmapWidth && logical.bmHeight == WatchedBitmapHeight;
}

// With `exactly`, the bounding box must equal WatchedRegion; without it, the box must be non-empty
// and lie inside. The loose form is for the ellipse and the rounded rectangle, whose rasterised
// edges may fall short of the rectangle asked for.
bool HasBox(void* region, bool exactly) {
    RECT box{};
    // ERROR means the handle is no region. An empty region gets past this line with an all-zero
    // box, and the loose check then rejects it because left is not below right.
    if (GetRgnBox(static_cast<HRGN>(region), &box) == ERROR) return false;
    if (exactly)
        return box.left == WatchedRegion[0] && box.top == WatchedRegion[1] &&
               box.right == WatchedRegion[2] && box.bottom == WatchedRegion[3];
    return box.left >= WatchedRegion[0] && box.top >= WatchedRegion[1] &&
           box.right <= WatchedRegion[2] && box.bottom <= WatchedRegion[3] &&
           box.left < box.right && box.top < box.bottom;
}

// Tells calloc's promise apart from a plain allocation of the same size. A size of 0 counts as
// zeroed.
bool IsZeroed(const void* block, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// One row of the DLL with the bookkeeping expected from it. `row` goes to both Take and GiveBack,
// and `calls` is compared as text, so it must list the imports in the order the watch reports
// them.
struct WatchedCallCase {
    const char* name;
    WatchedCallRow row;
    ResourceKind kind;
    size_t taken;       // by Take; GiveBack gives back as many
    long held;          // after Take
    const char* calls;  // the calls of the kind's imports after both, as CallsText writes them
    // Runs between Take and GiveBack, while the resource is still alive. It must only read: the
    // resource is released afterwards by the DLL.
    std::function<bool(void*)> madeAsAsked;  // the arguments reached the system
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of the
// bytes of the struct.
void PrintTo(const WatchedCallCase& c, std::ostream* out) { *out << c.name; }

// Expectations from watched_calls.cpp: which import each row calls, and with what.
// clang-format off
const WatchedCallCase watchedCallCases[] = {
    {"HeapAlloc", RowHeapAlloc, ResourceKind::HeapBlock, 1, 1, "HeapAlloc 1, HeapFree 1",
     [](void* block) { return HeapSize(GetProcessHeap(), 0, block) == WatchedBlockSize; }},
    // A reallocation gives the small block back for the new one.
    {"HeapReAlloc", RowHeapReAlloc, ResourceKind::HeapBlock, 2, 1, "HeapAlloc 1, HeapReAlloc 1, HeapFree 1",
     [](void* block) { return HeapSize(GetProcessHeap(), 0, block) == WatchedBlockSize; }},
    {"LocalAlloc", RowLocalAlloc, ResourceKind::HeapBlock, 1, 1, "LocalAlloc 1, LocalFree 1",
     [](void* block) { return LocalSize(block) == WatchedBlockSize; }},
    {"GlobalAlloc", RowGlobalAlloc, ResourceKind::HeapBlock, 1, 1, "GlobalAlloc 1, GlobalFree 1",
     [](void* block) { return GlobalSize(block) == WatchedBlockSize; }},
    {"malloc", RowMalloc, ResourceKind::HeapBlock, 1, 1, "malloc 1, free 1",
     [](void* block) { return _msize(block) == WatchedBlockSize; }},
    {"calloc", RowCalloc, ResourceKind::HeapBlock, 1, 1, "calloc 1, free 1",
     [](void* block) { return _msize(block) == WatchedBlockSize && IsZeroed(block, WatchedBlockSize); }},
    {"realloc", RowRealloc, ResourceKind::HeapBlock, 1, 1, "realloc 2",
     [](void* block) { return _msize(block) == WatchedBlockSize; }},
    {"GetDC", RowGetDC, ResourceKind::WindowDc, 1, 1, "GetDC 1, ReleaseDC 1", [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
    {"GetDCEx", RowGetDCEx, ResourceKind::WindowDc, 1, 1, "GetDCEx 1, ReleaseDC 1",
     [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
    {"GetWindowDC", RowGetWindowDC, ResourceKind::WindowDc, 1, 1, "GetWindowDC 1, ReleaseDC 1",
     [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
    {"BeginPaint", RowBeginPaint, ResourceKind::WindowDc, 1, 1, "BeginPaint 1, EndPaint 1",
     [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
    {"CreateSolidBrush", RowCreateSolidBrush, ResourceKind::GdiObject, 1, 1, "CreateSolidBrush 1, DeleteObject 1",
     [](void* brush) { return BrushOf(brush).lbStyle == BS_SOLID && BrushOf(brush).lbColor == WatchedColour; }},
    {"CreateHatchBrush", RowCreateHatchBrush, ResourceKind::GdiObject, 1, 1, "CreateHatchBrush 1, DeleteObject 1",
     [](void* brush) {
         const LOGBRUSH logical = BrushOf(brush);
         // For a hatched brush lbHatch holds the hatch style itself, so style, pattern and colour
         // together cover both arguments of the call.
         return logical.lbStyle == BS_HATCHED && logical.lbHatch == HS_CROSS && logical.lbColor == WatchedColour;
     }},
    {"CreatePatternBrush", RowCreatePatternBrush, ResourceKind::GdiObject, 2, 2,
     "CreatePatternBrush 1, CreateBitmap 1, DeleteObject 2", [](void* brush) { return BrushOf(brush).lbStyle == BS_PATTERN; }},
    {"CreateBrushIndirect", RowCreateBrushIndirect, ResourceKind::GdiObject, 1, 1, "CreateBrushIndirect 1, DeleteObject 1",
     [](void* brush) { return BrushOf(brush).lbColor == WatchedColour; }},
    {"CreatePen", RowCreatePen, ResourceKind::GdiObject, 1, 1, "CreatePen 1, DeleteObject 1",
     [](void* pen) {
         LOGPEN logical{};
         // lopnWidth is a POINT of which only x carries the width; y is not looked at.
         return GetObjectA(static_cast<HGDIOBJ>(pen), sizeof logical, &logical) != 0 &&
                logical.lopnWidth.x == WatchedPenWidth && logical.lopnColor == WatchedColour;
     }},
    {"CreatePenIndirect", RowCreatePenIndirect, ResourceKind::GdiObject, 1, 1, "CreatePenIndirect 1, DeleteObject 1",
     [](void* pen) {
         LOGPEN logical{};
         return GetObjectA(static_cast<HGDIOBJ>(pen), sizeof logical, &logical) != 0 &&
                logical.lopnWidth.x == WatchedPenWidth && logical.lopnColor == WatchedColour;
     }},
    {"ExtCreatePen", RowExtCreatePen, ResourceKind::GdiObject, 1, 1, "ExtCreatePen 1, DeleteObject 1",
     [](void* pen) {
         // A pen from ExtCreatePen is described by EXTLOGPEN rather than LOGPEN, with the width as
         // a plain number.
         EXTLOGPEN logical{};
         return GetObjectA(static_cast<HGDIOBJ>(pen), sizeof logical, &logical) != 0 &&
                logical.elpWidth == WatchedPenWidth && logical.elpColor == WatchedColour;
     }},
    {"CreateFontA", RowCreateFontA, ResourceKind::GdiObject, 1, 1, "CreateFontA 1, DeleteObject 1", IsOurFont},
    {"CreateFontW", RowCreateFontW, ResourceKind::GdiObject, 1, 1, "CreateFontW 1, DeleteObject 1", IsOurFont},
    {"CreateFontIndirectA", RowCreateFontIndirectA, ResourceKind::GdiObject, 1, 1, "CreateFontIndirectA 1, DeleteObject 1",
     IsOurFont},
    {"CreateFontIndirectW", RowCreateFontIndirectW, ResourceKind::GdiObject, 1, 1, "CreateFontIndirectW 1, DeleteObject 1",
     IsOurFont},
    {"CreateBitmap", RowCreateBitmap, ResourceKind::GdiObject, 1, 1, "CreateBitmap 1, DeleteObject 1", IsOurBitmap},
    {"CreateCompatibleBitmap", RowCreateCompatibleBitmap, ResourceKind::GdiObject, 1, 1,
     "CreateCompatibleBitmap 1, DeleteObject 1", IsOurBitmap},
    {"CreateDIBSection", RowCreateDIBSection, ResourceKind::GdiObject, 1, 1, "CreateDIBSection 1, DeleteObject 1",
     [](void* bitmap) {
         DIBSECTION section{};
         // GetObjectA fills a whole DIBSECTION only for a bitmap made by CreateDIBSection; for
         // other bitmaps it returns the smaller size of BITMAP. Comparing the returned size thus
         // proves which function made it.
         return IsOurBitmap(bitmap) &&
                GetObjectA(static_cast<HGDIOBJ>(bitmap), sizeof section, &section) == sizeof section &&
                section.dsBmih.biBitCount == 32;
     }},
    {"CreateDIBitmap", RowCreateDIBitmap, ResourceKind::GdiObject, 1, 1, "CreateDIBitmap 1, DeleteObject 1", IsOurBitmap},
    {"CreateRectRgn", RowCreateRectRgn, ResourceKind::GdiObject, 1, 1, "CreateRectRgn 1, DeleteObject 1",
     [](void* region) { return HasBox(region, true); }},
    {"CreateRectRgnIndirect", RowCreateRectRgnIndirect, ResourceKind::GdiObject, 1, 1,
     "CreateRectRgnIndirect 1, DeleteObject 1", [](void* region) { return HasBox(region, true); }},
    {"CreateEllipticRgn", RowCreateEllipticRgn, ResourceKind::GdiObject, 1, 1, "CreateEllipticRgn 1, DeleteObject 1",
     [](void* region) { return HasBox(region, false); }},
    {"CreateRoundRectRgn", RowCreateRoundRectRgn, ResourceKind::GdiObject, 1, 1, "CreateRoundRectRgn 1, DeleteObject 1",
     [](void* region) { return HasBox(region, false); }},
    {"CreatePolygonRgn", RowCreatePolygonRgn, ResourceKind::GdiObject, 1, 1, "CreatePolygonRgn 1, DeleteObject 1",
     [](void* region) { return HasBox(region, true); }},
    {"CreatePalette", RowCreatePalette, ResourceKind::GdiObject, 1, 1, "CreatePalette 1, DeleteObject 1",
     [](void* palette) {
         PALETTEENTRY entry{};
         // 10, 20 and 30 are the colour written into the one-entry palette in Take; change both
         // places together.
         return GetPaletteEntries(static_cast<HPALETTE>(palette), 0, 1, &entry) == 1 && entry.peRed == 10 &&
                entry.peGreen == 20 && entry.peBlue == 30;
     }},
    {"CreateCompatibleDC", RowCreateCompatibleDC, ResourceKind::GdiObject, 1, 1, "CreateCompatibleDC 1, DeleteDC 1",
     [](void* dc) { return HasObjectType(dc, OBJ_MEMDC); }},
    {"CreateDCA", RowCreateDCA, ResourceKind::GdiObject, 1, 1, "CreateDCA 1, DeleteDC 1",
     [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
    {"CreateDCW", RowCreateDCW, ResourceKind::GdiObject, 1, 1, "CreateDCW 1, DeleteDC 1",
     [](void* dc) { return HasObjectType(dc, OBJ_DC); }},
};
// clang-format on
static_assert(std::size(watchedCallCases) == WatchedCallRows,
              "a case for every row of watched_calls.dll");

// Joins the loaded DLL of the fixture with one table entry per test, so each row runs against a
// freshly built watch.
class EachWatchedCall : public WatchedCalls, public testing::WithParamInterface<WatchedCallCase> {};

// Takes a resource, checks it and the counts, gives it back and checks again. For HeapReAlloc: the
// 8-byte block counts as taken 1, the reallocation gives it back and takes another, so taken is 2
// and outstanding 1; the final HeapFree brings givenBack to 2, equal to taken.
TEST_P(EachWatchedCall, PassesItsArgumentsAndCountsUnderItsKind) {
    const WatchedCallCase& c = GetParam();
    // Must come before take_: calls made earlier would reach the system functions directly and go
    // uncounted.
    ResourceWatch watch(module_);
    void* resource = take_(c.row, screen_);
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(c.madeAsAsked(resource));
    // Held by reference because givenBack and refused are read through it after GiveBack; a copy
    // made here would still show the earlier state.
    const ResourceTally& tally = watch.Tally(c.kind);
    EXPECT_EQ(tally.taken, c.taken);
    EXPECT_EQ(tally.Outstanding(), c.held);
    // What it holds, one by one; for memory, the bytes it asked for.
    EXPECT_EQ(watch.Held(c.kind), static_cast<size_t>(c.held));
    if (c.kind == ResourceKind::HeapBlock) {
        // Only live blocks count. In the HeapReAlloc case the 8 bytes of the first block are no
        // longer in the sum.
        EXPECT_EQ(watch.HeldBytes(), WatchedBlockSize);
    }
    EXPECT_NE(giveBack_(c.row, resource), 0);
    EXPECT_EQ(watch.Held(c.kind), 0u);
    EXPECT_EQ(watch.HeldBytes(), 0u);
    EXPECT_EQ(tally.givenBack, c.taken);
    EXPECT_EQ(tally.refused, 0u);
    // Compares the whole text, so an extra call of the same kind fails as well as a missing one.
    EXPECT_EQ(CallsText(watch, c.kind), c.calls);
    // The row must leave the other two kinds untouched; one sum covers both what was taken and
    // what was given back.
    for (const ResourceKind other :
         {ResourceKind::HeapBlock, ResourceKind::WindowDc, ResourceKind::GdiObject}) {
        if (other != c.kind) {
            EXPECT_EQ(watch.Tally(other).taken + watch.Tally(other).givenBack, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WatchedCalls, EachWatchedCall, testing::ValuesIn(watchedCallCases),
                         test_helpers::CaseName);

TEST_F(WatchedCalls, RefusesEveryAllocationWhenAsked) {
    ResourceWatch watch(module_);
    // Stays in force for the rest of the test, including the brush at the end, which shows that
    // the switch reaches memory only.
    watch.failAllocations = true;
    for (const WatchedCallRow row : {RowHeapAlloc, RowHeapReAlloc, RowLocalAlloc, RowGlobalAlloc,
                                     RowMalloc, RowCalloc, RowRealloc}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(take_(row, screen_), nullptr);
    }
    // Seven rows make seven refusals, not eight: RowHeapReAlloc stops when its first HeapAlloc
    // returns null and never gets to HeapReAlloc. A refused call is not counted as taken.
    EXPECT_EQ(watch.Tally(ResourceKind::HeapBlock).refused, 7u);
    EXPECT_EQ(watch.Tally(ResourceKind::HeapBlock).taken, 0u);
    // Only memory fails: the other kinds go on as before.
    void* brush = take_(RowCreateSolidBrush, screen_);
    EXPECT_NE(brush, nullptr);
    giveBack_(RowCreateSolidBrush, brush);
}

// One running number spans the different allocators. After RefuseAllocationNumber(2), malloc is
// number 1 and succeeds, HeapAlloc is 2 and is refused, free has no number, and the next HeapAlloc
// is 3 and succeeds.
TEST_F(WatchedCalls, RefusesTheAllocationOfTheNumberAskedAndNoOther) {
    ResourceWatch watch(module_);
    watch.RefuseAllocationNumber(2);
    void* const first = take_(RowMalloc, screen_);
    void* const second = take_(RowHeapAlloc, screen_);
    // Giving back is no allocation, and counts for nothing.
    giveBack_(RowMalloc, first);
    void* const third = take_(RowHeapAlloc, screen_);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(watch.Tally(ResourceKind::HeapBlock).refused, 1u);
    EXPECT_EQ(watch.Tally(ResourceKind::HeapBlock).taken, 2u);
    giveBack_(RowHeapAlloc, third);
    // Counted afresh from each call; 0 refuses none.
    watch.RefuseAllocationNumber(1);
    // The count restarted with the call above, so this calloc is number 1 although three
    // allocations came before it.
    EXPECT_EQ(take_(RowCalloc, screen_), nullptr);
    watch.RefuseAllocationNumber(0);
    void* const later = take_(RowCalloc, screen_);
    EXPECT_NE(later, nullptr);
    giveBack_(RowCalloc, later);
    // The tally is not reset with the numbering: one refusal from the first round and one from the
    // second.
    EXPECT_EQ(watch.Tally(ResourceKind::HeapBlock).refused, 2u);
}

// What another thread of the module does through the same table: its device contexts are kept
// apart from the host's thread's, its other resources counted with the rest.
TEST_F(WatchedCalls, KeepsAnotherThreadsDeviceContextsApart) {
    ResourceWatch watch(module_);
    DWORD other = 0;
    bool took = false;
    // The worker only records results. An ASSERT in the lambda would leave the lambda and not the
    // test, so the checks come after the join.
    std::thread worker([&] {
        other = GetCurrentThreadId();
        void* const dc = take_(RowGetDC, screen_);
        void* const brush = take_(RowCreateSolidBrush, screen_);
        took = dc && brush;
        // Windows wants a device context from GetDC released by the thread that got it, so the
        // worker does this itself.
        giveBack_(RowGetDC, dc);
        giveBack_(RowCreateSolidBrush, brush);
    });
    // The captured variables and the watch are read only after this, when the worker can no longer
    // change them.
    worker.join();
    ASSERT_TRUE(took);
    EXPECT_EQ(
        watch.Tally(ResourceKind::WindowDc).taken + watch.Tally(ResourceKind::WindowDc).givenBack,
        0u);
    EXPECT_EQ(watch.Tally(ResourceKind::GdiObject).taken, 1u);
    EXPECT_EQ(watch.Tally(ResourceKind::GdiObject).givenBack, 1u);
    EXPECT_TRUE(watch.DcRequests().empty());
    const auto elsewhere = watch.DcRequestsOfOtherThreads();
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_STREQ(elsewhere[0].function, "GetDC");
    EXPECT_EQ(elsewhere[0].window, nullptr);
    // Requests of other threads carry the thread's id, while the host's own carry 0, as checked
    // below.
    EXPECT_EQ(elsewhere[0].thread, other);
    // The host's own requests stay where they were.
    void* const dc = take_(RowGetDC, screen_);
    giveBack_(RowGetDC, dc);
    ASSERT_EQ(watch.DcRequests().size(), 1u);
    EXPECT_EQ(watch.DcRequests()[0].thread, 0u);
    EXPECT_EQ(watch.Tally(ResourceKind::WindowDc).taken, 1u);
    // Clears the list of the other threads too; the host's own list is checked in
    // NotesTheWindowsWhoseDeviceContextsItAsksFor.
    watch.ForgetDcRequests();
    EXPECT_TRUE(watch.DcRequestsOfOtherThreads().empty());
}

// Sequence marks a point in time, and GiveBack releases what was taken after it and is still held,
// one kind at a time, returning how many it released. Of the two brushes here only `left` comes
// after the mark, so the answer is 1.
TEST_F(WatchedCalls, GivesBackWhatTheModuleStillHoldsFromAHoldingOn) {
    ResourceWatch watch(module_);
    void* const kept = take_(RowCreateSolidBrush, screen_);
    const auto since = watch.Sequence();
    void* const left = take_(RowCreateSolidBrush, screen_);
    void* const dc = take_(RowGetDC, screen_);
    ASSERT_TRUE(kept && left && dc);
    EXPECT_EQ(watch.GiveBack(ResourceKind::GdiObject, since), 1u);
    EXPECT_EQ(watch.GiveBack(ResourceKind::WindowDc, since), 1u);
    // The system itself is asked, because a watch that merely dropped its record would still give
    // the right counts.
    EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(left)), 0u) << "the later brush is deleted";
    EXPECT_TRUE(HasObjectType(kept, OBJ_BRUSH)) << "the earlier one is left alone";
    EXPECT_EQ(watch.Held(ResourceKind::GdiObject), 1u);
    EXPECT_EQ(watch.Held(ResourceKind::WindowDc), 0u);
    // Memory is never given back: the module may still use it.
    void* const block = take_(RowHeapAlloc, screen_);
    // From 0 on, each holding is in range, so the answer 0 comes from the kind and not from the
    // mark.
    EXPECT_EQ(watch.GiveBack(ResourceKind::HeapBlock, 0), 0u);
    EXPECT_EQ(watch.Held(ResourceKind::HeapBlock), 1u);
    // The block and the earlier brush are still the module's, so the test returns them through
    // GiveBack.
    giveBack_(RowHeapAlloc, block);
    giveBack_(RowCreateSolidBrush, kept);
}

TEST_F(WatchedCalls, NotesTheWindowsWhoseDeviceContextsItAsksFor) {
    ResourceWatch watch(module_);
    // RowGetDC comes twice, and its first context is already released when the second is asked
    // for; the list must still hold one entry for it.
    for (const WatchedCallRow row : {RowGetDC, RowGetDC, RowGetWindowDC, RowCreateDCA}) {
        void* const dc = take_(row, screen_);
        ASSERT_NE(dc, nullptr) << row;
        giveBack_(row, dc);
    }
    // Each function and window once: all of them the screen's here.
    std::vector<std::string> asked;
    for (const auto& request : watch.DcRequests()) {
        asked.push_back(request.function);
        EXPECT_EQ(request.window, nullptr) << request.function;
    }
    // The order is that of the first request. CreateDCA belongs here although its context is
    // tallied as a GdiObject and not as a WindowDc.
    EXPECT_EQ(asked, (std::vector<std::string>{"GetDC", "GetWindowDC", "CreateDCA"}));
    watch.ForgetDcRequests();
    EXPECT_TRUE(watch.DcRequests().empty());
}

// The calls below go through the test program's own import table. The watch patches only that of
// module_, so none of them may be counted.
TEST_F(WatchedCalls, SeesOnlyTheModulesOwnCalls) {
    ResourceWatch watch(module_);
    void* block = HeapAlloc(GetProcessHeap(), 0, 16);
    HeapFree(GetProcessHeap(), 0, block);
    DeleteObject(CreateSolidBrush(0));
    ReleaseDC(nullptr, GetDC(nullptr));
    for (const ResourceKind kind :
         {ResourceKind::HeapBlock, ResourceKind::WindowDc, ResourceKind::GdiObject})
        EXPECT_EQ(watch.Tally(kind).taken + watch.Tally(kind).givenBack, 0u);
}

TEST_F(WatchedCalls, PutsTheImportsBackWhenItGoes) {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    void* const system = reinterpret_cast<void*>(GetProcAddress(kernel, "HeapAlloc"));
    { ResourceWatch watch(module_); }
    // What the module's table holds now, seen by patching it with itself.
    void* const entry = PatchImport(module_, "kernel32.dll", "HeapAlloc", system);
    // Had the watch left its replacement behind, the entry would differ from the address the
    // system gives for HeapAlloc.
    EXPECT_EQ(entry, system);
    // A second watch on the same module must work like the first, which shows that removal leaves
    // the table fit for patching again.
    ResourceWatch again(module_);
    giveBack_(RowHeapAlloc, take_(RowHeapAlloc, screen_));
    EXPECT_EQ(again.Tally(ResourceKind::HeapBlock).taken, 1u);
}

TEST_F(WatchedCalls, WatchesEveryImportOfTheTableThatTheModuleHas) {
    const ResourceWatch watch(module_);
    // watched_calls.dll calls every watched function: 7 of the kernel's heap, 4 of the C runtime,
    // 6 for the device contexts of windows, 26 for GDI objects.
    EXPECT_EQ(watch.Calls(ResourceKind::HeapBlock).size(), 11u);
    // Four functions that take a context, and ReleaseDC and EndPaint, which give it back.
    EXPECT_EQ(watch.Calls(ResourceKind::WindowDc).size(), 6u);
    // 24 functions that create something, and DeleteObject and DeleteDC. Nothing has been called
    // yet: the lists hold each import found in the module, so a newly watched function changes
    // these numbers.
    EXPECT_EQ(watch.Calls(ResourceKind::GdiObject).size(), 26u);
}

// Uses tintvis.dll in place of the fixture's DLL, to show that a module importing few watched
// functions gets only those patched.
TEST(ResourceWatch, WatchesOnlyWhatTintvisImports) {
    const HMODULE tintvis = LoadLibraryA(win32::PathBeside("tintvis.dll").c_str());
    ASSERT_NE(tintvis, nullptr);
    {
        // The inner block ends the watch before FreeLibrary; restoring the imports afterwards
        // would write into an unloaded module.
        const ResourceWatch watch(tintvis);
        std::vector<std::string> names;
        for (const ImportCalls& calls : watch.Calls()) names.push_back(calls.function);
        // Calls without a kind lists all kinds together, here heap, then window contexts, then GDI
        // objects. The comparison depends on that order.
        EXPECT_EQ(names, (std::vector<std::string>{"HeapAlloc", "HeapFree", "GetDC", "ReleaseDC",
                                                   "CreateSolidBrush", "DeleteObject"}));
    }
    FreeLibrary(tintvis);
}

}  // namespace
}  // namespace plugin_probe
