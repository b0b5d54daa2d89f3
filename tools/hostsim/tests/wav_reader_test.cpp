/*
 * Checks the WAV reader against files built in memory, from two tables: broken files with the
 * exact error each must give, and sound files with the render samples they must decode to. The
 * broken ones mostly start from one sound stereo shape with a field or two bent, so that the error
 * can be traced to that change. Separate tests cover a missing file, the skipping of unrelated
 * chunks and the range of sample rates.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wav_builder.h"
#include "wav_reader.h"

namespace {

// Two sample frames of 4 bytes each, so 8 bytes of samples; the sizes in the error texts below
// follow from this.
WavShape SoundStereo16() {
    WavShape shape;
    shape.data = Samples16({100, -100, 200, -200});
    return shape;
}

// The file is a function, not bytes, so that it is built while its case runs, under the trace that
// names it. The error is the whole text expected, not a part of it.
struct BadWavCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    const char* error;
};

// Each call bends a fresh shape, so no case sees the changes of another.
std::vector<uint8_t> With(const std::function<void(WavShape&)>& bend) {
    WavShape shape = SoundStereo16();
    bend(shape);
    return BuildWav(shape);
}

// Numbers in the errors come from the shape. Three 16-bit samples are 6 bytes, one and a half
// frames of 2 * 16 / 8 = 4 bytes. A block align of 2 clashes with that same 4. The cut-short case
// claims 1000 bytes where 8 follow, and the "LIST" chunk claims 255 where 2 follow. The case with
// only 8 bytes is written out by hand, because BuildWav also writes a form tag and so gives at
// least 12.
const BadWavCase BadWavCases[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "the file is empty"},
    {"shorter than a RIFF header", [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0}; },
     "the file is 8 bytes, too short for a RIFF header"},
    {"big-endian RIFX", [] { return With([](WavShape& s) { s.riff[3] = 'X'; }); },
     "not a RIFF file (it starts with \"RIFX\")"},
    {"not a WAVE form", [] { return With([](WavShape& s) { s.form[0] = 'A'; s.form[1] = 'V'; s.form[2] = 'I'; s.form[3] = ' '; }); },
     "a RIFF file of form \"AVI \", not \"WAVE\""},
    {"no chunks at all", [] { return With([](WavShape& s) { s.writeFormat = false; s.writeData = false; }); },
     "it has no \"fmt \" chunk"},
    {"samples before the format", [] { return With([](WavShape& s) { s.dataFirst = true; }); },
     "its \"data\" chunk comes before any \"fmt \" chunk"},
    {"format but no samples", [] { return With([](WavShape& s) { s.writeData = false; }); }, "it has no \"data\" chunk"},
    {"format chunk too short", [] { return With([](WavShape& s) { s.fmtSize = 14; }); },
     "its \"fmt \" chunk is 14 bytes, too short for a format"},
    {"floating point", [] { return With([](WavShape& s) { s.formatTag = 3; s.bitsPerSample = 32; }); },
     "format tag 3 is not PCM (1)"},
    {"compressed", [] { return With([](WavShape& s) { s.formatTag = 2; }); }, "format tag 2 is not PCM (1)"},
    {"extensible, too short", [] { return With([](WavShape& s) { s.formatTag = 0xFFFE; s.fmtSize = 18; }); },
     "its extensible \"fmt \" chunk is 18 bytes, too short"},
    {"extensible, float", [] { return With([](WavShape& s) { s.formatTag = 0xFFFE; s.fmtSize = 40; s.pcmSubFormat = false; }); },
     "its extensible format is not PCM"},
    {"no channels", [] { return With([](WavShape& s) { s.channels = 0; }); }, "0 channels; only mono and stereo are played"},
    {"three channels", [] { return With([](WavShape& s) { s.channels = 3; }); }, "3 channels; only mono and stereo are played"},
    {"24 bits", [] { return With([](WavShape& s) { s.bitsPerSample = 24; }); },
     "24 bits per sample; only 8 and 16 are played"},
    {"4 bits", [] { return With([](WavShape& s) { s.bitsPerSample = 4; }); }, "4 bits per sample; only 8 and 16 are played"},
    {"rate 0", [] { return With([](WavShape& s) { s.sampleRate = 0; }); }, "sample rate 0 Hz is outside 1000 to 384000 Hz"},
    {"rate too high", [] { return With([](WavShape& s) { s.sampleRate = 400000; }); },
     "sample rate 400000 Hz is outside 1000 to 384000 Hz"},
    {"block align of mono", [] { return With([](WavShape& s) { s.blockAlign = 2; }); },
     "block align 2 does not match 2 channels of 16 bits (4)"},
    {"samples cut short", [] { return With([](WavShape& s) { s.dataSizeField = 1000; }); },
     "its \"data\" chunk of 1000 bytes runs past the end of the file"},
    {"no samples", [] { return With([](WavShape& s) { s.data.clear(); }); }, "its \"data\" chunk holds no samples"},
    {"half a sample frame", [] { return With([](WavShape& s) { s.data = Samples16({1, 2, 3}); }); },
     "its \"data\" chunk of 6 bytes is not a whole number of 4-byte sample frames"},
    {"a chunk that runs past the end",
     [] { return With([](WavShape& s) { s.writeData = false; s.chunkBeforeData = {'L', 'I', 'S', 'T', 0xFF, 0, 0, 0, 1, 2}; }); },
     "its \"LIST\" chunk of 255 bytes runs past the end of the file"},
};

// The checks are EXPECT, not ASSERT, so that one wrong message does not hide the cases after it.
// The search for a line break holds the message to a single line, whatever the table says.
TEST(DecodeWav, RefusesBadFilesWithOneLine) {
    for (const BadWavCase& c : BadWavCases) {
        SCOPED_TRACE(c.name);
        const WavReadResult result = DecodeWav(c.file());
        EXPECT_FALSE(result.audio.has_value());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
}

// The error gives the reason without the path, so a caller that wants the file named has to add
// the name itself.
TEST(ReadWavFile, RefusesAFileThatIsNotThere) {
    const WavReadResult result = ReadWavFile("no such folder\\no such file.wav");
    EXPECT_FALSE(result.audio.has_value());
    EXPECT_EQ(result.error, "cannot be opened");
}

// Both channels are spelled out for mono sources as well, where they must be equal.
struct GoodWavCase {
    const char* name;
    WavShape shape;
    std::vector<uint8_t> channel0;  // render samples: unsigned 8-bit around 128
    std::vector<uint8_t> channel1;
};

// The format tag and the chunk size are set independently: BuildWav adds the extension by size
// alone, so an extensible file needs both 0xFFFE and 40.
WavShape Shape(uint16_t channels, uint16_t bits, std::vector<uint8_t> data, uint16_t tag = 1, uint32_t fmtSize = 16) {
    WavShape shape;
    shape.channels = channels;
    shape.bitsPerSample = bits;
    shape.data = std::move(data);
    shape.formatTag = tag;
    shape.fmtSize = fmtSize;
    return shape;
}

// The values around zero tell rounding down from rounding towards zero: -1 has the high byte -1
// and gives 127, not 128, and -257 gives -2 + 128 = 126. 255 still gives 128, and 256 is the first
// to give 129. In the stereo cases the samples alternate, so -32768, -1, 255 and -256 land in
// channel 0.
const GoodWavCase GoodWavCases[] = {
    // 8-bit samples are already centred on 128; a mono source feeds both channels.
    {"8-bit mono", Shape(1, 8, {0, 1, 127, 128, 255}), {0, 1, 127, 128, 255}, {0, 1, 127, 128, 255}},
    {"8-bit stereo keeps left then right", Shape(2, 8, {10, 20, 30, 40}), {10, 30}, {20, 40}},
    // 16-bit: the high byte offset by 128, rounded down.
    {"16-bit stereo, the extremes and the zero line",
     Shape(2, 16, Samples16({-32768, 32767, -1, 0, 255, 256, -256, -257})), {0, 127, 128, 127}, {255, 128, 129, 126}},
    {"16-bit mono", Shape(1, 16, Samples16({16384, -16384})), {192, 64}, {192, 64}},
    {"extensible PCM", Shape(2, 16, Samples16({32767, -32768}), 0xFFFE, 40), {255}, {0}},
    {"a longer format chunk", Shape(1, 8, {200}, 1, 18), {200}, {200}},
};

TEST(DecodeWav, ReadsPcmIntoRenderSamples) {
    for (const GoodWavCase& c : GoodWavCases) {
        SCOPED_TRACE(c.name);
        const WavReadResult result = DecodeWav(BuildWav(c.shape));
        // This has to be an ASSERT, since the lines below dereference the optional. A failure ends
        // the whole test, so later cases do not run.
        ASSERT_TRUE(result.audio.has_value()) << result.error;
        EXPECT_EQ(result.audio->sampleRate, c.shape.sampleRate);
        EXPECT_EQ(result.format.channels, c.shape.channels);
        EXPECT_EQ(result.format.bitsPerSample, c.shape.bitsPerSample);
        EXPECT_EQ(result.audio->channel[0], c.channel0);
        EXPECT_EQ(result.audio->channel[1], c.channel1);
    }
}

// The "LIST" chunk takes 8 + 5 + 1 = 14 bytes. A reader that stepped only 13 would take the pad
// byte for the start of the next tag and miss "fact" and the samples behind it. The samples are an
// odd 3 bytes too, so their own pad byte must not turn up as a fourth sample.
TEST(DecodeWav, SkipsOtherChunksWithTheirPadByte) {
    WavShape shape = Shape(1, 8, {1, 2, 3});
    shape.chunkBeforeData = Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});  // 5 bytes and a pad byte
    const std::vector<uint8_t> more = Chunk("fact", {3, 0, 0, 0});
    shape.chunkBeforeData.insert(shape.chunkBeforeData.end(), more.begin(), more.end());
    const WavReadResult result = DecodeWav(BuildWav(shape));
    ASSERT_TRUE(result.audio.has_value()) << result.error;
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(result.audio->channel[0], (std::vector<uint8_t>{1, 2, 3}));
}

// One silent sample is enough, as only the rate is checked: it must come back as stored, not
// converted to a common one.
TEST(DecodeWav, TakesAnyCommonRate) {
    for (const uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 96000u, 192000u}) {
        SCOPED_TRACE(rate);
        WavShape shape = Shape(1, 8, {128});
        shape.sampleRate = rate;
        const WavReadResult result = DecodeWav(BuildWav(shape));
        ASSERT_TRUE(result.audio.has_value()) << result.error;
        EXPECT_EQ(result.audio->sampleRate, rate);
    }
}

}  // namespace
