// When the visual handler paints, and what each message does to the instance: play, pause,
// stop, idle, hide, show, track changes, the accepted and the refused codes, two instances.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

// The two rectangles share no pixel: Area covers rows 20 to 80 and columns 30 to 110, OtherArea
// rows 90 to 110 and columns 10 to 50. A test can therefore check one for paint and the other for
// untouched background.
constexpr HostRect Area{20, 30, 80, 110};  // top, left, bottom, right
constexpr HostRect OtherArea{90, 10, 110, 50};
constexpr COLORREF Black = Rgb(0, 0, 0);
// A sample of 255 lies 127 from silence, and the colour parts are twice the peak: 2 * 127 = 254,
// not 255.
constexpr COLORREF LoudGrey = Rgb(254, 254, 254);  // both channels at full level

// Most tests follow one pattern: bring the instance into a state, fill the window with the
// background, send the message under test, then look at the pixels. Without the refill, paint left
// by the setup could pass for paint by the message.
class VisualHandler : public InstanceTest {
protected:
    void SetUpInstance() override { window_.Fill(Background); }

    // Showing a target paints it at once, black on a fresh instance, so a test that looks for
    // later drawing calls Repaint() after this.
    void ShowTarget() { ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk); }
    // Sends "vply" without track or stream records.
    ResultCode Play() const {
        // With both pointers null the handler zeroes its track and stream copies and still sets
        // isPlaying to 1.
        PlaybackInfo playback{nullptr, nullptr};
        return Send(state_, CodeVply, &playback);
    }
    // Needs a shown target, because it also checks the pixels. It leaves both peaks at 127, and
    // later repaints of the same instance show LoudGrey until a pause or stop clears them.
    void RenderLoud() {
        ASSERT_EQ(Render(state_, &loud_), ResultOk);
        ExpectPainted(window_, Area, LoudGrey);
    }
    // Paints the background again, so that what follows shows whether anything was drawn.
    void Repaint() { window_.Fill(Background); }

    const RenderData loud_ = MakeRecord({255, 255}, {255, 255});
};

TEST_F(VisualHandler, FreshInstanceIsEmpty) {
    // The check runs over raw bytes, so it depends on targetWindow being the first field after the
    // two host values.
    const auto bytes = Snapshot(state_);
    // Everything after hostCookie and hostProc, padding included.
    for (std::size_t offset = offsetof(VisualState, targetWindow); offset < bytes.size();
         ++offset) {
        ASSERT_EQ(bytes[offset], 0) << "offset " << offset;
    }
    EXPECT_EQ(state_->hostCookie, 0x11223344u);
    EXPECT_EQ(state_->hostProc, reinterpret_cast<uint32_t>(HostProcedure()));
}

TEST_F(VisualHandler, ShowAndSwinRecordTheTargetAndPaintBlackAtOnce) {
    for (FourCharCode code : {CodeShow, CodeSwin}) {
        SCOPED_TRACE(code == CodeShow ? "show" : "swin");
        Repaint();
        EXPECT_EQ(Show(state_, window_.Handle(), Area, 0xA1B2C3D4, code), ResultOk);
        EXPECT_EQ(state_->targetWindow, window_.Handle());
        EXPECT_EQ(std::memcmp(&state_->targetRect, &Area, sizeof Area), 0);
        EXPECT_EQ(state_->targetOptions, 0xA1B2C3D4u);
        // No render message has arrived yet, so both peaks are 0 and the colour is black.
        ExpectPainted(window_, Area, Black);
    }
}

TEST_F(VisualHandler, SwinMovesThePaintToTheNewRectangle) {
    ShowTarget();
    RenderLoud();
    Repaint();
    // Moving the target keeps the peaks of the last render, so the new rectangle appears in
    // LoudGrey, not black. The old rectangle is not drawn again and keeps the background.
    ASSERT_EQ(Show(state_, window_.Handle(), OtherArea, 0, CodeSwin), ResultOk);
    ExpectPainted(window_, OtherArea, LoudGrey);
    ExpectShows(window_, Area, Background);
}

TEST_F(VisualHandler, VupdAndNullRepaintWhileNotPlaying) {
    ShowTarget();
    for (FourCharCode code : {CodeVupd, CodeNull}) {
        Repaint();
        EXPECT_EQ(Send(state_, code), ResultOk);
        ExpectPainted(window_, Area, Black);
    }
}

// While isPlaying is set, an idle message leaves the picture alone. The background filled in after
// the render would be covered if it painted.
TEST_F(VisualHandler, NullWhilePlayingDrawsNothing) {
    ShowTarget();
    ASSERT_EQ(Play(), ResultOk);
    RenderLoud();
    Repaint();
    EXPECT_EQ(Send(state_, CodeNull), ResultOk);
    ExpectShows(window_, Area, Background);
    // vupd paints whatever the playing state.
    EXPECT_EQ(Send(state_, CodeVupd), ResultOk);
    ExpectPainted(window_, Area, LoudGrey);
}

TEST_F(VisualHandler, RenderPaintsAlsoWhenNotPlaying) {
    ShowTarget();
    // Guards the premise: showing a target does not start playback, so the render below arrives at
    // an instance that is not playing.
    ASSERT_EQ(state_->isPlaying, 0);
    RenderLoud();
}

TEST_F(VisualHandler, PauseAndStopClearTheRenderStateAndPaintBlack) {
    for (FourCharCode code : {CodeVpau, CodeVstp}) {
        SCOPED_TRACE(code == CodeVpau ? "vpau" : "vstp");
        ShowTarget();
        ASSERT_EQ(Play(), ResultOk);
        // The stamp 4242 is given so that the check below can tell a kept stamp from a cleared
        // one.
        ASSERT_EQ(Render(state_, &loud_, 4242), ResultOk);
        Repaint();

        EXPECT_EQ(Send(state_, code), ResultOk);

        ExpectPainted(window_, Area, Black);
        EXPECT_EQ(state_->isPlaying, 0);
        // The stamp outlives the clearing; the copy of the record, the signed values and the peaks
        // do not.
        EXPECT_EQ(state_->renderStamp, 4242u);
        const auto bytes = Snapshot(state_);
        const std::size_t from = offsetof(VisualState, renderCopy);
        for (std::size_t offset = from; offset < from + sizeof(RenderData); ++offset) {
            ASSERT_EQ(bytes[offset], 0) << "renderCopy byte " << offset - from;
        }
        // Zero is also the signed value of a silent sample, 128 - 128, so the cleared wave reads
        // as silence.
        for (const auto& channel : state_->signedWave) {
            for (int8_t value : channel) {
                ASSERT_EQ(value, 0);
            }
        }
        EXPECT_EQ(state_->peakLevel[0], 0);
        EXPECT_EQ(state_->peakLevel[1], 0);

        Repaint();
        // An idle message paints only when the instance is not playing, so black here confirms
        // through behaviour what the isPlaying check says.
        EXPECT_EQ(Send(state_, CodeNull), ResultOk);
        ExpectPainted(window_, Area, Black);
    }
}

TEST_F(VisualHandler, UnpauseResumesPlayingWithoutPainting) {
    ShowTarget();
    ASSERT_EQ(Play(), ResultOk);
    RenderLoud();
    ASSERT_EQ(Send(state_, CodeVpau), ResultOk);
    Repaint();

    EXPECT_EQ(Send(state_, CodeVunp), ResultOk);

    // Unpausing sets the flag alone: the peaks cleared by the pause stay 0 until the next render
    // message.
    EXPECT_EQ(state_->isPlaying, 1);
    EXPECT_EQ(state_->peakLevel[0], 0);
    EXPECT_EQ(state_->peakLevel[1], 0);
    ExpectShows(window_, Area, Background);
    EXPECT_EQ(Send(state_, CodeNull), ResultOk);  // playing: render messages drive the picture
    ExpectShows(window_, Area, Background);
}

// Track and stream records made of a recognisable pattern.
struct HostDescriptions {
    TrackRecord track;
    StreamRecord stream;
};

// Byte values wrap at 256. Two seeds give records that differ at every byte: 1 and 99 are 98 apart
// at each index, so one stale byte is enough to fail a comparison. The stream uses another step
// and start than the track, so mixing up the two records shows as well.
HostDescriptions Descriptions(uint8_t seed) {
    HostDescriptions descriptions;
    for (std::size_t index = 0; index < sizeof descriptions.track.bytes; ++index) {
        descriptions.track.bytes[index] = static_cast<uint8_t>(seed + index * 7);
    }
    for (std::size_t index = 0; index < sizeof descriptions.stream.bytes; ++index) {
        descriptions.stream.bytes[index] = static_cast<uint8_t>(seed + index * 13 + 1);
    }
    return descriptions;
}

// Stops at the first byte that is not zero; a size of 0 counts as all zero.
bool AllZero(const uint8_t* bytes, std::size_t size) {
    for (std::size_t index = 0; index < size; ++index) {
        if (bytes[index] != 0) {
            return false;
        }
    }
    return true;
}

// playingAfter follows from the code: vply ends with 1 whatever came before, while ctrk leaves the
// flag as playingBefore set it.
struct PlaybackCase {
    const char* name;
    FourCharCode code;
    bool withTrack;
    bool withStream;
    bool playingBefore;
    uint8_t playingAfter;
};

const PlaybackCase playbackCases[] = {
    {"vply_both", CodeVply, true, true, false, 1},
    {"vply_stream_only", CodeVply, false, true, false, 1},
    {"vply_track_only_while_playing", CodeVply, true, false, true, 1},
    {"vply_neither", CodeVply, false, false, false, 1},
    {"ctrk_both", CodeCtrk, true, true, false, 0},
    {"ctrk_stream_only_while_playing", CodeCtrk, false, true, true, 1},
    {"ctrk_track_only", CodeCtrk, true, false, false, 0},
    {"ctrk_neither_while_playing", CodeCtrk, false, false, true, 1},
};

class PlaybackRecords : public VisualHandler, public testing::WithParamInterface<PlaybackCase> {};

// Each copy becomes its record or, without one, zeros; earlier copies are replaced either way.
TEST_P(PlaybackRecords, CopyEachRecordOrZerosWithoutPainting) {
    const PlaybackCase& playback = GetParam();
    ShowTarget();
    const HostDescriptions earlier = Descriptions(1);
    PlaybackInfo first{&earlier.track, &earlier.stream};
    // Fills both copies first, so that zeros found later were written by the message under test.
    // It uses ctrk because vply would also start playback and spoil the rows that begin stopped.
    ASSERT_EQ(Send(state_, CodeCtrk, &first), ResultOk);
    if (playback.playingBefore) {
        ASSERT_EQ(Send(state_, CodeVunp), ResultOk);
    }
    Repaint();

    const HostDescriptions later = Descriptions(99);
    PlaybackInfo info{playback.withTrack ? &later.track : nullptr,
                      playback.withStream ? &later.stream : nullptr};
    EXPECT_EQ(Send(state_, playback.code, &info), ResultOk);

    if (playback.withTrack) {
        // The state holds its own bytes, not the host's pointers, so the comparison is by content.
        EXPECT_EQ(std::memcmp(&state_->trackCopy, &later.track, sizeof later.track), 0);
    } else {
        EXPECT_TRUE(AllZero(state_->trackCopy.bytes, sizeof state_->trackCopy));
    }
    if (playback.withStream) {
        EXPECT_EQ(std::memcmp(&state_->streamCopy, &later.stream, sizeof later.stream), 0);
    } else {
        EXPECT_TRUE(AllZero(state_->streamCopy.bytes, sizeof state_->streamCopy));
    }
    EXPECT_EQ(state_->isPlaying, playback.playingAfter);
    ExpectShows(window_, Area, Background);
}

INSTANTIATE_TEST_SUITE_P(Playback, PlaybackRecords, testing::ValuesIn(playbackCases),
                         test_helpers::CaseName);

TEST_F(VisualHandler, HideWhilePlayingDropsTargetAndCopiesButKeepsPlayingAndPeaks) {
    ShowTarget();
    const HostDescriptions descriptions = Descriptions(5);
    PlaybackInfo playback{&descriptions.track, &descriptions.stream};
    ASSERT_EQ(Send(state_, CodeVply, &playback), ResultOk);
    RenderLoud();
    Repaint();

    EXPECT_EQ(Send(state_, CodeHide), ResultOk);

    EXPECT_EQ(state_->targetWindow, nullptr);
    // Hiding keeps the rectangle; the null window alone is what stops the painting.
    EXPECT_EQ(std::memcmp(&state_->targetRect, &Area, sizeof Area), 0);
    EXPECT_TRUE(AllZero(state_->trackCopy.bytes, sizeof state_->trackCopy));
    EXPECT_TRUE(AllZero(state_->streamCopy.bytes, sizeof state_->streamCopy));
    EXPECT_EQ(state_->isPlaying, 1);
    EXPECT_EQ(std::memcmp(&state_->renderCopy, &loud_, sizeof loud_), 0);
    EXPECT_EQ(state_->peakLevel[0], 127);
    EXPECT_EQ(state_->peakLevel[1], 127);
    ExpectShows(window_, Area, Background);

    // While playing, an idle message would draw nothing even with a window, so vupd is the code
    // that proves the target is gone.
    for (FourCharCode code : {CodeNull, CodeVupd}) {
        EXPECT_EQ(Send(state_, code), ResultOk);
        ExpectShows(window_, Area, Background);
    }
    // A new target is painted at once, with the peaks the instance still holds.
    ShowTarget();
    ExpectPainted(window_, Area, LoudGrey);
}

TEST_F(VisualHandler, HideWhenStoppedThenVupdAndNullDrawNothing) {
    ShowTarget();
    ASSERT_EQ(Send(state_, CodeHide), ResultOk);
    Repaint();
    // With a window each of these would paint a stopped instance; here they must still answer
    // ResultOk.
    for (FourCharCode code : {CodeVupd, CodeNull, CodeVstp}) {
        EXPECT_EQ(Send(state_, code), ResultOk);
    }
    ASSERT_EQ(Render(state_, &loud_), ResultOk);
    ExpectShows(window_, Area, Background);
}

TEST_F(VisualHandler, ShowWithoutWindowRecordsTheRectangleOnly) {
    ShowTarget();
    Repaint();
    // The null window replaces the one shown before, while the rectangle and options are stored as
    // given.
    WindowInfo info{nullptr, OtherArea, 7};
    EXPECT_EQ(Send(state_, CodeShow, &info), ResultOk);
    EXPECT_EQ(state_->targetWindow, nullptr);
    EXPECT_EQ(std::memcmp(&state_->targetRect, &OtherArea, sizeof OtherArea), 0);
    EXPECT_EQ(state_->targetOptions, 7u);
    ExpectShows(window_, Area, Background);
    ExpectShows(window_, OtherArea, Background);
}

TEST_F(VisualHandler, AcceptedCodesWithoutEffectChangeNothing) {
    ShowTarget();
    RenderLoud();
    Repaint();
    // Taken after a loud render, so the state holds values other than zero and an unwanted
    // clearing would show as well as an unwanted write.
    const auto before = Snapshot(state_);
    for (FourCharCode code : {CodeSetp, CodeVon, CodeVoff}) {
        int junk = 0;  // a record that must not be read is harmless here
        EXPECT_EQ(Send(state_, code, &junk), ResultOk);
    }
    EXPECT_EQ(Snapshot(state_), before);
    ExpectShows(window_, Area, Background);
}

struct RefusedCode {
    const char* name;
    FourCharCode code;
    const char* why;
};

// In "von\0" the written zero is the fourth character and the literal's own terminator comes after
// it, so the code differs from "von " in its last character only.
const RefusedCode refusedCodes[] = {
    {"vevt", CodeVevt, "refused by the protocol"},
    {"rvis", CodeRvis, "a code the plug-in sends"},
    {"SHOW", MakeFourCharCode("SHOW"), "codes are case-sensitive"},
    {"von_without_blank", MakeFourCharCode("von\0"), "\"von \" without its trailing blank"},
    {"dnrv", MakeFourCharCode("dnrv"), "\"vrnd\" with its bytes in memory order"},
    {"zero", 0, "zero"},
    {"all_ones", 0xFFFFFFFF, "all bits set"},
};

class RefusedCodes : public VisualHandler, public testing::WithParamInterface<RefusedCode> {};

TEST_P(RefusedCodes, AreUnhandledAndChangeNothing) {
    SCOPED_TRACE(GetParam().why);
    ShowTarget();
    RenderLoud();
    Repaint();
    const auto before = Snapshot(state_);
    // A usable record with another rectangle and other options: a code wrongly taken for show or
    // swin would alter the state and paint OtherArea.
    WindowInfo anyRecord{window_.Handle(), OtherArea, 1};
    EXPECT_EQ(Send(state_, GetParam().code, &anyRecord), ResultUnhandled);
    EXPECT_EQ(Send(state_, GetParam().code, nullptr), ResultUnhandled);
    EXPECT_EQ(Snapshot(state_), before);
    ExpectShows(window_, Area, Background);
    ExpectShows(window_, OtherArea, Background);
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedCodes, testing::ValuesIn(refusedCodes),
                         test_helpers::CaseName);

TEST_F(VisualHandler, ClrWithoutInstanceIsOk) {
    // The handler is called directly with a null instance, as a host may do after a failed init.
    EXPECT_EQ(handler_(CodeClr, nullptr, nullptr), ResultOk);
}

TEST_F(VisualHandler, TwoInstancesInTwoWindowsStayApart) {
    TestWindow secondWindow{300, 100, 160, 120};
    secondWindow.Fill(Background);
    VisualState* second = CreateInstance();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, state_);
    ShowTarget();
    ASSERT_EQ(Show(second, secondWindow.Handle(), OtherArea), ResultOk);
    // Taken after the second target is shown, so that playing and rendering on the first instance
    // can be proved to leave every byte of the second alone.
    const auto secondBefore = Snapshot(second);

    // Channel 1 drives red and green, channel 0 drives blue. Peaks 0 and 127 give (254, 254, 0)
    // here; the swapped record below gives (0, 0, 254), so a mix-up of instances shows in the
    // colour.
    const RenderData channel1Only = MakeRecord({128, 128}, {255, 255});
    ASSERT_EQ(Play(), ResultOk);
    ASSERT_EQ(Render(state_, &channel1Only, 9), ResultOk);
    EXPECT_EQ(Snapshot(second), secondBefore);

    const RenderData channel0Only = MakeRecord({255, 255}, {128, 128});
    ASSERT_EQ(Render(second, &channel0Only), ResultOk);

    ExpectPainted(window_, Area, Rgb(254, 254, 0));
    ExpectPainted(secondWindow, OtherArea, Rgb(0, 0, 254));
    EXPECT_EQ(state_->isPlaying, 1);
    EXPECT_EQ(second->isPlaying, 0);

    // Stopping one blacks out its own rectangle only.
    ASSERT_EQ(Send(second, CodeVstp), ResultOk);
    ExpectPainted(secondWindow, OtherArea, Black);
    ExpectShows(window_, Area, Rgb(254, 254, 0));
    EXPECT_EQ(state_->peakLevel[1], 127);

    // The first instance must still paint from its own peaks once the other's memory is given
    // back.
    DestroyInstance(second);
    EXPECT_EQ(Send(state_, CodeVupd), ResultOk);
    ExpectPainted(window_, Area, Rgb(254, 254, 0));
}

}  // namespace
}  // namespace tintvis_test
