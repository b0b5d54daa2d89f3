// The WAV parser as hostsim plays it: a block at a time, from a source whose size is known (a
// file on disk, memory) or not (a pipe), and files cut short, which play what they hold.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "pipe_source.h"
#include "wav_builder.h"
#include "tools/hostsim/songs/wav_reader.h"
#include "whole_song.h"

namespace {

using hostsim::AudioBlock;
using hostsim::ByteSource;
using hostsim::SpanSource;
using hostsim::StreamLength;
using hostsim::WavStream;
using hostsim_test::DecodeWav;

enum class Source { File, Pipe };

std::unique_ptr<ByteSource> MakeSource(Source source, const std::vector<uint8_t>& bytes) {
    if (source == Source::File) return std::make_unique<SpanSource>(bytes);
    return std::make_unique<PipeSource>(bytes, 1000);  // reads that end inside headers and frames
}

const char* SourceName(Source source) { return source == Source::File ? "file" : "pipe"; }

// What a whole read of a stream gave: its blocks joined, and each warning it gave.
struct Played {
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> render[2];
    std::vector<std::string> warnings;
    std::vector<size_t> blockFrames;
};

Played ReadAll(WavStream& stream, size_t blockFrames) {
    Played played;
    const auto warned = [&] {
        if (std::string warning = stream.TakeWarning(); !warning.empty())
            played.warnings.push_back(std::move(warning));
    };
    warned();
    AudioBlock block;
    for (;;) {
        const auto read = stream.Read(blockFrames, block);
        EXPECT_TRUE(read.has_value()) << read.error();
        if (!read) break;
        warned();
        EXPECT_EQ(block.Frames(), *read);
        EXPECT_EQ(block.pcm.size(), *read * stream.Format().FrameBytes());
        if (*read == 0) break;
        played.blockFrames.push_back(*read);
        played.pcm.insert(played.pcm.end(), block.pcm.begin(), block.pcm.end());
        for (size_t k = 0; k < 2; ++k)
            played.render[k].insert(played.render[k].end(), block.render.channel[k].begin(),
                                    block.render.channel[k].end());
    }
    // The end stays the end.
    const auto after = stream.Read(blockFrames, block);
    EXPECT_TRUE(after.has_value() && *after == 0);
    return played;
}

// 5000 frames of 24-bit stereo that differ from frame to frame.
WavShape LongStereo24() {
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < 5000; ++i) {
        samples.push_back((i * 7919) % 8388607 - 4194304);
        samples.push_back(4194304 - (i * 104729) % 8388607);
    }
    WavShape shape;
    shape.bitsPerSample = 24;
    shape.data = Samples24(samples);
    return shape;
}

// The sizes that streaming writers leave in the header: no lengths, and nothing cut short.
constexpr int64_t AsWritten = -1;
constexpr int64_t ToTheEnd = 0xFFFFFFFF;
constexpr int64_t Unwritten = 0x7FFFF000;
constexpr int64_t UnwrittenForm =
    Unwritten + 36;  // the RIFF size a writer of that data size leaves

struct BlockCase {
    const char* name;
    Source source;
    size_t blockFrames;
    int64_t riffSize;  // as the header gives it; AsWritten: the size of what follows
    int64_t dataSize;  // AsWritten: the size of the samples
    StreamLength::Kind length;
};

// clang-format off
const BlockCase BlockCases[] = {
    {"file, one frame a block", Source::File, 1, AsWritten, AsWritten, StreamLength::Kind::Exact},
    {"file, blocks of 3 frames", Source::File, 3, AsWritten, AsWritten, StreamLength::Kind::Exact},
    {"file, blocks of 512 frames", Source::File, 512, AsWritten, AsWritten, StreamLength::Kind::Exact},
    {"file, one block larger than the song", Source::File, 100000, AsWritten, AsWritten, StreamLength::Kind::Exact},
    {"file of a streaming writer", Source::File, 512, ToTheEnd, ToTheEnd, StreamLength::Kind::Exact},
    {"file, data size 0x7FFFF000", Source::File, 512, UnwrittenForm, Unwritten, StreamLength::Kind::Exact},
    {"file, RIFF and data sizes 0", Source::File, 512, 0, 0, StreamLength::Kind::Exact},
    {"pipe, one frame a block", Source::Pipe, 1, AsWritten, AsWritten, StreamLength::Kind::Estimated},
    {"pipe, blocks of 512 frames", Source::Pipe, 512, AsWritten, AsWritten, StreamLength::Kind::Estimated},
    {"pipe of a streaming writer", Source::Pipe, 512, ToTheEnd, ToTheEnd, StreamLength::Kind::Unknown},
    {"pipe, data size 0x7FFFF000", Source::Pipe, 512, UnwrittenForm, Unwritten, StreamLength::Kind::Unknown},
    {"pipe, data size 0x7FFFF000 in a form of 0xFFFFFFFF", Source::Pipe, 512, ToTheEnd, Unwritten, StreamLength::Kind::Unknown},
    {"pipe, data size 0xFFFFFFFF in a form of 0x7FFFF024", Source::Pipe, 512, UnwrittenForm, ToTheEnd, StreamLength::Kind::Unknown},
    {"pipe, RIFF and data sizes 0", Source::Pipe, 512, 0, 0, StreamLength::Kind::Unknown},
};
// clang-format on

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class WavStreamBlocks : public testing::TestWithParam<BlockCase> {};

// Each block carries the file's own frames and their render samples; joined, the blocks are the
// samples of the whole file, as the parser reads them at once from memory. The sizes a streaming
// writer leaves are no length, nor a cut where the samples end before them: no warning.
TEST_P(WavStreamBlocks, GiveTheFramesOfTheFileInOrder) {
    const BlockCase& c = GetParam();
    WavShape shape = LongStereo24();
    shape.riffSizeField = c.riffSize;
    shape.dataSizeField = c.dataSize;
    const std::vector<uint8_t> bytes = BuildWav(shape);
    const auto whole = DecodeWav(BuildWav(LongStereo24()));
    ASSERT_TRUE(whole.has_value()) << whole.error();
    ASSERT_EQ(whole->audio.SampleCount(), 5000u);

    auto opened = WavStream::Open(MakeSource(c.source, bytes));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    WavStream& stream = **opened;
    EXPECT_EQ(stream.Format().channels, 2u);
    EXPECT_EQ(stream.Format().bitsPerSample, 24u);
    EXPECT_EQ(stream.Format().sampleRate, 44100u);
    EXPECT_EQ(stream.Length().kind, c.length);
    if (c.length != StreamLength::Kind::Unknown) {
        EXPECT_EQ(stream.Length().frames, 5000u);
    }
    const Played played = ReadAll(stream, c.blockFrames);
    EXPECT_EQ(played.pcm, shape.data);
    EXPECT_EQ(played.render[0], whole->audio.channel[0]);
    EXPECT_EQ(played.render[1], whole->audio.channel[1]);
    EXPECT_TRUE(played.warnings.empty());
    // Every block is as long as asked but the last.
    ASSERT_FALSE(played.blockFrames.empty());
    for (size_t i = 0; i + 1 < played.blockFrames.size(); ++i)
        ASSERT_EQ(played.blockFrames[i], c.blockFrames) << "block " << i;
}

INSTANTIATE_TEST_SUITE_P(EachSource, WavStreamBlocks, testing::ValuesIn(BlockCases),
                         test_helpers::CaseName);

// ---- Files cut short ----

struct CutCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    std::vector<uint8_t> channel0;  // of the frames that play
    const char* warning;            // the one warning, the same from a file and a pipe
};

// Four frames of 16-bit stereo, left 0.5, -0.5, 0.25, -0.25 of full scale.
WavShape FourFrames() {
    WavShape shape;
    shape.data = Samples16({16384, 0, -16384, 0, 8192, 0, -8192, 0});
    return shape;
}

std::vector<uint8_t> WithoutLast(std::vector<uint8_t> bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

const CutCase CutCases[] = {
    {"a download cut inside the third frame: two frames play",
     [] { return WithoutLast(BuildWav(FourFrames()), 7); },
     {192, 64},
     "the file is cut short: its \"data\" chunk counts 16 bytes, 9 are there"},
    {"cut at a frame's end: the three frames before it play",
     [] { return WithoutLast(BuildWav(FourFrames()), 4); },
     {192, 64, 160},
     "the file is cut short: its \"data\" chunk counts 16 bytes, 12 are there"},
    {"a data size beyond the end of a file whose RIFF size ends with it",
     [] {
         WavShape shape = FourFrames();
         shape.dataSizeField = 1000;
         return BuildWav(shape);
     },
     {192, 64, 160, 96},
     "the file is cut short: its \"data\" chunk counts 1000 bytes, 16 are there"},
    {"a streaming writer's RIFF size with a data size, cut",
     [] {
         WavShape shape = FourFrames();
         shape.riffSizeField = 0;
         return WithoutLast(BuildWav(shape), 8);
     },
     {192, 64},
     "the file is cut short: its \"data\" chunk counts 16 bytes, 8 are there"},
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class WavStreamCut : public testing::TestWithParam<CutCase> {};

TEST_P(WavStreamCut, PlaysTheWholeFramesItHoldsWithOneWarning) {
    const CutCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.file();
    for (const Source source : {Source::File, Source::Pipe}) {
        SCOPED_TRACE(SourceName(source));
        auto opened = WavStream::Open(MakeSource(source, bytes));
        ASSERT_TRUE(opened.has_value()) << opened.error();
        if (source == Source::File) {
            // The file's size tells where the cut is: the length is that of what is there.
            EXPECT_TRUE((*opened)->Length().IsExact());
            EXPECT_EQ((*opened)->Length().frames, c.channel0.size());
        }
        const Played played = ReadAll(**opened, 512);
        EXPECT_EQ(played.render[0], c.channel0);
        EXPECT_EQ(played.warnings, std::vector<std::string>{c.warning});
    }
    // Read whole, the same frames and the same warning.
    const auto whole = DecodeWav(bytes);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    EXPECT_EQ(whole->audio.channel[0], c.channel0);
    EXPECT_EQ(whole->warning, c.warning);
}

INSTANTIATE_TEST_SUITE_P(EachCut, WavStreamCut, testing::ValuesIn(CutCases),
                         test_helpers::CaseName);

struct CutBeforeSamplesCase {
    const char* name;
    size_t keep;  // bytes of FourFrames() that are there
    Source source;
    const char* error;
};

// clang-format off
const CutBeforeSamplesCase CutBeforeSamplesCases[] = {
    {"inside the first frame, file", 44 + 3, Source::File, "the file is cut short: its \"data\" chunk counts 16 bytes, 3 are there"},
    {"inside the first frame, pipe", 44 + 3, Source::Pipe, "the file is cut short: its \"data\" chunk counts 16 bytes, 3 are there"},
    {"inside the data chunk's header, file", 40, Source::File, "the file is cut short: its RIFF header counts 52 bytes, 32 follow it"},
    {"inside the data chunk's header, pipe", 40, Source::Pipe, "the chunk header at byte 36 is cut short: 4 bytes of 8"},
    {"inside the format, pipe", 30, Source::Pipe, "its \"fmt \" chunk of 16 bytes runs past the end of the file"},
    {"inside the RIFF header, pipe", 10, Source::Pipe, "the file is 10 bytes, too short for a RIFF header"},
};
// clang-format on

void PrintTo(const CutBeforeSamplesCase& c, std::ostream* out) { *out << c.name; }

class WavStreamCutBeforeSamples : public testing::TestWithParam<CutBeforeSamplesCase> {};

TEST_P(WavStreamCutBeforeSamples, IsRefusedWithOneLine) {
    const CutBeforeSamplesCase& c = GetParam();
    std::vector<uint8_t> bytes = BuildWav(FourFrames());
    ASSERT_EQ(bytes.size(), 60u);
    bytes.resize(c.keep);
    const auto opened = WavStream::Open(MakeSource(c.source, bytes));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(EachPlace, WavStreamCutBeforeSamples,
                         testing::ValuesIn(CutBeforeSamplesCases), test_helpers::CaseName);

// What saves frames needs the frame count first: a pipe that does not tell its length is read
// ahead, and then gives the same frames, its PCM and its warning as it would have.
TEST(WithExactLength, ReadsAheadAPipeOfUnknownLength) {
    WavShape shape = LongStereo24();
    shape.riffSizeField = 0xFFFFFFFF;
    shape.dataSizeField = 0xFFFFFFFF;
    std::vector<uint8_t> bytes = BuildWav(shape);
    for (const size_t cut : {size_t{0}, size_t{5}}) {
        SCOPED_TRACE(cut ? "cut inside a frame" : "whole");
        // A cut inside the data of a streaming writer's file drops the partial frame, silently.
        const std::vector<uint8_t> piped(bytes.begin(),
                                         bytes.end() - static_cast<std::ptrdiff_t>(cut));
        auto opened = WavStream::Open(MakeSource(Source::Pipe, piped));
        ASSERT_TRUE(opened.has_value()) << opened.error();
        ASSERT_EQ((*opened)->Length().kind, StreamLength::Kind::Unknown);
        auto exact = hostsim::WithExactLength(std::move(*opened));
        ASSERT_TRUE(exact.has_value()) << exact.error();
        hostsim::AudioStream& stream = **exact;
        const size_t frames = cut ? 4999 : 5000;
        EXPECT_TRUE(stream.Length().IsExact());
        EXPECT_EQ(stream.Length().frames, frames);
        EXPECT_EQ(stream.Format().bitsPerSample, 24u);
        AudioBlock block;
        std::vector<uint8_t> pcm;
        size_t read = 0;
        for (;;) {
            const auto got = stream.Read(512, block);
            ASSERT_TRUE(got.has_value()) << got.error();
            if (*got == 0) break;
            read += *got;
            pcm.insert(pcm.end(), block.pcm.begin(), block.pcm.end());
        }
        EXPECT_EQ(read, frames);
        EXPECT_EQ(pcm, std::vector<uint8_t>(
                           shape.data.begin(),
                           shape.data.begin() + static_cast<std::ptrdiff_t>(6 * frames)));
    }
}

// A cut the pipe shows at its end is warned of once, also when it was read ahead.
TEST(WithExactLength, PassesOnTheWarningOfAPipeCutShort) {
    std::vector<uint8_t> bytes = BuildWav(FourFrames());
    bytes.resize(bytes.size() - 7);
    auto opened = WavStream::Open(MakeSource(Source::Pipe, bytes));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto exact = hostsim::WithExactLength(std::move(*opened));
    ASSERT_TRUE(exact.has_value()) << exact.error();
    EXPECT_EQ((*exact)->Length().frames, 2u);
    EXPECT_EQ((*exact)->TakeWarning(),
              "the file is cut short: its \"data\" chunk counts 16 bytes, 9 are there");
    EXPECT_EQ((*exact)->TakeWarning(), "");
}

}  // namespace
