// The capture through "vrnd" on the real DLL, at the edges of its 16-samples-a-step loop: whole
// channels of each sample value that the rules single out, one such sample at every position of
// a channel, and records handed over at every alignment. No target window: only the state is
// read back.
//
// Expected values come from the sample rules: the signed value is the sample minus 128; a
// sample adds its distance from 128 to the peak, except that a sample of 0 adds nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

constexpr uint8_t Silence = 128;

int Distance(uint8_t sample) {
    return sample == 0 ? 0 : (sample >= 128 ? sample - 128 : 128 - sample);
}

// Everything one capture of `record` must leave in the state: the copy, every signed value of
// both channels and both peaks.
void ExpectCaptured(const VisualState* state, const RenderData& record, uint8_t peak0,
                    uint8_t peak1) {
    EXPECT_EQ(std::memcmp(&state->renderCopy, &record, sizeof record), 0) << "renderCopy";
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int index = 0; index < RenderSamples; ++index) {
            ASSERT_EQ(state->signedWave[channel][index], record.wave[channel][index] - 128)
                << "channel " << channel << ", sample " << index;
        }
    }
    EXPECT_EQ(state->peakLevel[0], peak0);
    EXPECT_EQ(state->peakLevel[1], peak1);
}

RenderData SilentRecord() { return MakeRecord({Silence, Silence}, {Silence, Silence}); }

class Capture : public InstanceTest {};

// A whole channel after a rule; the other channel is silent.
struct ChannelCase {
    const char* name;
    uint8_t (*sample)(int index);
    uint8_t peak;
};

const ChannelCase channelCases[] = {
    {"all 0", [](int) -> uint8_t { return 0; }, 0},
    {"all 1", [](int) -> uint8_t { return 1; }, 127},
    {"all 127", [](int) -> uint8_t { return 127; }, 1},
    {"all 128", [](int) -> uint8_t { return 128; }, 0},
    {"all 129", [](int) -> uint8_t { return 129; }, 1},
    {"all 255", [](int) -> uint8_t { return 255; }, 127},
    // Every byte value twice over: 1 and 255 give 127, 0 gives nothing.
    {"every value in turn", [](int index) -> uint8_t { return static_cast<uint8_t>(index); }, 127},
    {"every value downwards",
     [](int index) -> uint8_t { return static_cast<uint8_t>(255 - index); }, 127},
    // Without 0, 1 and 255 the largest distance is 126, from 2 and 254.
    {"every value from 2 to 254",
     [](int index) -> uint8_t { return static_cast<uint8_t>(2 + index % 253); }, 126},
    // 0 and 1 alternate in every lane, then swap lanes half way.
    {"0 and 1 changing lanes",
     [](int index) -> uint8_t { return static_cast<uint8_t>((index + index / 256) % 2); }, 127},
    // Zeros everywhere but one 127 in each step of 16 samples, in a lane that moves.
    {"zeros and a wandering 127",
     [](int index) -> uint8_t { return index % 16 == (index / 16) % 16 ? 127 : 0; }, 1},
};

class WholeChannel : public Capture, public testing::WithParamInterface<ChannelCase> {};

TEST_P(WholeChannel, GivesTheSignedValuesAndThePeakOfTheRules) {
    const ChannelCase& row = GetParam();
    for (int channel = 0; channel < RenderChannels; ++channel) {
        SCOPED_TRACE(testing::Message() << "in channel " << channel);
        RenderData record = SilentRecord();
        int largest = 0;
        for (int index = 0; index < RenderSamples; ++index) {
            record.wave[channel][index] = row.sample(index);
            largest = std::max(largest, Distance(row.sample(index)));
        }
        ASSERT_EQ(largest, row.peak) << "the row's peak disagrees with its samples";

        ASSERT_EQ(Render(state_, &record), ResultOk);

        const uint8_t peak0 = channel == 0 ? row.peak : 0;
        const uint8_t peak1 = channel == 1 ? row.peak : 0;
        ExpectCaptured(state_, record, peak0, peak1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WholeChannel, testing::ValuesIn(channelCases),
                         test_helpers::CaseName);

// One sample in a channel of another value, at each of its 512 positions in turn (every lane of
// every step); the other channel is silent.
struct LoneSampleCase {
    const char* name;
    uint8_t background;
    uint8_t sample;
    uint8_t peak;
};

const LoneSampleCase loneSampleCases[] = {
    {"a 1 among zeros", 0, 1, 127},   {"a 255 in silence", Silence, 255, 127},
    {"a 127 among zeros", 0, 127, 1}, {"a 129 among zeros", 0, 129, 1},
    {"a 128 among zeros", 0, 128, 0}, {"a 0 in silence", Silence, 0, 0},
    {"a 0 among 129s", 129, 0, 1},    {"a 200 among 64s", 64, 200, 72},
    {"a 254 among 1s", 1, 254, 127},
};

class LoneSample : public Capture, public testing::WithParamInterface<LoneSampleCase> {};

TEST_P(LoneSample, CountsAsTheRulesSayAtEveryPosition) {
    const LoneSampleCase& row = GetParam();
    ASSERT_EQ(std::max(Distance(row.background), Distance(row.sample)), row.peak)
        << "the row's peak disagrees with its samples";
    for (int channel = 0; channel < RenderChannels; ++channel) {
        for (int position = 0; position < RenderSamples; ++position) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << ", position " << position);
            RenderData record = SilentRecord();
            std::memset(record.wave[channel], row.background, RenderSamples);
            record.wave[channel][position] = row.sample;

            ASSERT_EQ(Render(state_, &record), ResultOk);

            ASSERT_NO_FATAL_FAILURE(ExpectCaptured(state_, record, channel == 0 ? row.peak : 0,
                                                   channel == 1 ? row.peak : 0));
            if (HasFailure()) {
                return;  // one position is enough to see the fault
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoneSample, testing::ValuesIn(loneSampleCases),
                         test_helpers::CaseName);

// The host's record may lie at any address: the capture reads it whole, whatever its alignment.
TEST_F(Capture, ReadsARecordAtEveryAlignment) {
    constexpr int Alignments = 16;
    alignas(16) uint8_t buffer[sizeof(RenderData) + Alignments];
    for (int offset = 0; offset < Alignments; ++offset) {
        SCOPED_TRACE(testing::Message() << "record at 16-byte boundary + " << offset);
        for (std::size_t index = 0; index < sizeof buffer; ++index) {
            buffer[index] = static_cast<uint8_t>(index * 37 + static_cast<std::size_t>(offset));
        }
        const auto* record = reinterpret_cast<const RenderData*>(buffer + offset);
        int peaks[RenderChannels] = {0, 0};
        for (int channel = 0; channel < RenderChannels; ++channel) {
            for (int index = 0; index < RenderSamples; ++index) {
                peaks[channel] = std::max(peaks[channel], Distance(record->wave[channel][index]));
            }
        }

        ASSERT_EQ(Render(state_, record), ResultOk);

        ASSERT_NO_FATAL_FAILURE(ExpectCaptured(state_, *record, static_cast<uint8_t>(peaks[0]),
                                               static_cast<uint8_t>(peaks[1])));
    }
}

}  // namespace
}  // namespace tintvis_test
