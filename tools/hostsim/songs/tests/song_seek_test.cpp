// Songs sought in: after a seek to a frame, each kind of stream gives the frames of the song from
// that frame on, exactly as a read from the start would have given them there; past the end it
// gives none, and a seek back from the end plays again. A pipe cannot go back, says so, and reads
// on from where it was. The SongFrames above them keep the song's length through a seek.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "pipe_source.h"
#include "tools/hostsim/songs/audio_file.h"
#include "tools/hostsim/songs/audio_stream.h"
#include "tools/hostsim/songs/song_frames.h"
#include "tools/hostsim/songs/wav_reader.h"
#include "tools/hostsim/tests/songs.h"
#include "wav_builder.h"
#include "whole_song.h"

namespace {

using hostsim::Audio;
using hostsim::AudioBlock;
using hostsim::AudioStream;
using hostsim::AudioStreamPointer;

constexpr size_t SongFrameCount = 20000;  // of the WAV songs below

// 20000 frames of 16-bit stereo that differ from frame to frame, so that a frame out of place
// shows.
const std::vector<uint8_t>& MovingWav(int64_t dataSizeField = -1) {
    static std::vector<uint8_t> plain, streamed;
    std::vector<uint8_t>& wav = dataSizeField == -1 ? plain : streamed;
    if (wav.empty()) {
        std::vector<int16_t> samples;
        for (int32_t i = 0; i < static_cast<int32_t>(SongFrameCount); ++i) {
            samples.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
            samples.push_back(static_cast<int16_t>(32767 - (i * 104729) % 65536));
        }
        WavShape shape;
        shape.data = Samples16(samples);
        shape.dataSizeField = dataSizeField;
        if (dataSizeField != -1) shape.riffSizeField = 0xFFFFFFFF;
        wav = BuildWav(shape);
    }
    return wav;
}

std::string WrittenSong(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Joined(FreshFolder("seek_" + name), name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
}

result::Result<AudioStreamPointer> WavInMemory() {
    auto opened = hostsim::WavStream::Open(std::make_unique<hostsim::SpanSource>(MovingWav()));
    if (!opened) return result::Failure(opened.error());
    return AudioStreamPointer(std::move(*opened));
}

result::Result<AudioStreamPointer> ReadAheadPipe() {
    auto opened = hostsim::WavStream::Open(std::make_unique<PipeSource>(MovingWav(), 1000));
    if (!opened) return result::Failure(opened.error());
    return hostsim::WithExactLength(std::move(*opened));
}

result::Result<AudioStreamPointer> MemorySong() {
    auto whole = hostsim_test::DecodeWav(MovingWav());
    if (!whole) return result::Failure(whole.error());
    return hostsim::MakeMemoryStream(std::move(whole->audio), "moving");
}

struct SeekCase {
    const char* name;
    std::function<result::Result<AudioStreamPointer>()> open;
};

const SeekCase SeekCases[] = {
    {"a WAV file in memory", WavInMemory},
    {"a WAV file on disk",
     [] { return hostsim::OpenAudioFile(WrittenSong("moving.wav", MovingWav())); }},
    {"a WAV file on disk of a streaming writer",
     [] { return hostsim::OpenAudioFile(WrittenSong("streamed.wav", MovingWav(0xFFFFFFFF))); }},
    {"a pipe's song read ahead whole", ReadAheadPipe},
    {"audio in memory", MemorySong},
    {"FLAC through the system's decoder",
     [] { return hostsim::OpenAudioFile(SongPath("levels.flac")); }},
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

// The next `count` frames of `stream` (fewer at its end), as the render channels.
Audio NextFrames(AudioStream& stream, size_t count) {
    Audio got;
    AudioBlock block;
    while (got.SampleCount() < count) {
        const auto read = stream.Read(std::min<size_t>(count - got.SampleCount(), 4096), block);
        EXPECT_TRUE(read.has_value()) << read.error();
        if (!read || *read == 0) break;
        for (size_t k = 0; k < 2; ++k)
            got.channel[k].insert(got.channel[k].end(), block.render.channel[k].begin(),
                                  block.render.channel[k].end());
    }
    return got;
}

// `count` frames of `whole` from `first` on (fewer at its end).
Audio Slice(const Audio& whole, size_t first, size_t count) {
    Audio part;
    first = std::min(first, whole.SampleCount());
    const size_t end = std::min(first + count, whole.SampleCount());
    for (size_t k = 0; k < 2; ++k)
        part.channel[k].assign(whole.channel[k].begin() + static_cast<std::ptrdiff_t>(first),
                               whole.channel[k].begin() + static_cast<std::ptrdiff_t>(end));
    return part;
}

class StreamSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(StreamSeek, GivesTheFramesFromThePlaceAskedFor) {
    auto reference = GetParam().open();
    ASSERT_TRUE(reference.has_value()) << reference.error();
    const auto read = hostsim_test::ReadWhole(**reference);
    ASSERT_TRUE(read.has_value()) << read.error();
    const Audio* whole = &read->audio;
    const size_t length = whole->SampleCount();
    ASSERT_GT(length, 15000u);

    auto opened = GetParam().open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    AudioStream& stream = **opened;
    NextFrames(stream, 5000);  // some way into the song first
    // Forward past what was read ahead, back to the start, near the end, past it, and back from
    // the end once it has been reached.
    for (const size_t frame :
         {size_t{12345}, size_t{0}, size_t{777}, length - 100, length + 5000, size_t{3000}}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto sought = stream.Seek(frame);
        ASSERT_TRUE(sought.has_value()) << sought.error();
        const Audio got = NextFrames(stream, 2000);
        EXPECT_EQ(FirstDifference(got, Slice(*whole, frame, 2000)), "");
    }
    // Read to the end, then from the start again.
    NextFrames(stream, length);
    ASSERT_TRUE(stream.Seek(0).has_value());
    EXPECT_EQ(FirstDifference(NextFrames(stream, length + 1), *whole), "");
}

INSTANTIATE_TEST_SUITE_P(EachStream, StreamSeek, testing::ValuesIn(SeekCases),
                         test_helpers::CaseName);

// The largest distance from the zero line (128) of the left channel.
int Peak(const Audio& audio) {
    int peak = 0;
    for (const uint8_t sample : audio.channel[0]) peak = std::max(peak, std::abs(sample - 128));
    return peak;
}

// levels.mp3 is a second of a tone at half scale and a second of silence; a lossy decoder's seek
// lands near the place, so only which of the two it lands in is held against it.
TEST(StreamSeek, LandsInThePartOfALossySongAskedFor) {
    auto opened = hostsim::OpenAudioFile(SongPath("levels.mp3"));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    AudioStream& stream = **opened;
    const size_t second = 44100;
    for (const double at : {1.5, 0.3, 1.2, 0.1}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(stream.Seek(static_cast<uint64_t>(at * second)).has_value());
        const Audio got = NextFrames(stream, second / 10);
        ASSERT_EQ(got.SampleCount(), second / 10);
        if (at < 1)
            EXPECT_GE(Peak(got), 58);
        else
            EXPECT_LE(Peak(got), 1);
    }
}

TEST(StreamSeek, APipeCannotGoBackAndReadsOnFromWhereItWas) {
    const std::vector<uint8_t>& wav = MovingWav();
    auto opened = hostsim::WavStream::Open(std::make_unique<PipeSource>(wav, 1000));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    hostsim::WavStream& stream = **opened;
    const auto whole = hostsim_test::DecodeWav(wav);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    NextFrames(stream, 3000);
    const auto sought = stream.Seek(0);
    ASSERT_FALSE(sought.has_value());
    EXPECT_EQ(sought.error(), "it is read once, in order, and cannot go to another place");
    EXPECT_EQ(FirstDifference(NextFrames(stream, 1000), Slice(whole->audio, 3000, 1000)), "");
}

// A stream that does not tell its length before its end (as a streaming writer's WAV file), over
// audio in memory.
class UnknownLength final : public AudioStream {
public:
    explicit UnknownLength(AudioStreamPointer inner) : inner_(std::move(inner)) {}
    const hostsim::PcmFormat& Format() const override { return inner_->Format(); }
    const std::string& Description() const override { return inner_->Description(); }
    hostsim::StreamLength Length() const override { return {}; }
    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override {
        return inner_->Read(maxFrames, block);
    }
    result::Result<void> Seek(uint64_t frame) override { return inner_->Seek(frame); }

private:
    AudioStreamPointer inner_;
};

TEST(SongFramesSeek, SendsTheFramesFromThereAndKeepsTheLengthOnceKnown) {
    auto song = MemorySong();
    ASSERT_TRUE(song.has_value()) << song.error();
    const auto whole = hostsim_test::DecodeWav(MovingWav());
    ASSERT_TRUE(whole.has_value()) << whole.error();
    hostsim::SongFrames frames(std::make_unique<UnknownLength>(std::move(*song)),
                               [](const std::string&) {});
    const size_t count = (SongFrameCount + 511) / 512;
    const auto readAll = [&] {
        while (frames.HasFrame() || !frames.Ended()) {
            ASSERT_TRUE(frames.ReadAhead(4, nullptr).has_value());
            if (!frames.HasFrame()) break;
            RenderData record;
            frames.TakeFrame(record);
        }
    };
    readAll();
    ASSERT_TRUE(frames.Ended());
    EXPECT_EQ(frames.FrameCount(), count);

    // Back to frame 10 of the render frames: its samples come next, and the length stays known.
    ASSERT_TRUE(frames.Seek(10 * 512).has_value());
    EXPECT_FALSE(frames.Ended());
    EXPECT_TRUE(frames.LengthKnown());
    EXPECT_EQ(frames.FrameCount(), count);
    ASSERT_TRUE(frames.ReadAhead(1, nullptr).has_value());
    RenderData record;
    frames.TakeFrame(record);
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(record.wave[0][i], whole->audio.channel[0][10 * 512 + i]) << i;
        ASSERT_EQ(record.wave[1][i], whole->audio.channel[1][10 * 512 + i]) << i;
    }
    readAll();
    EXPECT_EQ(frames.FrameCount(), count);
    EXPECT_DOUBLE_EQ(frames.Seconds(), static_cast<double>(SongFrameCount) / 44100);
}

}  // namespace
