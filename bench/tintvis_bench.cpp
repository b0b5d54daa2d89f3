// Figures of the real tintvis.dll, loaded and driven as the host does:
//   1. one "vrnd" without a target window against the plain bound of the same work and against
//      the floor of the bytes it moves;
//   2. "vrnd" painting into a real window against the bare five drawing calls on that window;
//   3. a million "vrnd" and "null" messages over eight instances: heap, GDI, memory, handles.
// It prints the figures and their goals; it never fails on a speed target.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "copy_floor.h"
#include "plain_bound.h"
#include "process_figures.h"
#include "testing/plugin/tintvis_test_support.h"

namespace {

using namespace tintvis_test;

// Batches in each round of the first measurement: with three rounds, the best of 27.
constexpr int Repeats = 9;

volatile uint8_t sink;  // where the bound's results go, so that its work must be done

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// Handles what is queued for this thread and returns at once when nothing is left, since
// PeekMessageA does not wait. It is called between batches, so that window messages neither pile
// up nor fall into the timed loops.
void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// A record whose peaks move: channel 0 rises with `seed`, channel 1 falls.
void FillRecord(RenderData& record, unsigned seed) {
    // Clears the whole record first, so that the bytes outside the samples are the same in each
    // run.
    std::memset(&record, 0, sizeof record);
    for (int i = 0; i < RenderSamples; ++i) {
        // Both channels stay within 65 to 191, so no sample is 0. With seed 5, sample 0 is 128 + 5
        // - 63 = 70 in channel 0 and 128 - 15 + 63 = 176 in channel 1.
        record.wave[0][i] =
            static_cast<uint8_t>(128 + ((i * 37 + static_cast<int>(seed)) % 127) - 63);
        record.wave[1][i] =
            static_cast<uint8_t>(128 - ((i * 53 + 3 * static_cast<int>(seed)) % 127) + 63);
    }
}

// The loaded plug-in, filled in by main in the order of the fields, as each is found through the
// one before. The measurements only read it.
struct Plugin {
    HMODULE module = nullptr;
    PluginMainProc main = nullptr;
    VisualHandlerProc handler = nullptr;

    // Makes a new instance through the handler; null when it does not answer ResultOk. Whoever
    // asks for one ends it with CodeClr.
    void* NewInstance() const {
        VisualInitInfo info{};
        return handler(CodeInit, &info, nullptr) == ResultOk ? info.instanceRef : nullptr;
    }
};

// Times three kinds of call on the same record: the plug-in's "vrnd", the plain bound and the copy
// floor. The instance is never sent CodeShow, so it has no window to paint.
void RenderWithoutWindow(const Plugin& plugin) {
    void* instance = plugin.NewInstance();
    RenderData record;
    FillRecord(record, 5);
    RenderInfo render{&record, 0};
    // The bound and the floor take the record as raw bytes: 2050 from here, with the samples
    // starting at byte 1.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    BoundState state{};
    // On the heap, as the plug-in's state is: on the stack beside the record its copy could
    // land 4 KiB after the record, where every load waits on a store it only seems to depend on.
    const auto floorState = std::make_unique<FloorState>();
    // One call takes too little time to be timed alone; over 200,000 calls the cost of reading the
    // clock twice vanishes.
    constexpr uint32_t Calls = 200000;
    double bound = 1e30, floor = 1e30, vrnd = 1e30;
    for (int round = 0; round < 3; ++round) {  // alternated, so that all three see the same machine
        bound = std::min(bound, BestSecondsPerCall(Repeats, Calls, [&](uint32_t n) {
                             for (uint32_t i = 0; i < n; ++i) RunPlainBound(state, bytes);
                         }));
        floor = std::min(floor, BestSecondsPerCall(Repeats, Calls, [&](uint32_t n) {
                             for (uint32_t i = 0; i < n; ++i) RunCopyFloor(*floorState, bytes);
                         }));
        vrnd = std::min(vrnd, BestSecondsPerCall(Repeats, Calls, [&](uint32_t n) {
                            for (uint32_t i = 0; i < n; ++i)
                                plugin.handler(CodeVrnd, &render, instance);
                        }));
    }
    // Takes a byte from each kind of result. The write to a volatile cannot be left out, so the
    // values that it needs cannot be either.
    sink = static_cast<uint8_t>(state.peak[0] + state.peak[1] + state.copy[100] +
                                floorState->wave[100]);
    plugin.handler(CodeClr, nullptr, instance);

    // A ratio of times, so lower is better: 200 ns against a bound of 500 ns gives 0.40, which
    // just meets the goal.
    const double toBound = vrnd / bound;
    std::printf("1. one \"vrnd\" without a target window (best of %d batches of %u, 3 rounds)\n",
                Repeats, static_cast<unsigned>(Calls));
    std::printf("   tintvis \"vrnd\"                        %8.1f ns\n", vrnd * 1e9);
    std::printf("   plain bound: 2050-byte copy + peaks,\n");
    std::printf("        one byte at a time               %8.1f ns\n", bound * 1e9);
    std::printf("   floor: copies of 2050 + 1024 bytes    %8.1f ns\n", floor * 1e9);
    std::printf("   \"vrnd\" / plain bound                 %8.2f   goal: at most 0.40 (%s)\n",
                toBound, Verdict(toBound <= 0.4));
    std::printf("   \"vrnd\" / floor                       %8.2f   (1: the copies alone)\n\n",
                vrnd / floor);
}

// Compares "vrnd" on a shown instance with the same drawing done by hand. Both paint the same area
// of the same window, so that the ratio shows what the plug-in adds to the drawing calls.
void RenderIntoWindow(const Plugin& plugin) {
    TestWindow window(60, 60, 320, 200);
    // The messages from making the window are handled before anything is timed.
    Pump();
    void* instance = plugin.NewInstance();
    WindowInfo target{};
    target.window = window.Handle();
    // HostRect goes top, left, bottom, right, while RECT below goes left, top, right, bottom. Both
    // describe one area 300 wide and 180 high; swapping the numbers to look alike would compare
    // different areas.
    target.rect = HostRect{10, 10, 190, 310};
    plugin.handler(CodeShow, &target, instance);
    RenderData record;
    FillRecord(record, 9);
    RenderInfo render{&record, 0};
    const RECT rect{10, 10, 310, 190};
    const HWND hwnd = window.Handle();
    const COLORREF colour = RGB(64, 64, 128);

    constexpr uint32_t Calls = 4000;
    double bare = 1e30, vrnd = 1e30;
    // The two kinds take turns, so that a slow spell of the machine does not fall on one alone.
    // Five rounds of three batches make the 15 that are printed.
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, BestSecondsPerCall(3, Calls, [&](uint32_t n) {
                            for (uint32_t i = 0; i < n; ++i) {
                                const HDC dc = GetDC(hwnd);
                                // The brush is made and deleted on each pass, because that cost
                                // belongs to the sequence being compared.
                                const HBRUSH brush = CreateSolidBrush(colour);
                                FillRect(dc, &rect, brush);
                                DeleteObject(brush);
                                ReleaseDC(hwnd, dc);
                            }
                        }));
        Pump();
        vrnd = std::min(vrnd, BestSecondsPerCall(3, Calls, [&](uint32_t n) {
                            for (uint32_t i = 0; i < n; ++i)
                                plugin.handler(CodeVrnd, &render, instance);
                        }));
        Pump();
    }
    // The instance leaves its window before it is ended, and both happen while the window still
    // exists.
    plugin.handler(CodeHide, nullptr, instance);
    plugin.handler(CodeClr, nullptr, instance);

    // Above 1 the plug-in is the faster: 10 us for the bare calls and 8 us for "vrnd" give 1.25.
    const double ratio = bare / vrnd;  // rates: 1 / seconds per call
    std::printf(
        "2. \"vrnd\" painting a 300 x 180 rectangle of a real window (best of 15 batches of %u)\n",
        static_cast<unsigned>(Calls));
    std::printf("   tintvis \"vrnd\"                        %8.0f messages/s\n", 1.0 / vrnd);
    std::printf("   bare GetDC, CreateSolidBrush, FillRect,\n");
    std::printf("        DeleteObject, ReleaseDC          %8.0f sequences/s\n", 1.0 / bare);
    std::printf(
        "   ratio                                 %8.2f   goal: at least 0.95 (%s); a host at 60 "
        "frames/s needs 60\n\n",
        ratio, Verdict(ratio >= 0.95));
}

// Sends a long run of messages and compares the process before and after. Setting up, warming up
// and clearing away are kept out of the heap and memory figures, so that these show only what the
// messages themselves leave behind.
void Soak(const Plugin& plugin) {
    constexpr int Instances = 8;
    constexpr uint32_t Messages = 1000000;
    TestWindow window(60, 300, 400, 100);
    Pump();
    void* instances[Instances];
    for (int i = 0; i < Instances; ++i) {
        instances[i] = plugin.NewInstance();
        WindowInfo target{};
        target.window = window.Handle();
        // Side by side in one window, 40 wide with gaps of 8: instance 0 covers columns 10 to 50,
        // instance 7 covers 346 to 386.
        target.rect =
            HostRect{10, static_cast<int16_t>(10 + 48 * i), 90, static_cast<int16_t>(50 + 48 * i)};
        plugin.handler(CodeShow, &target, instances[i]);
        PlaybackInfo playback{nullptr, nullptr};
        plugin.handler(CodeVply, &playback, instances[i]);
    }
    RenderData records[2];
    FillRecord(records[0], 1);
    FillRecord(records[1], 60);

    HeapRecorder heap(plugin.module);
    GdiRecorder gdi(plugin.module);
    // Only totals are read below, so the single calls need not be kept.
    heap.keepCalls = false;
    gdi.keepCalls = false;
    auto send = [&](uint32_t m) {
        // Each instance in turn gets "vrnd" and "null" alternately.
        void* instance = instances[m % Instances];
        // The kind changes after each full turn of the instances: m 0 to 7 send "vrnd" with record
        // 0, 8 to 15 "null", 16 to 23 "vrnd" with record 1, 24 to 31 "null", and so on.
        if ((m / Instances) % 2 == 0) {
            RenderInfo render{&records[(m / (2 * Instances)) % 2], m};
            plugin.handler(CodeVrnd, &render, instance);
        } else {
            plugin.handler(CodeNull, nullptr, instance);
        }
        // Often enough to keep the queue short, seldom enough to cost the run little.
        if (m % 8192 == 0) Pump();
    };
    // 128 messages give each instance eight "vrnd", four with each record, and eight "null", so
    // anything set up on first use is there before the baseline.
    for (uint32_t m = 0; m < 16 * Instances; ++m) send(m);  // warm up before the first figures
    // The counts of the warm-up are dropped, so the totals start with the measured run.
    gdi.Clear();
    heap.Clear();
    const ProcessFigures before = MeasureProcess();
    const double start = SecondsNow();
    // Starts again from 0; a million is a whole number of 16-message turns, which makes 500,000 of
    // each kind.
    for (uint32_t m = 0; m < Messages; ++m) send(m);
    const double seconds = SecondsNow() - start;
    Pump();
    const ProcessFigures after = MeasureProcess();
    // Read before the instances are ended, or the releases of their states would count against the
    // goal of 0.
    const size_t allocations = heap.AllocationCount(), releases = heap.ReleaseCount();

    for (void* instance : instances) {
        plugin.handler(CodeHide, nullptr, instance);
        plugin.handler(CodeClr, nullptr, instance);
    }
    const size_t releasesAtClear = heap.ReleaseCount() - releases;

    // Unlike the heap figures, these are read after the instances are hidden and ended, so drawing
    // calls made then are counted too.
    const size_t getDc = gdi.Count(GdiCallKind::GetDC),
                 releaseDc = gdi.Count(GdiCallKind::ReleaseDC);
    const size_t create = gdi.Count(GdiCallKind::CreateSolidBrush),
                 remove = gdi.Count(GdiCallKind::DeleteObject);
    const size_t fills = gdi.Count(GdiCallKind::FillRect);
    // Equal totals are not enough: the recorder must also see no context held and no brush alive.
    const bool gdiBalanced =
        getDc == releaseDc && create == remove && gdi.OpenContexts() == 0 && gdi.LiveBrushes() == 0;
    // Memory may shrink and still be flat, but the number of handles must be exactly the same.
    const bool memoryFlat = after.committedPrivateBytes <= before.committedPrivateBytes;
    const bool handlesFlat = after.openHandles == before.openHandles;
    auto kib = [](size_t bytes) { return static_cast<double>(bytes) / 1024.0; };

    std::printf(
        "3. %u messages, \"vrnd\" and \"null\" in turn, over %d instances painting one window "
        "(%.1f s)\n",
        static_cast<unsigned>(Messages), Instances, seconds);
    std::printf("   heap allocations / releases by the plug-in   %zu / %zu   goal: 0 / 0 (%s)\n",
                allocations, releases, Verdict(allocations == 0 && releases == 0));
    std::printf("   (the eight \"clr \" afterwards released %zu states)\n", releasesAtClear);
    std::printf(
        "   GetDC %zu, ReleaseDC %zu; CreateSolidBrush %zu, DeleteObject %zu; FillRect %zu\n",
        getDc, releaseDc, create, remove, fills);
    std::printf("   contexts held / brushes alive at the end      %ld / %ld   GDI balanced (%s)\n",
                gdi.OpenContexts(), gdi.LiveBrushes(), Verdict(gdiBalanced));
    std::printf("   committed private memory    start %9.0f KiB, end %9.0f KiB   flat (%s)\n",
                kib(before.committedPrivateBytes), kib(after.committedPrivateBytes),
                Verdict(memoryFlat));
    std::printf("   pagefile usage              start %9.0f KiB, end %9.0f KiB\n",
                kib(before.pagefileBytes), kib(after.pagefileBytes));
    std::printf("   working set                 start %9.0f KiB, end %9.0f KiB\n",
                kib(before.workingSetBytes), kib(after.workingSetBytes));
    std::printf("   open handles of the process start %9zu,     end %9zu       flat (%s)\n\n",
                before.openHandles, after.openHandles, Verdict(handlesFlat));
}

}  // namespace

int main() {
    Plugin plugin;
    plugin.module = LoadPluginBesideProgram();
    if (!plugin.module) {
        std::fprintf(stderr, "tintvis_bench: cannot load tintvis.dll beside the program\n");
        return 2;
    }
    plugin.main = FindPluginMain(plugin.module);
    RegistrationCapture capture;
    // The order of the tests matters: the entry is called only if it was found, and the handler is
    // fetched only after the entry has answered ResultOk. The assignment inside the condition also
    // tests it for null.
    if (!plugin.main || capture.RunEntryInit(plugin.main) != ResultOk ||
        !(plugin.handler = capture.LastHandler())) {
        std::fprintf(stderr, "tintvis_bench: tintvis.dll did not register a handler\n");
        return 2;
    }
    std::printf(
        "tintvis.dll benchmark: QueryPerformanceCounter, the fastest batch of each kind\n\n");
    // Flushed before each part, so that finished figures are seen during a long part and are not
    // lost if a later one brings the process down.
    std::fflush(stdout);
    RenderWithoutWindow(plugin);
    std::fflush(stdout);
    RenderIntoWindow(plugin);
    std::fflush(stdout);
    Soak(plugin);
    // The plug-in itself is closed last, when each measurement has ended its own instances.
    plugin.main(CodeClr, nullptr);
    std::fflush(stdout);
    return 0;
}
