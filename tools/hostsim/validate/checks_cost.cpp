// Cost: a "vrnd" that paints, timed one by one against the host's frame budget, and against the
// bare drawing calls that fill the same rectangle of the same window once.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "checks.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;

namespace {

constexpr double FrameBudgetMs = 1000.0 / 60.0;

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

struct Timing {
    double median;          // milliseconds
    double slowestPercent;  // the time that 99 in 100 stay within
    double longest;
};

Timing Summarise(std::vector<LONGLONG> ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double msPerTick = 1000.0 / static_cast<double>(frequency.QuadPart);
    std::sort(ticks.begin(), ticks.end());
    const auto at = [&](size_t index) {
        return static_cast<double>(ticks[std::min(index, ticks.size() - 1)]) * msPerTick;
    };
    return {at(ticks.size() / 2), at(ticks.size() * 99 / 100), at(ticks.size() - 1)};
}

// "10.9 us" below a millisecond, "1.25 ms" above.
std::string Duration(double ms) {
    char text[32];
    if (ms < 1.0)
        std::snprintf(text, sizeof text, "%.1f us", ms * 1000.0);
    else
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

}  // namespace

CheckOutcome CheckCostFrameBudget(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    const HWND window = context.FirstWindow().Handle();
    instance.Show(window, InnerRect);
    instance.Play();
    const size_t frames = context.settings.timedFrames;
    for (size_t frame = 0; frame < 50; ++frame)
        instance.Render(&SampleRender(frame), 0);  // warm up

    std::vector<LONGLONG> render(frames);
    for (size_t frame = 0; frame < frames; ++frame) {
        const RenderData& record = SampleRender(frame);
        const LONGLONG start = Now();
        instance.Render(&record, static_cast<uint32_t>(frame * 11));
        render[frame] = Now() - start;
        instance.Send(CodeNull);
    }
    instance.Send(CodeVstp);
    instance.Clear();

    // The bare drawing calls of one fill of the same rectangle: device context, brush, fill, and
    // back.
    const RECT rect{InnerRect.left, InnerRect.top, InnerRect.right, InnerRect.bottom};
    std::vector<LONGLONG> bare(frames);
    for (size_t frame = 0; frame < frames; ++frame) {
        const LONGLONG start = Now();
        const HDC dc = GetDC(window);
        const HBRUSH brush =
            CreateSolidBrush(static_cast<COLORREF>(frame & 0xFE));  // a red that changes
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        bare[frame] = Now() - start;
    }

    const Timing took = Summarise(render);
    const Timing fill = Summarise(bare);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", fill.median > 0 ? took.median / fill.median : 0.0);
    const std::string seen = Grouped(frames) + " frames: a \"vrnd\" took " + Duration(took.median) +
                             " (median), at most " + Duration(took.slowestPercent) +
                             " for 99 in 100 and " + Duration(took.longest) +
                             " the longest, against a frame budget of 16.7 ms; the bare calls "
                             "filling its rectangle took " +
                             Duration(fill.median) + ", so it costs " + ratio + " times as much";
    return took.slowestPercent < FrameBudgetMs ? Passed(seen) : Failed(seen);
}

}  // namespace hostsim
