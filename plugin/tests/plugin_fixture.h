// A fixture that loads the real tintvis.dll, registers it through the entry "init" and drives
// its visual handler as the host does; plus the small builders the tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "plugin/host_interface.h"
#include "testing/plugin/tintvis_test_support.h"
#include "win32/unique_handle.h"
#include "plugin/visual_state.h"

namespace tintvis_test {

// A colour that the plug-in can never paint (its components are even and red equals green):
// whatever still shows it was not painted.
constexpr COLORREF Background = RGB(13, 57, 201);

constexpr COLORREF Rgb(int red, int green, int blue) { return RGB(red, green, blue); }

// A channel of alternating samples: `first` at even positions, `second` at odd ones; equal
// values make a constant channel.
struct SamplePattern {
    uint8_t first;
    uint8_t second;
};

RenderData MakeRecord(SamplePattern channel0, SamplePattern channel1);

// Raw bytes of a state, to prove that a message changed nothing.
std::vector<uint8_t> Snapshot(const VisualState* state);

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends the handler's "init"; the state is freed with "clr " at the end of the test.
    VisualState* CreateInstance();
    // Sends "clr " now.
    void DestroyInstance(VisualState* state);

    ResultCode Send(VisualState* state, FourCharCode code, void* record = nullptr) const {
        return handler_(code, record, state);
    }
    ResultCode Show(VisualState* state, HWND window, HostRect rect, uint32_t options = 0,
                    FourCharCode code = CodeShow) const;
    ResultCode Render(VisualState* state, const RenderData* record, uint32_t stamp = 0) const;

    win32::UniqueModule module_;
    PluginMainProc pluginMain_ = nullptr;
    VisualHandlerProc handler_ = nullptr;

private:
    std::vector<VisualState*> liveInstances_;
};

// A PluginTest with one instance, state_, made by "init" before each test, and a window for it
// to paint into. What else a fixture readies goes in SetUpInstance.
class InstanceTest : public PluginTest {
protected:
    void SetUp() final;
    // Runs once the instance is there; a fatal failure in it ends the set-up.
    virtual void SetUpInstance() {}

    TestWindow window_{100, 100, 160, 120};
    VisualState* state_ = nullptr;
};

// Every pixel of `rect` (its corners and middle) shows `colour`; the pixels just outside each
// edge show `outside`.
void ExpectPainted(const TestWindow& window, HostRect rect, COLORREF colour,
                   COLORREF outside = Background);
// The corners and middle of `rect` still show `colour`.
void ExpectShows(const TestWindow& window, HostRect rect, COLORREF colour);

}  // namespace tintvis_test
