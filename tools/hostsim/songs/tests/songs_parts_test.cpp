// The parts of songs in that need no file: the frames cut from a song and their timing,
// playlists, and the test signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "audio_frames.h"
#include "testing/test_helpers.h"
#include "tools/hostsim/songs/frame_timing.h"
#include "tools/hostsim/songs/playlist_text.h"
#include "tools/hostsim/songs/song_frames.h"
#include "tools/hostsim/songs/test_signal.h"

namespace {

using hostsim::Audio;
using hostsim::FrameDueSeconds;
using hostsim::FrameStampMilliseconds;
using hostsim::MakeTestSignal;
using hostsim_test::FillRenderData;
using hostsim_test::FrameCount;

Audio Numbered(size_t count) {
    Audio audio;
    audio.sampleRate = 8000;
    for (size_t i = 0; i < count; ++i) {
        audio.channel[0].push_back(static_cast<uint8_t>(i % 251));
        audio.channel[1].push_back(static_cast<uint8_t>(255 - i % 251));
    }
    return audio;
}

TEST(FrameCount, CountsFramesOf512Samples) {
    const struct {
        size_t samples, frames;
    } cases[] = {{0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {1024, 2}, {44100, 87}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(FrameCount(Numbered(c.samples)), c.frames);
    }
}

TEST(FillRenderData, PutsSampleIOfChannelKAtByte1Plus512KPlusI) {
    const Audio audio = Numbered(512 + 100);
    RenderData record;
    std::memset(&record, 0xAB, sizeof record);
    FillRenderData(audio, 1, record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[0], 0);
    for (size_t i = 0; i < 512; ++i) {
        SCOPED_TRACE(i);
        const size_t source = 512 + i;
        EXPECT_EQ(bytes[1 + i], i < 100 ? source % 251 : 128u);  // the last frame ends in silence
        EXPECT_EQ(bytes[1 + 512 + i], i < 100 ? 255 - source % 251 : 128u);
    }
    EXPECT_TRUE(std::all_of(bytes + 1025, bytes + 2050, [](uint8_t b) { return b == 0; }));
}

TEST(FrameDueSeconds, FollowsTheSampleRate) {
    Audio audio = Numbered(10);
    audio.sampleRate = 44100;
    EXPECT_DOUBLE_EQ(FrameDueSeconds(audio.sampleRate, 0), 0.0);
    EXPECT_DOUBLE_EQ(FrameDueSeconds(audio.sampleRate, 86), 86.0 * 512 / 44100);
}

TEST(FrameStampMilliseconds, RoundsDownExactly) {
    const struct {
        uint32_t rate;
        size_t frame;
        uint32_t stamp;
    } cases[] = {{8000, 1, 64},    {8000, 2, 128}, {44100, 1, 11},
                 {44100, 86, 998}, {48000, 3, 32}, {11025, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, frame " << c.frame);
        Audio audio;
        audio.sampleRate = c.rate;
        EXPECT_EQ(FrameStampMilliseconds(audio.sampleRate, c.frame), c.stamp);
    }
}

// The peak of one channel over the frame that holds `fraction` of the run, as the plug-in
// counts it: the largest distance from 128, samples of 0 not counted.
int PeakNear(const Audio& audio, int channel, double fraction) {
    const size_t frame = static_cast<size_t>(fraction * static_cast<double>(FrameCount(audio) - 1));
    RenderData record;
    FillRenderData(audio, frame, record);
    int peak = 0;
    for (const uint8_t s : record.wave[channel])
        if (s != 0) peak = std::max(peak, std::abs(int{s} - 128));
    return peak;
}

TEST(MakeTestSignal, MovesTheTwoChannelsDifferently) {
    const Audio audio = MakeTestSignal(3.0);
    EXPECT_EQ(audio.sampleRate, 44100u);
    EXPECT_EQ(audio.SampleCount(), 132300u);
    const struct {
        double fraction;
        int lowest0, highest0, lowest1, highest1;
    } cases[] = {
        {0.0, 0, 3, 0, 3},         // both start silent
        {0.25, 28, 36, 122, 127},  // channel 0 a quarter up, channel 1 at its first swell
        {0.5, 60, 67, 0, 3},       // channel 0 half up, channel 1 silent between its swells
        {0.75, 92, 99, 122, 127},  // channel 1 at its second swell
        {1.0, 122, 127, 0, 3},     // channel 0 full, channel 1 silent again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_GE(PeakNear(audio, 0, c.fraction), c.lowest0);
        EXPECT_LE(PeakNear(audio, 0, c.fraction), c.highest0);
        EXPECT_GE(PeakNear(audio, 1, c.fraction), c.lowest1);
        EXPECT_LE(PeakNear(audio, 1, c.fraction), c.highest1);
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::count(audio.channel[k].begin(), audio.channel[k].end(), 0), 0)
            << "a sample of 0 never counts";
}

struct PlaylistCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

const PlaylistCase PlaylistCases[] = {
    {"plain lines, relative to the playlist's folder",
     "a.wav\nsub\\b.mp3\n",
     {"C:\\music\\a.wav", "C:\\music\\sub\\b.mp3"}},
    {"the extended format's lines, blanks and CR LF",
     "#EXTM3U\r\n#EXTINF:123,Someone - Something\r\n  a.wav  \r\n\r\n\t\r\nb.flac",
     {"C:\\music\\a.wav", "C:\\music\\b.flac"}},
    {"absolute paths as they are",
     "D:\\x.wav\n\\\\server\\share\\y.wav\n/z.wav\n",
     {"D:\\x.wav", "\\\\server\\share\\y.wav", "/z.wav"}},
    {"a byte-order mark",
     "\xEF\xBB\xBF"
     "a.wav\n",
     {"C:\\music\\a.wav"}},
    {"nothing but comments", "#EXTM3U\n# x.wav\n", {}},
    {"empty", "", {}},
};

TEST(PlaylistEntries, ListsTheSongsOfAPlaylist) {
    for (const PlaylistCase& c : PlaylistCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostsim::PlaylistEntries(c.text, "C:\\music"), c.entries);
    }
}

TEST(PlaylistEntries, KnowsPlaylistsAndSongsByTheirExtension) {
    for (const char* playlist : {"a.m3u", "A.M3U8", "C:\\x.y\\list.m3u"}) {
        EXPECT_TRUE(hostsim::IsPlaylistName(playlist)) << playlist;
        EXPECT_FALSE(hostsim::IsSongName(playlist)) << playlist;
    }
    for (const char* song : {"a.wav", "b.MP3", "c.flac", "d.m4a", "e.ogg", "f.wma"})
        EXPECT_TRUE(hostsim::IsSongName(song)) << song;
    for (const char* other : {"notes.txt", "cover.jpg", "wav", "C:\\a.wav\\readme", "m3u"}) {
        EXPECT_FALSE(hostsim::IsSongName(other)) << other;
        EXPECT_FALSE(hostsim::IsPlaylistName(other)) << other;
    }
}

struct SongFramesCase {
    const char* name;
    size_t samples;    // of the song, at 8000 Hz
    size_t readAhead;  // frames asked for ahead of each one taken
};

const SongFramesCase SongFramesCases[] = {
    {"one sample", 1, 1},         {"a frame less one", 511, 1},
    {"one whole frame", 512, 1},  {"a frame and one", 513, 1},
    {"several blocks", 20000, 1}, {"several blocks, read far ahead", 20000, 30},
};

void PrintTo(const SongFramesCase& c, std::ostream* out) { *out << c.name; }

class SongFramesCut : public testing::TestWithParam<SongFramesCase> {};

// Every sample reaches its frame once and in order, the last frame filled up with silence, and
// every sample's PCM goes to the player once, before its frame is taken.
TEST_P(SongFramesCut, EverySampleOnceInOrder) {
    const SongFramesCase& c = GetParam();
    hostsim::Audio audio;
    audio.sampleRate = 8000;
    for (size_t i = 0; i < c.samples; ++i) {
        audio.channel[0].push_back(static_cast<uint8_t>(1 + i % 251));
        audio.channel[1].push_back(static_cast<uint8_t>(255 - i % 253));
    }
    const hostsim::Audio expected = audio;
    std::vector<std::string> warnings;
    hostsim::SongFrames song(hostsim::MakeMemoryStream(std::move(audio), "a ramp"),
                             [&](const std::string& warning) { warnings.push_back(warning); });
    EXPECT_TRUE(song.LengthKnown());
    const size_t frames = (c.samples + 511) / 512;
    EXPECT_EQ(song.FrameCount(), frames);
    EXPECT_DOUBLE_EQ(song.Seconds(), static_cast<double>(c.samples) / 8000);

    size_t pcmBytes = 0;
    std::vector<uint8_t> got[2];
    for (;;) {
        const auto read =
            song.ReadAhead((got[0].size() / 512 + c.readAhead) * 512,
                           [&](std::span<const uint8_t> pcm) { pcmBytes += pcm.size(); });
        ASSERT_TRUE(read.has_value()) << read.error();
        if (!song.HasFrame()) break;
        // What was handed over covers the frame about to be taken.
        EXPECT_GE(pcmBytes, std::min(c.samples, (got[0].size() / 512 + 1) * 512) * 2);
        RenderData record;
        song.TakeFrame(record);
        for (int k = 0; k < 2; ++k)
            got[k].insert(got[k].end(), record.wave[k], record.wave[k] + 512);
    }
    EXPECT_TRUE(song.Ended());
    EXPECT_EQ(pcmBytes, c.samples * 2);  // two channels of 8 bits, the memory stream's PCM
    ASSERT_EQ(got[0].size(), frames * 512);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(
            std::equal(expected.channel[k].begin(), expected.channel[k].end(), got[k].begin()));
        EXPECT_TRUE(std::all_of(got[k].begin() + static_cast<std::ptrdiff_t>(c.samples),
                                got[k].end(), [](uint8_t s) { return s == 128; }));
    }
    EXPECT_EQ(song.FrameCount(), frames);
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, SongFramesCut, testing::ValuesIn(SongFramesCases),
                         test_helpers::CaseName);

// A song from a pipe whose frames come a few at a time: `Arrive` lets more come, and a read never
// asks for more than have come, as one that waited for the writer would.
class TricklingStream final : public hostsim::AudioStream {
public:
    explicit TricklingStream(size_t total) : total_(total) {
        format_.channels = 2;
        format_.bitsPerSample = 8;
        format_.sampleRate = 8000;
    }
    void Arrive(size_t frames) { arrived_ = std::min(total_, arrived_ + frames); }

    const hostsim::PcmFormat& Format() const override { return format_; }
    const std::string& Description() const override { return description_; }
    hostsim::StreamLength Length() const override { return {}; }
    size_t FramesReady() const override {
        return arrived_ == total_ ? hostsim::AllReady : arrived_ - at_;
    }
    result::Result<size_t> Read(size_t maxFrames, hostsim::AudioBlock& block) override {
        EXPECT_LE(maxFrames, FramesReady()) << "a read that would wait for the pipe";
        block.Clear();
        block.render.sampleRate = format_.sampleRate;
        const size_t count = std::min(maxFrames, arrived_ - at_);
        for (size_t i = 0; i < count; ++i) {
            const auto sample = static_cast<uint8_t>((at_ + i) % 251);
            block.pcm.insert(block.pcm.end(), {sample, sample});
            block.render.channel[0].push_back(sample);
            block.render.channel[1].push_back(sample);
        }
        at_ += count;
        return count;
    }

private:
    hostsim::PcmFormat format_;
    std::string description_ = "a trickle";
    size_t total_;
    size_t arrived_ = 0;
    size_t at_ = 0;  // frames given
};

// A frame waits until all of it has come (the last of the song may be shorter); meanwhile the
// song has not ended, and the PCM of what came goes to the player at once.
TEST(SongFramesFromAPipe, TakeWhatHasComeAndWaitForTheRestOfAFrame) {
    auto stream = std::make_unique<TricklingStream>(1100);
    TricklingStream& pipe = *stream;
    hostsim::SongFrames song(std::move(stream), [](const std::string&) {});
    size_t pcmBytes = 0;
    const auto readAhead = [&] {
        const auto read =
            song.ReadAhead(100000, [&](std::span<const uint8_t> pcm) { pcmBytes += pcm.size(); });
        ASSERT_TRUE(read.has_value()) << read.error();
    };
    readAhead();
    EXPECT_FALSE(song.HasFrame());
    EXPECT_FALSE(song.Ended());

    pipe.Arrive(300);
    readAhead();
    EXPECT_EQ(song.SamplesRead(), 300u);
    EXPECT_EQ(pcmBytes, 600u);
    EXPECT_FALSE(song.HasFrame());  // 300 of its 512 samples
    EXPECT_FALSE(song.Ended());

    pipe.Arrive(300);
    readAhead();
    ASSERT_TRUE(song.HasFrame());
    RenderData record;
    song.TakeFrame(record);
    EXPECT_EQ(record.wave[0][511], 511 % 251);
    EXPECT_FALSE(song.HasFrame());  // 88 samples of the next

    pipe.Arrive(500);  // the song's end: 1100 samples, the last frame 76 of them
    readAhead();
    EXPECT_TRUE(song.Ended());
    ASSERT_TRUE(song.HasFrame());
    song.TakeFrame(record);
    ASSERT_TRUE(song.HasFrame());
    song.TakeFrame(record);
    EXPECT_EQ(record.wave[1][75], 1099 % 251);
    EXPECT_EQ(record.wave[1][76], 128);  // filled up with silence
    EXPECT_FALSE(song.HasFrame());
    EXPECT_EQ(pcmBytes, 2200u);
}

}  // namespace
