// The animated PNG writer, read back by the tests' own reader: frames as given, delays, frame
// count, the rectangles it encodes, its size on solid pictures, and its answers to misuse. The
// reader's own refusals of damaged animations are here too, since the writer's checks rest on it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "imagefiles/apng_file.h"
#include "imagefiles/png_file.h"
#include "testing/png/png_reader.h"
#include "testing/png/sample_pictures.h"
#include "testing/test_helpers.h"

namespace {

using imagefiles::ApngWriter;
using imagefiles::EncodePng;
using imagefiles::FrameDelay;
using imagefiles::RgbImage;

// A file in the temporary folder, named after the running test (ctest runs each test in its own
// process, possibly beside the others), removed when the test ends.
class TemporaryFile {
public:
    // The suffix tells apart several files of one test, which would otherwise share a name. A
    // leftover from an earlier run is removed at once, so a test that asks whether the file exists
    // sees only what happened in this run.
    explicit TemporaryFile(const std::string& suffix = "") {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("apng_") + test->test_suite_name() + "_" + test->name() + suffix;
        // Names of parameterized tests contain slashes, as in Sequences/ApngRoundTrip, and a slash
        // would be taken for a folder that does not exist.
        for (char& c : name)
            if (c == '/') c = '_';
        base_ = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::remove(Path());
    }
    // Removing a file that is not there is no error, so tests whose file was never made, or is
    // already gone, end the same way.
    ~TemporaryFile() { std::filesystem::remove(Path()); }
    // The path without ".png": messages are written in terms of it.
    const std::string& Base() const { return base_; }
    std::string Path() const { return base_ + ".png"; }

private:
    std::string base_;
};

// Binary mode keeps the bytes as they are on disk; in text mode Windows would turn the carriage
// return and line feed inside the PNG signature into one character. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// How long each frame shows, in turn: the usual 1/25 and the extremes of both numbers.
const FrameDelay Delays[] = {{1, 25}, {3, 50}, {0, 1}, {65535, 65535}, {1, 0}, {7, 1000}};

// Counts from 0 and starts over after the six delays: frame 6 gets 1/25 again, like frame 0. The
// writing helper and the round-trip test both ask here, so they agree on each frame's delay
// without passing a list around.
FrameDelay DelayOf(size_t frame) { return Delays[frame % std::size(Delays)]; }

// Writes the frames as an animation at `path`; false (with the reason added as a failure) when
// the writer refuses.
bool WriteAnimation(const std::string& path, const std::vector<RgbImage>& frames) {
    // The list must not be empty: its first frame sets the size of the canvas. A refusal leaves
    // early and drops the unfinished writer, so callers wrap the call in ASSERT_TRUE and do not go
    // on to read the file.
    ApngWriter writer;
    if (const auto opened = writer.Open(path, frames.front().width, frames.front().height);
        !opened) {
        ADD_FAILURE() << opened.error();
        return false;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        if (const auto added = writer.AddFrame(frames[i], DelayOf(i)); !added) {
            ADD_FAILURE() << added.error();
            return false;
        }
    // Asked before Finish, while the animation is still open. A wrong count is reported, but the
    // file is finished all the same.
    EXPECT_EQ(writer.FrameCount(), frames.size());
    if (const auto finished = writer.Finish(); !finished) {
        ADD_FAILURE() << finished.error();
        return false;
    }
    return true;
}

// A row holds a function and not the frames, so the pictures are made only when a test asks for
// them, and anew for each test. The lambdas below capture nothing, which lets them convert to this
// plain function pointer.
struct SequenceCase {
    const char* name;
    std::vector<RgbImage> (*frames)();
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages; without
// it, it would fall back to dumping the row's bytes.
void PrintTo(const SequenceCase& row, std::ostream* out) { *out << row.name; }

// clang-format off
const SequenceCase Sequences[] = {
    {"OneFrame", [] { return std::vector<RgbImage>{NoisePicture(5, 4, 1)}; }},
    {"IdenticalFrames", [] { return std::vector<RgbImage>(4, NoisePicture(7, 3, 2)); }},
    {"OneSmallRectangleMoves",
     [] {
         std::vector<RgbImage> frames;
         for (int i = 0; i < 5; ++i) {
             // Each frame starts from a fresh background, so the 3x2 block leaves its old place as
             // it enters the new one. Frame 0 has it in columns 3 to 5 and frame 1 in columns 8 to
             // 10, so the area changed between them spans columns 3 to 10 of rows 10 and 11.
             RgbImage picture = SolidPicture(40, 30, 0x102030);
             for (int y = 10; y < 12; ++y)
                 for (int x = 3 + 5 * i; x < 6 + 5 * i; ++x) picture.SetRgb(x, y, 0xF0E0D0);
             frames.push_back(picture);
         }
         return frames;
     }},
    {"EverythingChanges",
     [] {
         std::vector<RgbImage> frames;
         for (int i = 0; i < 4; ++i) frames.push_back(NoisePicture(31, 17, i));
         return frames;
     }},
    {"OnePixelChangesThenRepeats",
     [] {
         // The third frame equals the second, so one step changes nothing. On a canvas of one
         // pixel the smallest rectangle is also the whole picture.
         return std::vector<RgbImage>{SolidPicture(1, 1, 0xABCDEF), SolidPicture(1, 1, 0x123456),
                                      SolidPicture(1, 1, 0x123456), SolidPicture(1, 1, 0xABCDEF)};
     }},
    {"ChangesOnlyAtTheCorners",
     [] {
         // Each frame is copied from the one before, so only the corners set here differ. The last
         // step sets two opposite corners: two pixels change, yet their bounding box is the whole
         // 9x7 picture.
         std::vector<RgbImage> frames(4, NoisePicture(9, 7, 3));
         frames[1].SetRgb(0, 0, 0);
         frames[2] = frames[1];
         frames[2].SetRgb(8, 6, 0xFFFFFF);
         frames[3] = frames[2];
         frames[3].SetRgb(8, 0, 0x00FF00);
         frames[3].SetRgb(0, 6, 0x0000FF);
         return frames;
     }},
    {"OneRow",
     [] { return std::vector<RgbImage>{NoisePicture(50, 1, 4), NoisePicture(50, 1, 5), SolidPicture(50, 1, 0)}; }},
    {"OneColumn",
     [] { return std::vector<RgbImage>{NoisePicture(1, 50, 4), SolidPicture(1, 50, 0), NoisePicture(1, 50, 6)}; }},
    {"HostWindowForThreeSeconds",
     [] {
         std::vector<RgbImage> frames;
         // 75 frames at 25 a second are the three seconds of the name; the delays written still
         // come from DelayOf, not from that rate.
         for (int i = 0; i < 75; ++i) frames.push_back(HostWindowFrame(i));
         return frames;
     }},
};
// clang-format on

class ApngRoundTrip : public testing::TestWithParam<SequenceCase> {};

// The file may hold just a small rectangle for a frame, but the comparison is on the reader's
// canvas, the whole picture as it stands at that frame. A rectangle cut too small or put in the
// wrong place leaves stale pixels there and fails the test.
TEST_P(ApngRoundTrip, ShowsEveryFrameAsGivenForItsDelay) {
    const std::vector<RgbImage> frames = GetParam().frames();
    TemporaryFile file;
    ASSERT_TRUE(WriteAnimation(file.Path(), frames));
    const auto read = ReadApng(ReadFile(file.Path()));
    ASSERT_TRUE(read.has_value()) << read.error();
    // Zero plays means that the animation repeats without end.
    EXPECT_EQ(read->plays, 0u);
    EXPECT_TRUE(read->defaultImageIsFirstFrame);
    // The loop below indexes both lists with the same i, so a difference in length must end the
    // test here.
    ASSERT_EQ(read->frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i + 1);
        const ApngFrameControl& control = read->frames[i].control;
        EXPECT_EQ(read->frames[i].canvas.pixels, frames[i].pixels);
        // The two numbers are compared apart, not as a quotient: 65535/65535 must not come back as
        // 1/1, and 1/0 must be kept although it cannot be divided out.
        EXPECT_EQ(control.delayNumerator, DelayOf(i).numerator);
        EXPECT_EQ(control.delayDenominator, DelayOf(i).denominator);
        // fcTL 0, IDAT; then fcTL and fdAT in turn: fcTL 1, fdAT 2, fcTL 3...
        EXPECT_EQ(control.sequence, i == 0 ? 0u : 2 * i - 1);
        EXPECT_EQ(control.dispose, 0);  // NONE
        EXPECT_EQ(control.blend, 0);    // SOURCE
    }
}

// A viewer that knows nothing of animation shows the first frame, as a still picture.
TEST_P(ApngRoundTrip, ShowsTheFirstFrameToAStillPictureReader) {
    const std::vector<RgbImage> frames = GetParam().frames();
    TemporaryFile file;
    ASSERT_TRUE(WriteAnimation(file.Path(), frames));
    // The still reader gets the same kind of file as the animation reader above; the animation's
    // own chunks must not keep it from finding the first frame in IDAT.
    const auto still = ReadPng(ReadFile(file.Path()));
    ASSERT_TRUE(still.has_value()) << still.error();
    EXPECT_EQ(still->width, frames[0].width);
    EXPECT_EQ(still->height, frames[0].height);
    EXPECT_EQ(still->pixels, frames[0].pixels);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ApngRoundTrip, testing::ValuesIn(Sequences),
                         test_helpers::CaseName);

// A second frame that differs from the first in the pixels given is encoded as the bounding box
// of those pixels, worked out by hand for a 9 x 7 picture.
struct ChangeCase {
    const char* name;
    std::vector<std::pair<int, int>> pixels;  // changed in all three bytes
    // Rows that set this list a single pixel. They catch a comparison that looks at some of the
    // colour bytes and not at all three.
    int changedByte;  // one byte of the first pixel only: 0 red, 1 green, 2 blue; -1 none
    // Both ends of the box count: pixels (1, 5) and (6, 2) give x = 1, y = 2, width 6 - 1 + 1 = 6
    // and height 5 - 2 + 1 = 4.
    uint32_t x, y, width, height;  // the rectangle expected
};

void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.name; }

// With no change the box would be empty, which a frame's rectangle must not be, so the first row
// expects the one pixel at (0, 0). The rows with corners and edges catch a box that is one column
// or row short.
const ChangeCase Changes[] = {
    {"NothingCostsTheFirstPixel", {}, -1, 0, 0, 1, 1},
    {"TheTopLeftPixel", {{0, 0}}, -1, 0, 0, 1, 1},
    {"TheBottomRightPixel", {{8, 6}}, -1, 8, 6, 1, 1},
    {"OnePixelInTheMiddle", {{4, 3}}, -1, 4, 3, 1, 1},
    {"TwoPixelsSpanTheirBox", {{1, 5}, {6, 2}}, -1, 1, 2, 6, 4},
    {"TheTopRow", {{0, 0}, {3, 0}, {8, 0}}, -1, 0, 0, 9, 1},
    {"TheRightColumn", {{8, 0}, {8, 6}}, -1, 8, 0, 1, 7},
    {"TheFourCorners", {{0, 0}, {8, 0}, {0, 6}, {8, 6}}, -1, 0, 0, 9, 7},
    {"OnlyTheRedOfOnePixel", {{5, 1}}, 0, 5, 1, 1, 1},
    {"OnlyTheBlueOfOnePixel", {{3, 4}}, 2, 3, 4, 1, 1},
    {"OnlyTheBlueOfTheLastPixel", {{8, 6}}, 2, 8, 6, 1, 1},
};

class ApngChangedArea : public testing::TestWithParam<ChangeCase> {};

// The second frame starts as a copy of the first, so the pixels that the row lists are the only
// differences. Both the rectangle and the canvas are checked: a box too large would still show the
// right picture, so the canvas alone would not give it away.
TEST_P(ApngChangedArea, IsAllTheSecondFrameHolds) {
    const ChangeCase& c = GetParam();
    const RgbImage first = NoisePicture(9, 7, 8);
    RgbImage second = first;
    for (const auto& [x, y] : c.pixels) {
        // The index of the pixel's red byte; changedByte counts on from it to green and blue.
        const size_t at = second.Offset(x, y);
        if (c.changedByte < 0) {
            // Flips the top bit of each colour byte, so all three differ whatever the noise
            // picture holds there.
            second.SetRgb(x, y, first.Rgb(x, y) ^ 0x808080);
        } else {
            // Flips the lowest bit, the smallest difference that a byte can have.
            second.pixels[at + static_cast<size_t>(c.changedByte)] ^= 1;
        }
    }
    TemporaryFile file;
    ASSERT_TRUE(WriteAnimation(file.Path(), {first, second}));
    const auto read = ReadApng(ReadFile(file.Path()));
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_EQ(read->frames.size(), 2u);
    const ApngFrameControl& control = read->frames[1].control;
    EXPECT_EQ(control.x, c.x);
    EXPECT_EQ(control.y, c.y);
    EXPECT_EQ(control.width, c.width);
    EXPECT_EQ(control.height, c.height);
    EXPECT_EQ(read->frames[1].canvas.pixels, second.pixels);
}

INSTANTIATE_TEST_SUITE_P(Changes, ApngChangedArea, testing::ValuesIn(Changes),
                         test_helpers::CaseName);

// The three seconds of the demonstration at 25 frames a second must stay under 1 MB; the
// visualizer's solid rectangle and the label's few changing dots take far less.
TEST(ApngWriter, KeepsThreeSecondsOfTheHostWindowUnderOneMegabyte) {
    std::vector<RgbImage> frames;
    for (int i = 0; i < 75; ++i) frames.push_back(HostWindowFrame(i));
    TemporaryFile file;
    ASSERT_TRUE(WriteAnimation(file.Path(), frames));
    const uintmax_t size = std::filesystem::file_size(file.Path());
    // Puts the size into the test's XML or JSON report, where growth can be seen before the limit
    // is reached.
    RecordProperty("bytes", std::to_string(size));
    EXPECT_LT(size, 1000000u);
}

// An unchanged frame is one pixel: its fcTL (38 bytes) and an fdAT (16 bytes and a zlib stream
// of 4 bytes, about 12).
TEST(ApngWriter, SpendsUnderAHundredBytesOnAnUnchangedFrame) {
    const RgbImage picture = HostWindowFrame(0);
    TemporaryFile one("_one"), many("_many");
    ASSERT_TRUE(WriteAnimation(one.Path(), {picture}));
    ASSERT_TRUE(WriteAnimation(many.Path(), std::vector<RgbImage>(75, picture)));
    // Both files have the same size of canvas and the same first frame, so the difference is what
    // the 74 repeats cost. By the sum above, one repeat takes about 38 + 16 + 12 = 66 bytes, which
    // leaves some room below 100.
    const uintmax_t extra =
        std::filesystem::file_size(many.Path()) - std::filesystem::file_size(one.Path());
    EXPECT_LT(extra, 74u * 100u);
}

// Misuse of the writer, each row ending in the call that must be refused. "BASE" in the expected
// message stands for the test's file path without ".png". After the row the test finishes the
// writer: a refused frame loses nothing, so the file then holds the frames that were taken.
struct MisuseCase {
    const char* name;
    // Returns the refused call's answer even when more calls follow it, so a row can go on adding
    // frames and show that the writer still takes them. Answers cast to void are not checked in
    // the row; framesKept shows whether those frames arrived.
    result::Result<void> (*calls)(ApngWriter& writer,
                                  const std::string& base);  // the refused call's answer
    const char* error;
    int framesKept;  // in the finished file; -1: no file is left
};

void PrintTo(const MisuseCase& row, std::ostream* out) { *out << row.name; }

// 4 x 3 pixels, 36 bytes. In each row that keeps frames this is the first one taken, because the
// test compares it with the first frame of the finished file.
const RgbImage Good = NoisePicture(4, 3, 9);

// clang-format off
const MisuseCase Misuses[] = {
    {"FrameWiderThanTheAnimation",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         (void)w.AddFrame(Good, {});
         // Refused between two good frames: the message calls it frame 2, the place it would have
         // had, and the next good frame then takes that place, so two are kept.
         const auto refused = w.AddFrame(NoisePicture(5, 3, 1), {});
         (void)w.AddFrame(SolidPicture(4, 3, 0x111111), {});
         return refused;
     },
     "frame 2 of BASE.png is 5x3, the animation 4x3", 2},
    {"FrameLessTallThanTheAnimation",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         (void)w.AddFrame(Good, {});
         return w.AddFrame(NoisePicture(4, 2, 1), {});
     },
     "frame 2 of BASE.png is 4x2, the animation 4x3", 1},
    {"PictureWithoutPixels",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         // Refused before any frame was taken, so the good picture after it must still become the
         // first frame of the file.
         const auto refused = w.AddFrame(RgbImage(), {});
         (void)w.AddFrame(Good, {});
         return refused;
     },
     "frame 1 of BASE.png is 0x0, the animation 4x3", 1},
    {"PixelsShortOfTheSize",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         RgbImage cut = Good;
         // Width and height still say 4x3, so a check of the size alone would let this picture
         // through; 4 * 3 * 3 = 36 bytes are needed and 35 are left.
         cut.pixels.pop_back();
         const auto refused = w.AddFrame(cut, {});
         (void)w.AddFrame(Good, {});
         return refused;
     },
     "frame 1 of BASE.png holds 35 bytes of pixels, not the 36 that its size needs", 1},
    {"NoColumns", [](ApngWriter& w, const std::string& base) { return w.Open(base + ".png", 0, 3); },
     "cannot make an animation of 0x3 pixels: it needs at least 1x1", -1},
    {"NegativeHeight", [](ApngWriter& w, const std::string& base) { return w.Open(base + ".png", 4, -1); },
     "cannot make an animation of 4x-1 pixels: it needs at least 1x1", -1},
    {"FolderThatDoesNotExist",
     [](ApngWriter& w, const std::string& base) { return w.Open(base + "_missing\\frames.png", 4, 3); },
     "cannot create BASE_missing\\frames.png", -1},
    {"FinishWithoutFrames",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         // The test calls Finish once more after this. That call must fail too, and no file may be
         // left behind.
         return w.Finish();
     },
     "no frame was added to BASE.png: an animation needs one", -1},
    {"FrameBeforeOpen", [](ApngWriter& w, const std::string&) { return w.AddFrame(Good, {}); },
     "no animation is open to add a frame to", -1},
    {"SecondOpenWhileOneIsOpen",
     [](ApngWriter& w, const std::string& base) {
         (void)w.Open(base + ".png", 4, 3);
         (void)w.AddFrame(Good, {});
         // The refused Open must neither create its own file nor disturb the first animation,
         // which the test then finishes with its one frame.
         return w.Open(base + "_second.png", 4, 3);
     },
     "cannot open BASE_second.png: the animation BASE.png is still open", 1},
};
// clang-format on

class ApngWriterMisuse : public testing::TestWithParam<MisuseCase> {};

TEST_P(ApngWriterMisuse, IsRefusedInOneLineAndLosesNothing) {
    const MisuseCase& c = GetParam();
    // Declared before the writer and so destroyed after it: the writer is gone by the time the
    // file is removed. On Windows a file that is still open usually cannot be deleted.
    TemporaryFile file;
    ApngWriter writer;
    const auto refused = c.calls(writer, file.Base());
    EXPECT_FALSE(refused);
    std::string expected = c.error;
    if (const size_t at = expected.find("BASE"); at != std::string::npos)
        expected.replace(at, 4, file.Base());
    // A second time for the row whose message names two files, BASE_second.png and BASE.png; each
    // replace handles one.
    if (const size_t at = expected.find("BASE"); at != std::string::npos)
        expected.replace(at, 4, file.Base());
    // A failed EXPECT_FALSE does not stop the test, so error() is asked for only when the call was
    // in fact refused.
    EXPECT_EQ(refused ? "" : refused.error(), expected);
    EXPECT_FALSE(Exists(file.Base() + "_second.png"));

    const auto finished = writer.Finish();
    // A row that keeps frames must finish well. One that keeps none must be refused here as well,
    // whether nothing was open or the open animation had no frame.
    EXPECT_EQ(finished.has_value(), c.framesKept >= 0) << (finished ? "" : finished.error());
    if (c.framesKept < 0) {
        EXPECT_FALSE(Exists(file.Path()));
        return;
    }
    const auto read = ReadApng(ReadFile(file.Path()));
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_EQ(read->frames.size(), static_cast<size_t>(c.framesKept));
    EXPECT_EQ(read->frames[0].canvas.pixels, Good.pixels);
}

INSTANTIATE_TEST_SUITE_P(Misuse, ApngWriterMisuse, testing::ValuesIn(Misuses),
                         test_helpers::CaseName);

// Without Finish the file has no frame count, and is no picture: the writer takes it away.
TEST(ApngWriter, RemovesAFileItNeverFinished) {
    TemporaryFile file;
    {
        // The inner block ends the writer's life while the TemporaryFile still lives, so the last
        // check sees the writer's own removal and not the helper's.
        ApngWriter writer;
        const auto opened = writer.Open(file.Path(), 4, 3);
        ASSERT_TRUE(opened) << opened.error();
        const auto added = writer.AddFrame(Good, {});
        ASSERT_TRUE(added) << added.error();
        // Shows that the file was there at all; without this the last check would also pass for a
        // writer that creates nothing before Finish.
        EXPECT_TRUE(Exists(file.Path()));
    }
    EXPECT_FALSE(Exists(file.Path()));
}

// One writer makes several files in turn.
TEST(ApngWriter, WritesAnotherFileAfterFinishing) {
    TemporaryFile first("_first"), second("_second");
    ApngWriter writer;
    result::Result<void> made = writer.Open(first.Path(), 4, 3);
    // Each step runs only if the one before succeeded, so made keeps the first error until the
    // ASSERT prints it.
    if (made) made = writer.AddFrame(Good, {});
    if (made) made = writer.Finish();
    ASSERT_TRUE(made) << made.error();
    // Another size than the first file's, so a canvas size left over from the first animation
    // would have these frames refused.
    made = writer.Open(second.Path(), 2, 2);
    if (made) made = writer.AddFrame(SolidPicture(2, 2, 0x445566), {1, 10});
    if (made) made = writer.AddFrame(SolidPicture(2, 2, 0x778899), {1, 10});
    if (made) made = writer.Finish();
    ASSERT_TRUE(made) << made.error();
    const auto one = ReadApng(ReadFile(first.Path())), two = ReadApng(ReadFile(second.Path()));
    ASSERT_TRUE(one.has_value()) << one.error();
    ASSERT_TRUE(two.has_value()) << two.error();
    EXPECT_EQ(one->frames.size(), 1u);
    ASSERT_EQ(two->frames.size(), 2u);
    EXPECT_EQ(two->frames[1].canvas.Rgb(1, 1), 0x778899u);
    // The second frame's fcTL is number 1 in a new file. Had the count gone on from the first
    // file, which used up 0, it would be 2.
    EXPECT_EQ(two->frames[1].control.sequence, 1u);  // numbered afresh
}

// The reader's refusals: a good animation of three 8 x 6 frames, one chunk edited (its CRC made
// again unless the row breaks it). The second frame changes one pixel, (2, 3).
struct RawChunk {
    // Length and CRC are not kept: JoinChunks works them out from the body, so a row can edit,
    // shorten or move a chunk and the framing around it still fits.
    std::string type;
    std::vector<uint8_t> body;
    bool breakCrc = false;
};

// Meant for files that the writer has just made: a chunk's length is taken as given and not held
// against the end of the file. The old CRC is skipped, since JoinChunks makes a new one.
std::vector<RawChunk> SplitChunks(const std::vector<uint8_t>& file) {
    std::vector<RawChunk> chunks;
    // Starts after the 8 bytes of signature. A chunk takes 12 bytes besides its body, for length,
    // type and CRC, so IHDR with its 13 bytes makes a step of 25, from 8 to 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        // Widened before the shift: a plain byte would be promoted to int, where 0x80 or more
        // shifted by 24 reaches the sign bit.
        const uint32_t length = (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) |
                                (uint32_t{file[at + 2]} << 8) | file[at + 3];
        RawChunk chunk;
        chunk.type.assign(file.begin() + static_cast<long>(at + 4),
                          file.begin() + static_cast<long>(at + 8));
        chunk.body.assign(file.begin() + static_cast<long>(at + 8),
                          file.begin() + static_cast<long>(at + 8 + length));
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must not pass its end. The
// highest byte goes first: 0x01020304 is written as 01 02 03 04.
void PutBig32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

std::vector<uint8_t> JoinChunks(const std::vector<RawChunk>& chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const RawChunk& chunk : chunks) {
        const size_t at = file.size();
        // Makes room for the whole chunk first, since PutBig32 and the copies write into bytes
        // that must already exist.
        file.resize(at + 12 + chunk.body.size());
        PutBig32(file, at, static_cast<uint32_t>(chunk.body.size()));
        std::copy(chunk.type.begin(), chunk.type.end(), file.begin() + static_cast<long>(at + 4));
        std::copy(chunk.body.begin(), chunk.body.end(), file.begin() + static_cast<long>(at + 8));
        // The CRC covers type and body but not the length, hence the start at at + 4 and the 4
        // added to the body's size.
        uint32_t crc = static_cast<uint32_t>(
            crc32(0, &file[at + 4], static_cast<uInt>(4 + chunk.body.size())));
        // One flipped bit is enough to make the stored value differ from the right one for
        // certain.
        PutBig32(file, at + 8 + chunk.body.size(), chunk.breakCrc ? crc ^ 1 : crc);
    }
    return file;
}

// The good file's chunks, in order.
enum ChunkIndex { Ihdr, Actl, Fctl0, Idat, Fctl1, Fdat2, Fctl3, Fdat4, Iend };

struct DamageCase {
    const char* name;
    // Edits the chunks in place, at offsets within a body. In fcTL the rows use 0 for the sequence
    // number, 4 and 8 for width and height, 12 for x, 24 for dispose_op and 25 for blend_op. In
    // fdAT the sequence number takes the first four bytes and the zlib stream starts at 4.
    void (*damage)(std::vector<RawChunk>& chunks);
    // The whole message, so that a file refused for some other reason fails the test. The row with
    // x = 4294967295 is there because adding the width of 1 in 32 bits gives 0, which would seem
    // to lie inside the canvas.
    const char* error;
};

void PrintTo(const DamageCase& row, std::ostream* out) { *out << row.name; }

// clang-format off
const DamageCase Damages[] = {
    {"AcTLCountsOneFrameMore", [](auto& c) { PutBig32(c[Actl].body, 0, 4); }, "acTL counts 4 frames, the file holds 3"},
    {"AcTLCountsOneFrameLess", [](auto& c) { PutBig32(c[Actl].body, 0, 2); }, "acTL counts 2 frames, the file holds 3"},
    {"AcTLCountsNoFrame", [](auto& c) { PutBig32(c[Actl].body, 0, 0); }, "acTL counts 0 frames"},
    {"AcTLMissing", [](auto& c) { c.erase(c.begin() + Actl); }, "fcTL before acTL"},
    {"AcTLTwice", [](auto& c) { c.insert(c.begin() + Actl, c[Actl]); }, "a second acTL"},
    {"FcTLRepeatsASequenceNumber", [](auto& c) { PutBig32(c[Fctl1].body, 0, 0); },
     "fcTL has the sequence number 0 where 1 was due"},
    {"FdATSkipsASequenceNumber", [](auto& c) { PutBig32(c[Fdat2].body, 0, 3); },
     "fdAT has the sequence number 3 where 2 was due"},
    {"FramesInTheWrongOrder", [](auto& c) { std::swap(c[Fctl1], c[Fctl3]); std::swap(c[Fdat2], c[Fdat4]); },
     "fcTL has the sequence number 3 where 1 was due"},
    {"FrameWithoutData",
     [](auto& c) {
         // Later chunks move up by one, hence the - 1 in the indexes below. Their sequence numbers
         // 3 and 4 become 2 and 3, or the gap in the numbers would be an error of its own beside
         // the missing data.
         c.erase(c.begin() + Fdat2);
         PutBig32(c[Fctl3 - 1].body, 0, 2);
         PutBig32(c[Fdat4 - 1].body, 0, 3);
     },
     "frame 2 has no image data"},
    {"FrameRectangleOneColumnPastTheCanvas", [](auto& c) { PutBig32(c[Fctl1].body, 12, 8); },
     "frame 2's rectangle of 1x1 at (8, 3) leaves the canvas"},
    {"FrameOffsetThatWrapsAround", [](auto& c) { PutBig32(c[Fctl1].body, 12, 0xFFFFFFFF); },
     "frame 2's rectangle of 1x1 at (4294967295, 3) leaves the canvas"},
    {"FrameOfNoRows", [](auto& c) { PutBig32(c[Fctl1].body, 8, 0); }, "frame 2 has an empty rectangle"},
    {"FirstFrameSmallerThanTheCanvas", [](auto& c) { PutBig32(c[Fctl0].body, 4, 7); },
     "frame 1, whose data is the IDAT picture, does not cover the canvas"},
    {"FrameLargerThanItsData", [](auto& c) { PutBig32(c[Fctl1].body, 4, 2); },
     "frame 2: image data has the wrong length"},
    {"DisposeBackground", [](auto& c) { c[Fctl1].body[24] = 1; }, "frame 2: dispose_op BACKGROUND is not supported"},
    {"DisposePrevious", [](auto& c) { c[Fctl1].body[24] = 2; }, "frame 2: dispose_op PREVIOUS is not supported"},
    {"DisposeUnknown", [](auto& c) { c[Fctl1].body[24] = 3; }, "frame 2 has the unknown dispose_op 3"},
    {"BlendUnknown", [](auto& c) { c[Fctl1].body[25] = 2; }, "frame 2 has the unknown blend_op 2"},
    {"FdATCrcBroken", [](auto& c) { c[Fdat2].breakCrc = true; }, "CRC mismatch in fdAT"},
    {"FcTLCrcBroken", [](auto& c) { c[Fctl3].breakCrc = true; }, "CRC mismatch in fcTL"},
    {"FdATZlibHeaderDamaged", [](auto& c) { c[Fdat2].body[4] ^= 0x01; }, "frame 2: incorrect header check"},
    {"FdATWithoutItsSequenceNumber", [](auto& c) { c[Fdat2].body.resize(3); }, "fdAT length"},
    {"FcTLCutShort", [](auto& c) { c[Fctl1].body.pop_back(); }, "fcTL length"},
    {"IDATAfterTheFirstFrame", [](auto& c) { c[Fdat2].type = "IDAT"; }, "IDAT after the first frame"},
    {"FdATInTheFirstFrame", [](auto& c) { c.insert(c.begin() + Idat + 1, c[Fdat2]); PutBig32(c[Idat + 1].body, 0, 1); },
     "fdAT in frame 1, whose data is IDAT"},
};
// clang-format on

class ApngReaderDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ApngReaderDamage, IsReportedAsSuch) {
    RgbImage first = NoisePicture(8, 6, 10), second = first, third = SolidPicture(8, 6, 0x010203);
    // Inverts all 24 bits, so the pixel surely differs; the mask clears the top byte that ~ sets.
    // This one pixel makes frame 2's rectangle 1x1 at (2, 3), which the messages about its size
    // and place count on.
    second.SetRgb(2, 3, ~first.Rgb(2, 3) & 0xFFFFFF);
    TemporaryFile file;
    ASSERT_TRUE(WriteAnimation(file.Path(), {first, second, third}));
    std::vector<RawChunk> chunks = SplitChunks(ReadFile(file.Path()));
    const char* expectedTypes[] = {"IHDR", "acTL", "fcTL", "IDAT", "fcTL",
                                   "fdAT", "fcTL", "fdAT", "IEND"};
    // The rows reach the chunks by their ChunkIndex, so the file must have exactly these nine in
    // this order, with one IDAT and a single fdAT for each later frame.
    ASSERT_EQ(chunks.size(), std::size(expectedTypes));
    for (size_t i = 0; i < chunks.size(); ++i) ASSERT_EQ(chunks[i].type, expectedTypes[i]);
    ASSERT_TRUE(ReadApng(JoinChunks(chunks)));  // split and joined again, nothing damaged yet

    GetParam().damage(chunks);
    const auto read = ReadApng(JoinChunks(chunks));
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Damages, ApngReaderDamage, testing::ValuesIn(Damages),
                         test_helpers::CaseName);

TEST(ApngReader, TakesAStillPictureForNoAnimation) {
    // EncodePng writes IHDR, IDAT and IEND, a good file without an acTL. The reader must answer
    // with an error of its own for that, not with an animation of one frame.
    const auto read = ReadApng(EncodePng(NoisePicture(3, 3, 11)));
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "no acTL: a still picture");
}

}  // namespace
