// Render capture and the level colour, through "vrnd" on the real DLL into a real window:
// signed samples, peaks, the copy of the record, and the colour read back from the screen.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

constexpr HostRect Area{20, 30, 80, 110};  // top, left, bottom, right

class RenderTest : public InstanceTest {
protected:
    void SetUpInstance() override {
        ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk);
        window_.Fill(Background);
    }
};

// Expected values come from the colour rules: red = green = 2 x peak of channel 1,
// blue = 2 x peak of channel 0; a peak is the largest distance from 128, samples of 0 not counted.
struct LevelCase {
    const char* name;
    SamplePattern channel0;
    SamplePattern channel1;
    uint8_t peak0;
    uint8_t peak1;
    COLORREF colour;
};

const LevelCase levelCases[] = {
    {"silence", {128, 128}, {128, 128}, 0, 0, Rgb(0, 0, 0)},
    {"channel 0 full high", {255, 255}, {128, 128}, 127, 0, Rgb(0, 0, 254)},
    {"channel 1 full low", {128, 128}, {1, 1}, 0, 127, Rgb(254, 254, 0)},
    {"both full", {255, 255}, {255, 255}, 127, 127, Rgb(254, 254, 254)},
    {"channel 0 all zero", {0, 0}, {128, 128}, 0, 0, Rgb(0, 0, 0)},
    {"channel 1 all zero", {128, 128}, {0, 0}, 0, 0, Rgb(0, 0, 0)},
    {"channel 0 zeros and ones", {0, 1}, {128, 128}, 127, 0, Rgb(0, 0, 254)},
    {"channel 1 ones and zeros", {128, 128}, {1, 0}, 0, 127, Rgb(254, 254, 0)},
    {"channel 0 64 and 200", {64, 200}, {128, 128}, 72, 0, Rgb(0, 0, 144)},
    {"channel 1 200 and 64", {128, 128}, {200, 64}, 0, 72, Rgb(144, 144, 0)},
    {"peaks 64 and 32", {192, 64}, {160, 96}, 64, 32, Rgb(64, 64, 128)},
    {"one step either side", {127, 129}, {129, 127}, 1, 1, Rgb(2, 2, 2)},
};

class LevelColour : public RenderTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelColour, RenderPaintsTheColourOfThePeaks) {
    const LevelCase& level = GetParam();
    const RenderData record = MakeRecord(level.channel0, level.channel1);

    ASSERT_EQ(Render(state_, &record, 77), ResultOk);

    EXPECT_EQ(state_->peakLevel[0], level.peak0);
    EXPECT_EQ(state_->peakLevel[1], level.peak1);
    EXPECT_EQ(std::memcmp(&state_->renderCopy, &record, sizeof record), 0);
    EXPECT_EQ(state_->renderStamp, 77u);
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int index = 0; index < RenderSamples; ++index) {
            ASSERT_EQ(state_->signedWave[channel][index], record.wave[channel][index] - 128)
                << "channel " << channel << ", sample " << index;
        }
    }
    ExpectPainted(window_, Area, level.colour);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelColour, testing::ValuesIn(levelCases),
                         test_helpers::CaseName);

// One sample against a silent record: its signed value and what it gives the peak, from the
// sample table; at the first and last position of each channel, so a slip of one byte in where
// the channels lie shows.
struct SampleCase {
    uint8_t sample;
    int8_t signedValue;
    uint8_t peak;
};

const SampleCase sampleCases[] = {
    {0, -128, 0}, {1, -127, 127}, {127, -1, 1}, {128, 0, 0}, {129, 1, 1}, {255, 127, 127},
};

TEST_F(RenderTest, EachSampleGivesItsSignedValueAndPeakAtEveryChannelEdge) {
    for (const SampleCase& sample : sampleCases) {
        for (int channel = 0; channel < RenderChannels; ++channel) {
            for (int index : {0, RenderSamples - 1}) {
                SCOPED_TRACE(testing::Message() << "sample " << int{sample.sample} << " at channel "
                                                << channel << ", position " << index);
                RenderData record = MakeRecord({128, 128}, {128, 128});
                record.wave[channel][index] = sample.sample;
                ASSERT_EQ(Render(state_, &record), ResultOk);
                EXPECT_EQ(state_->signedWave[channel][index], sample.signedValue);
                EXPECT_EQ(state_->peakLevel[channel], sample.peak);
                EXPECT_EQ(state_->peakLevel[1 - channel], 0);
            }
        }
    }
}

TEST_F(RenderTest, LeadAndTailBytesReachOnlyTheCopy) {
    RenderData record = MakeRecord({128, 128}, {128, 128});
    // Never zero and never the same twice in a row, so a byte left out of the copy shows.
    record.leadByte = 0xFF;
    for (std::size_t index = 0; index < sizeof record.tail; ++index) {
        record.tail[index] = static_cast<uint8_t>(index % 2 == 0 ? 0x81 + index % 64 : 0x7F);
    }

    ASSERT_EQ(Render(state_, &record), ResultOk);

    EXPECT_EQ(std::memcmp(&state_->renderCopy, &record, sizeof record), 0);
    EXPECT_EQ(state_->peakLevel[0], 0);
    EXPECT_EQ(state_->peakLevel[1], 0);
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int index = 0; index < RenderSamples; ++index) {
            ASSERT_EQ(state_->signedWave[channel][index], 0);
        }
    }
    ExpectPainted(window_, Area, Rgb(0, 0, 0));
}

TEST_F(RenderTest, SilentRecordAfterLoudOnePaintsBlack) {
    const RenderData loud = MakeRecord({255, 255}, {1, 1});
    const RenderData silent = MakeRecord({128, 128}, {128, 128});
    ASSERT_EQ(Render(state_, &loud), ResultOk);
    ExpectPainted(window_, Area, Rgb(254, 254, 254));

    ASSERT_EQ(Render(state_, &silent), ResultOk);

    EXPECT_EQ(state_->peakLevel[0], 0);
    EXPECT_EQ(state_->peakLevel[1], 0);
    ExpectPainted(window_, Area, Rgb(0, 0, 0));
}

TEST_F(RenderTest, RenderWithoutRecordZeroesCopyAndPeaksButKeepsTheWave) {
    const RenderData loud = MakeRecord({255, 0}, {1, 200});
    ASSERT_EQ(Render(state_, &loud, 1), ResultOk);
    ExpectPainted(window_, Area, Rgb(254, 254, 254));

    ASSERT_EQ(Render(state_, nullptr, 2), ResultOk);

    const RenderData zeros{};
    EXPECT_EQ(std::memcmp(&state_->renderCopy, &zeros, sizeof zeros), 0);
    EXPECT_EQ(state_->peakLevel[0], 0);
    EXPECT_EQ(state_->peakLevel[1], 0);
    EXPECT_EQ(state_->renderStamp, 2u);
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int index = 0; index < RenderSamples; ++index) {
            ASSERT_EQ(state_->signedWave[channel][index], loud.wave[channel][index] - 128);
        }
    }
    ExpectPainted(window_, Area, Rgb(0, 0, 0));
}

// The rectangle lies partly left of and above the client area: the part inside is painted.
TEST_F(RenderTest, RectangleWithNegativeEdgesPaintsThePartInside) {
    constexpr HostRect offCorner{-5, -7, 10, 12};
    ASSERT_EQ(Show(state_, window_.Handle(), offCorner), ResultOk);
    window_.Fill(Background);
    const RenderData loud = MakeRecord({255, 255}, {128, 128});

    ASSERT_EQ(Render(state_, &loud), ResultOk);

    EXPECT_EQ(window_.Pixel(0, 0), Rgb(0, 0, 254));
    EXPECT_EQ(window_.Pixel(11, 9), Rgb(0, 0, 254));
    EXPECT_EQ(window_.Pixel(12, 0), Background);
    EXPECT_EQ(window_.Pixel(0, 10), Background);
    EXPECT_EQ(window_.Pixel(12, 10), Background);
}

}  // namespace
}  // namespace tintvis_test
