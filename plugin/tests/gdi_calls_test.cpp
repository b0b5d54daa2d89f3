// The system drawing calls of the real DLL, counted through its import table: what one paint
// asks for and in which order, that every context and brush is given back, that nothing is
// drawn without a window, and that a failed call does not skip the releases.
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

constexpr HostRect Area{20, 30, 80, 110};  // top, left, bottom, right

class PaintCalls : public InstanceTest {
protected:
    void SetUpInstance() override {
        recorder_ = std::make_unique<GdiRecorder>(module_.get());
        ASSERT_TRUE(recorder_->Installed());
    }
    void TearDown() override {
        recorder_.reset();
        PluginTest::TearDown();
    }

    std::unique_ptr<GdiRecorder> recorder_;
};

// Peaks 64 and 32 give red 64, green 64, blue 128: COLORREF 0x00804040.
const RenderData peaks64And32 = MakeRecord({192, 64}, {160, 96});
constexpr COLORREF Colour64And32 = 0x00804040;

struct RectCase {
    const char* name;
    HostRect given;  // top, left, bottom, right
    RECT expected;   // left, top, right, bottom
};

const RectCase rectCases[] = {
    {"inside", {20, 30, 80, 110}, {30, 20, 110, 80}},
    {"negative edges", {-5, -7, 10, 12}, {-7, -5, 12, 10}},
    {"extremes", {-32768, -32768, 32767, 32767}, {-32768, -32768, 32767, 32767}},
    {"inverted, not normalised", {80, 110, 20, 30}, {110, 80, 30, 20}},
    {"empty", {0, 0, 0, 0}, {0, 0, 0, 0}},
};

class PaintCallsRect : public PaintCalls, public testing::WithParamInterface<RectCase> {};

TEST_P(PaintCallsRect, OnePaintIsFiveCallsInOrder) {
    ASSERT_EQ(Show(state_, window_.Handle(), GetParam().given), ResultOk);
    recorder_->Clear();

    ASSERT_EQ(Render(state_, &peaks64And32), ResultOk);

    const auto& calls = recorder_->Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, GdiCallKind::GetDC);
    EXPECT_EQ(calls[0].window, window_.Handle());
    const HDC context = calls[0].context;
    EXPECT_NE(context, nullptr);

    EXPECT_EQ(calls[1].kind, GdiCallKind::CreateSolidBrush);
    EXPECT_EQ(calls[1].colour, Colour64And32);
    const HBRUSH brush = calls[1].brush;
    EXPECT_NE(brush, nullptr);

    EXPECT_EQ(calls[2].kind, GdiCallKind::FillRect);
    EXPECT_EQ(calls[2].context, context);
    EXPECT_EQ(calls[2].brush, brush);
    const RECT& expected = GetParam().expected;
    EXPECT_EQ(calls[2].rect.left, expected.left);
    EXPECT_EQ(calls[2].rect.top, expected.top);
    EXPECT_EQ(calls[2].rect.right, expected.right);
    EXPECT_EQ(calls[2].rect.bottom, expected.bottom);

    EXPECT_EQ(calls[3].kind, GdiCallKind::DeleteObject);
    EXPECT_EQ(calls[3].object, brush);
    EXPECT_NE(calls[3].result, 0) << "the brush was still in use";

    EXPECT_EQ(calls[4].kind, GdiCallKind::ReleaseDC);
    EXPECT_EQ(calls[4].window, window_.Handle());
    EXPECT_EQ(calls[4].context, context);
}

INSTANTIATE_TEST_SUITE_P(Rects, PaintCallsRect, testing::ValuesIn(rectCases),
                         test_helpers::CaseName);

// The brush goes to FillRect as it is: the DLL has no way to select it into the context, nor
// to take or create any other drawing object.
TEST_F(PaintCalls, NoOtherDrawingFunctionIsImported) {
    struct Import {
        const char* dll;
        const char* function;
    };
    const Import absent[] = {
        {"gdi32.dll", "SelectObject"},        {"gdi32.dll", "GetStockObject"},
        {"gdi32.dll", "CreateBrushIndirect"}, {"user32.dll", "GetWindowDC"},
        {"user32.dll", "BeginPaint"},         {"user32.dll", "InvalidateRect"},
        {"user32.dll", "ValidateRect"},
    };
    EXPECT_TRUE(ImportsFunction(module_.get(), "user32.dll", "FillRect"));
    for (const Import& import : absent) {
        EXPECT_FALSE(ImportsFunction(module_.get(), import.dll, import.function))
            << import.function;
    }
}

TEST_F(PaintCalls, EveryContextAndBrushIsGivenBackOverManyPaints) {
    ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk);
    recorder_->Clear();
    constexpr std::size_t Rounds = 1000;
    const RenderData loud = MakeRecord({255, 0}, {1, 255});
    for (std::size_t round = 0; round < Rounds; ++round) {
        ASSERT_EQ(Render(state_, round % 2 == 0 ? &loud : &peaks64And32), ResultOk);
        ASSERT_EQ(Send(state_, CodeVupd), ResultOk);
        ASSERT_EQ(Send(state_, CodeNull), ResultOk);
    }
    ASSERT_EQ(Send(state_, CodeVpau), ResultOk);

    const std::size_t paints = 3 * Rounds + 1;
    for (GdiCallKind kind :
         {GdiCallKind::GetDC, GdiCallKind::CreateSolidBrush, GdiCallKind::FillRect,
          GdiCallKind::DeleteObject, GdiCallKind::ReleaseDC}) {
        EXPECT_EQ(recorder_->Count(kind), paints) << "call kind " << static_cast<int>(kind);
    }
    EXPECT_EQ(recorder_->OpenContexts(), 0);
    EXPECT_EQ(recorder_->LiveBrushes(), 0);
    // Each paint deletes the brush it created and releases the context it took.
    const auto& calls = recorder_->Calls();
    for (std::size_t at = 0; at + 4 < calls.size(); at += 5) {
        ASSERT_EQ(calls[at + 3].object, calls[at + 1].brush) << "paint " << at / 5;
        ASSERT_EQ(calls[at + 4].context, calls[at].context) << "paint " << at / 5;
        ASSERT_NE(calls[at + 3].result, 0) << "paint " << at / 5;
    }
    // The last paint, after the pause, is black.
    EXPECT_EQ(calls.back().kind, GdiCallKind::ReleaseDC);
    EXPECT_EQ(calls[calls.size() - 4].colour, 0u);
}

TEST_F(PaintCalls, NoCallsWithoutAWindow) {
    const RenderData loud = MakeRecord({255, 255}, {255, 255});
    WindowInfo noWindow{nullptr, Area, 0};
    PlaybackInfo playback{nullptr, nullptr};

    // Never given a window, handed none, and hidden after having one.
    EXPECT_EQ(Render(state_, &loud), ResultOk);
    EXPECT_EQ(Send(state_, CodeShow, &noWindow), ResultOk);
    EXPECT_EQ(Send(state_, CodeSwin, &noWindow), ResultOk);
    ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk);
    ASSERT_EQ(Send(state_, CodeHide), ResultOk);
    recorder_->Clear();

    // Capturing goes on without a window; only the painting is left out.
    EXPECT_EQ(Render(state_, &loud), ResultOk);
    EXPECT_EQ(Send(state_, CodeVupd), ResultOk);
    EXPECT_EQ(Send(state_, CodeNull), ResultOk);
    EXPECT_EQ(state_->peakLevel[0], 127);
    EXPECT_EQ(state_->peakLevel[1], 127);
    for (FourCharCode code :
         {CodeVstp, CodeVpau, CodeVunp, CodeSetp, CodeVon, CodeVoff, CodeHide}) {
        EXPECT_EQ(Send(state_, code), ResultOk);
    }
    EXPECT_EQ(Send(state_, CodeVply, &playback), ResultOk);
    EXPECT_EQ(Send(state_, CodeCtrk, &playback), ResultOk);
    EXPECT_EQ(Render(state_, nullptr), ResultOk);
    EXPECT_EQ(Send(state_, CodeShow, &noWindow), ResultOk);

    EXPECT_EQ(recorder_->TotalCount(), 0u);
}

TEST_F(PaintCalls, FailedContextOrBrushStillGivesBackWhatWasObtained) {
    ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk);
    window_.Fill(Background);

    recorder_->Clear();
    recorder_->failGetDC = true;
    EXPECT_EQ(Render(state_, &peaks64And32), ResultOk);
    recorder_->failGetDC = false;
    {
        const auto& calls = recorder_->Calls();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].context, nullptr);
        EXPECT_EQ(calls[1].kind, GdiCallKind::CreateSolidBrush);
        EXPECT_EQ(calls[2].kind, GdiCallKind::FillRect);
        EXPECT_EQ(calls[2].context, nullptr);
        EXPECT_EQ(calls[3].kind, GdiCallKind::DeleteObject);
        EXPECT_EQ(calls[3].object, calls[1].brush);
        EXPECT_EQ(calls[4].kind, GdiCallKind::ReleaseDC);
        EXPECT_EQ(calls[4].window, window_.Handle());
        EXPECT_EQ(calls[4].context, nullptr);
    }
    EXPECT_EQ(recorder_->LiveBrushes(), 0);
    ExpectShows(window_, Area, Background);

    recorder_->Clear();
    recorder_->failCreateSolidBrush = true;
    EXPECT_EQ(Send(state_, CodeVupd), ResultOk);
    recorder_->failCreateSolidBrush = false;
    {
        const auto& calls = recorder_->Calls();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[2].kind, GdiCallKind::FillRect);
        EXPECT_EQ(calls[2].brush, nullptr);
        EXPECT_EQ(calls[3].kind, GdiCallKind::DeleteObject);
        EXPECT_EQ(calls[3].object, nullptr);
        EXPECT_EQ(calls[4].kind, GdiCallKind::ReleaseDC);
        EXPECT_EQ(calls[4].context, calls[0].context);
    }
    EXPECT_EQ(recorder_->OpenContexts(), 0);
    // (What FillRect does with a null brush is the system's business, not checked here.)

    // The next paint runs every step again.
    EXPECT_EQ(Send(state_, CodeVupd), ResultOk);
    ExpectPainted(window_, Area, Colour64And32);
}

}  // namespace
}  // namespace tintvis_test
