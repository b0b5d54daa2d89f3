// The encoder's tag at the start of an MP3 file: the priming and padding it gives, read from
// first frames built here field by field after the layout in mp3_info_tag.h, and none from a
// frame that only looks like one.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/hostsim/songs/mp3_info_tag.h"

namespace {

using hostsim::Mp3InfoTag;
using hostsim::ReadMp3InfoTag;

// CRC-16 with the polynomial 0x8005, reflected, from 0: the check value of its kind, 0xBB3D for
// "123456789", is asserted below.
uint16_t ReferenceCrc(const std::vector<uint8_t>& bytes, size_t count) {
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        // The reflected form takes each byte's lowest bit first, so the byte enters at the low end
        // and the register shifts right; 0xA001 is 0x8005 with its bits reversed.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Pins the helper to a known value, since BuildFrame signs its frames with it.
TEST(ReferenceCrc, GivesTheCheckValueOfItsKind) {
    const std::string check = "123456789";
    EXPECT_EQ(ReferenceCrc(std::vector<uint8_t>(check.begin(), check.end()), check.size()), 0xBB3D);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Most significant byte first: 78 becomes 00 00 00 4E. The vector must already reach to at +
    // 4.
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A first frame of layer III as an encoder writes it, each field to be bent by a case.
struct FrameShape {
    uint8_t versionBits = 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    uint8_t layerBits = 1;    // 1: layer III
    bool crcProtected = false;
    uint8_t rateIndex = 0;  // 44100, 48000, 32000 (halved for MPEG-2, quartered for 2.5)
    bool mono = false;
    const char* tag = "Info";
    uint32_t flags = 0xF;  // every field
    uint32_t frames = 78;
    // Delay and padding get 12 bits each in the frame, so neither may exceed 4095.
    uint16_t delay = 576;
    uint16_t padding = 1080;
    bool wrongCrc = false;
    size_t cutAfter = 0;  // bytes kept, 0: all
};

std::vector<uint8_t> BuildFrame(const FrameShape& shape) {
    // Zeroed, so fields skipped below read as 0, and long enough for the longest layout: 38 bytes
    // before the tag, 120 of tag and 36 of extension end at 194.
    std::vector<uint8_t> frame(418, 0);
    frame[0] = 0xFF;
    // The lowest bit is inverted: 1 means no CRC. The default shape gives 0xFB.
    frame[1] = static_cast<uint8_t>(0xE0 | shape.versionBits << 3 | shape.layerBits << 1 |
                                    (shape.crcProtected ? 0 : 1));
    frame[2] = static_cast<uint8_t>(9 << 4 | shape.rateIndex << 2);  // a bitrate of index 9
    frame[3] = shape.mono ? 0xC0 : 0x00;
    const bool first = shape.versionBits == 3;
    // Length of the side information, which depends on version and channel count; the tag lies
    // right behind it, at 4 + 32 = 36 for the default shape.
    const size_t side = first ? (shape.mono ? 17 : 32) : (shape.mono ? 9 : 17);
    const size_t tag = 4 + (shape.crcProtected ? 2 : 0) + side;
    std::memcpy(&frame[tag], shape.tag, 4);
    Put32(frame, tag + 4, shape.flags);
    size_t at = tag + 8;
    // A field takes up room only if its flag is set, so the extension's place moves: all four take
    // 112 bytes, flags of 3 only 8.
    if (shape.flags & 1) {
        Put32(frame, at, shape.frames);
        at += 4;
    }
    if (shape.flags & 2) at += 4;
    if (shape.flags & 4) at += 100;
    if (shape.flags & 8) at += 4;
    std::memcpy(&frame[at], "LAME3.100", 9);
    // Two 12-bit numbers share three bytes: 576 (0x240) and 1080 (0x438) become 24 04 38.
    frame[at + 21] = static_cast<uint8_t>(shape.delay >> 4);
    frame[at + 22] = static_cast<uint8_t>((shape.delay & 0xF) << 4 | shape.padding >> 8);
    frame[at + 23] = static_cast<uint8_t>(shape.padding & 0xFF);
    // Covers everything from the frame's first byte up to the CRC itself, so it has to come after
    // all other fields are written.
    uint16_t crc = ReferenceCrc(frame, at + 34);
    // One flipped bit is enough for a mismatch, while the rest of the frame stays valid.
    if (shape.wrongCrc) crc = static_cast<uint16_t>(crc ^ 1);
    frame[at + 34] = static_cast<uint8_t>(crc >> 8);
    frame[at + 35] = static_cast<uint8_t>(crc & 0xFF);
    // Cutting comes last because the writes above need the full length. The case that keeps 191
    // bytes loses just the CRC's low byte, as the default extension ends at 192.
    if (shape.cutAfter) frame.resize(shape.cutAfter);
    return frame;
}

struct TagCase {
    const char* name;
    // Changes the default shape in place, so a case names just the fields in which it differs.
    std::function<void(FrameShape&)> bend;
    // Decoded frames count samples per channel, not MP3 frames: 78 * 1152 = 89856, and taking off
    // 576 and 1080 leaves 88200, 2 s at 44100 Hz. Empty where the tag must be refused.
    std::optional<Mp3InfoTag> expected;  // rate, decoded frames, delay, padding
};

// clang-format off
const TagCase TagCases[] = {
    {"MPEG-1 in stereo, every field", [](FrameShape&) {}, Mp3InfoTag{44100, 78 * 1152, 576, 1080}},
    {"a Xing tag in mono, with frame and byte counts alone",
     [](FrameShape& s) { s.tag = "Xing"; s.mono = true; s.flags = 3; s.frames = 1000; s.rateIndex = 1; },
     Mp3InfoTag{48000, 1000 * 1152, 576, 1080}},
    {"MPEG-2 at 22050 Hz, 576 samples a frame",
     [](FrameShape& s) { s.versionBits = 2; s.delay = 1105; s.padding = 4095; },
     Mp3InfoTag{22050, 78 * 576, 1105, 4095}},
    {"MPEG-2.5 at 8000 Hz in mono",
     [](FrameShape& s) { s.versionBits = 0; s.rateIndex = 2; s.mono = true; s.flags = 1; s.delay = 0; s.padding = 0; },
     Mp3InfoTag{8000, 78 * 576, 0, 0}},
    {"a frame protected by a CRC: the tag comes two bytes later",
     [](FrameShape& s) { s.crcProtected = true; }, Mp3InfoTag{44100, 78 * 1152, 576, 1080}},
    {"no tag", [](FrameShape& s) { s.tag = "Lame"; }, std::nullopt},
    {"an extension whose CRC does not hold", [](FrameShape& s) { s.wrongCrc = true; }, std::nullopt},
    {"no frame count", [](FrameShape& s) { s.flags = 0xE; }, std::nullopt},
    {"layer II", [](FrameShape& s) { s.layerBits = 2; }, std::nullopt},
    {"a reserved rate", [](FrameShape& s) { s.rateIndex = 3; }, std::nullopt},
    {"the reserved version", [](FrameShape& s) { s.versionBits = 1; }, std::nullopt},
    {"cut before the end of the extension", [](FrameShape& s) { s.cutAfter = 36 + 120 + 35; }, std::nullopt},
    {"cut inside the header", [](FrameShape& s) { s.cutAfter = 3; }, std::nullopt},
};
// clang-format on

void PrintTo(const TagCase& c, std::ostream* out) { *out << c.name; }

class Mp3Tag : public testing::TestWithParam<TagCase> {};

TEST_P(Mp3Tag, GivesTheEncodersPrimingAndPadding) {
    const TagCase& c = GetParam();
    FrameShape shape;
    c.bend(shape);
    const std::optional<Mp3InfoTag> read = ReadMp3InfoTag(BuildFrame(shape));
    // Stops the test on a mismatch, so that once `read` is known to hold a value, `c.expected`
    // does too and can be dereferenced.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read) return;
    EXPECT_EQ(read->sampleRate, c.expected->sampleRate);
    EXPECT_EQ(read->decodedFrames, c.expected->decodedFrames);
    EXPECT_EQ(read->encoderDelay, c.expected->encoderDelay);
    EXPECT_EQ(read->encoderPadding, c.expected->encoderPadding);
}

INSTANTIATE_TEST_SUITE_P(FirstFrames, Mp3Tag, testing::ValuesIn(TagCases), test_helpers::CaseName);

struct Id3Case {
    const char* name;
    std::vector<uint8_t> start;
    // Where the first frame starts: the 10-byte header plus the size it gives, 35 + 10 = 45, and
    // 10 more with a footer, 55. Zero means no tag was recognised.
    size_t bytes;
};

// clang-format off
const Id3Case Id3Cases[] = {
    {"a tag of 35 bytes", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 35}, 45},
    {"sizes of 7 bits a byte", {'I', 'D', '3', 3, 0, 0, 0, 1, 1, 1}, 10 + (1 << 14) + (1 << 7) + 1},
    {"a footer", {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 35}, 55},
    {"a size byte of 8 bits: no tag of ours", {'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 0}, 0},
    {"a frame, no tag", {0xFF, 0xFB, 0x90, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"fewer than 10 bytes", {'I', 'D', '3', 4, 0, 0, 0, 0, 0}, 0},
};
// clang-format on

void PrintTo(const Id3Case& c, std::ostream* out) { *out << c.name; }

class Id3v2Start : public testing::TestWithParam<Id3Case> {};

TEST_P(Id3v2Start, IsPassedOverToTheFirstFrame) {
    // No start is longer than 10 bytes, so the length has to come from the header alone, even for
    // a tag of 16523 bytes that runs far past the data given.
    EXPECT_EQ(hostsim::Id3v2TagBytes(GetParam().start), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(FileStarts, Id3v2Start, testing::ValuesIn(Id3Cases),
                         test_helpers::CaseName);

}  // namespace
