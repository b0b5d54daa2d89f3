/*
 * Drives the plug-in as its host would. Set-up loads the DLL and runs its entry "init" against a
 * capturing host, which yields the visual handler; instances are then made, shown, rendered to and
 * freed by sending codes to that handler. Live instances are tracked so that tear-down can free
 * what a test left behind while the DLL is still loaded. The painting checks read sample pixels
 * back from the test window.
 */
#include "plugin_fixture.h"

#include <cstring>

namespace tintvis_test {

RenderData MakeRecord(SamplePattern channel0, SamplePattern channel1) {
    RenderData record;
    // Clears the bytes outside the wave too, since tests compare whole records with memcmp.
    std::memset(&record, 0, sizeof record);
    const SamplePattern channels[RenderChannels] = {channel0, channel1};
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int index = 0; index < RenderSamples; ++index) {
            record.wave[channel][index] =
                index % 2 == 0 ? channels[channel].first : channels[channel].second;
        }
    }
    return record;
}

std::vector<uint8_t> Snapshot(const VisualState* state) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(state);
    return std::vector<uint8_t>(bytes, bytes + sizeof *state);
}

void PluginTest::SetUp() {
    module_.reset(LoadPluginBesideProgram());
    ASSERT_TRUE(module_) << "tintvis.dll not loaded, error " << GetLastError();
    pluginMain_ = FindPluginMain(module_.get());
    ASSERT_NE(pluginMain_, nullptr);
    RegistrationCapture capture;
    ASSERT_EQ(capture.RunEntryInit(pluginMain_), ResultOk);
    handler_ = capture.LastHandler();
    ASSERT_NE(handler_, nullptr);
}

void PluginTest::TearDown() {
    // The handler's code lies in the DLL, so instances are cleared before the module is released.
    // After a failed set-up the list is empty and the null handler is not called.
    for (VisualState* state : liveInstances_) {
        handler_(CodeClr, nullptr, state);
    }
    liveInstances_.clear();
    module_.reset();
}

VisualState* PluginTest::CreateInstance() {
    VisualInitInfo info;
    // Fields not set below hold a non-zero pattern, so a handler that counts on zeroed input shows
    // up.
    std::memset(&info, 0x5A, sizeof info);
    info.hostCookie = 0x11223344;
    info.hostProc = reinterpret_cast<uint32_t>(HostProcedure());
    // Starts null so that the check after the call proves "init" wrote it.
    info.instanceRef = nullptr;
    const ResultCode result = handler_(CodeInit, &info, nullptr);
    EXPECT_EQ(result, ResultOk);
    EXPECT_NE(info.instanceRef, nullptr);
    auto* state = static_cast<VisualState*>(info.instanceRef);
    if (result == ResultOk && state != nullptr) {
        liveInstances_.push_back(state);
    }
    return state;
}

void PluginTest::DestroyInstance(VisualState* state) {
    EXPECT_EQ(handler_(CodeClr, nullptr, state), ResultOk);
    // Without this, TearDown would send a second "clr " for the same state.
    std::erase(liveInstances_, state);
}

ResultCode PluginTest::Show(VisualState* state, HWND window, HostRect rect, uint32_t options,
                            FourCharCode code) const {
    WindowInfo info{window, rect, options};
    return handler_(code, &info, state);
}

ResultCode PluginTest::Render(VisualState* state, const RenderData* record, uint32_t stamp) const {
    RenderInfo info{record, stamp};
    return handler_(CodeVrnd, &info, state);
}

void InstanceTest::SetUp() {
    PluginTest::SetUp();
    // A failed ASSERT in PluginTest::SetUp returns only from that function; going on would call a
    // null handler.
    if (HasFatalFailure()) {
        return;
    }
    state_ = CreateInstance();
    ASSERT_NE(state_, nullptr);
    SetUpInstance();
}

namespace {

struct Point {
    int x;
    int y;
};

void ExpectPixel(const TestWindow& window, Point point, COLORREF colour, const char* where) {
    EXPECT_EQ(window.Pixel(point.x, point.y), colour)
        << where << " pixel (" << point.x << ", " << point.y << ")";
}

}  // namespace

void ExpectShows(const TestWindow& window, HostRect rect, COLORREF colour) {
    // Right and bottom are exclusive: left 30, right 110, top 20, bottom 80 gives columns 30 to
    // 109, rows 20 to 79 and the middle (69, 49).
    const int left = rect.left, top = rect.top, right = rect.right - 1, bottom = rect.bottom - 1;
    const Point inside[] = {{left, top},
                            {right, top},
                            {left, bottom},
                            {right, bottom},
                            {(left + right) / 2, (top + bottom) / 2}};
    for (Point point : inside) {
        // Points left of or above the client area have no pixel to read.
        if (point.x >= 0 && point.y >= 0) {
            ExpectPixel(window, point, colour, "inside");
        }
    }
}

void ExpectPainted(const TestWindow& window, HostRect rect, COLORREF colour, COLORREF outside) {
    ExpectShows(window, rect, colour);
    const int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    // Each point lies one pixel beyond one edge but within the span of the other axis, so a slip
    // of one pixel there shows. Right and bottom need no + 1, being exclusive.
    const Point around[] = {{left - 1, top},     {left, top - 1},        {right, bottom - 1},
                            {right - 1, bottom}, {left - 1, bottom - 1}, {right, top}};
    for (Point point : around) {
        if (point.x >= 0 && point.y >= 0) {
            ExpectPixel(window, point, outside, "outside");
        }
    }
}

}  // namespace tintvis_test
