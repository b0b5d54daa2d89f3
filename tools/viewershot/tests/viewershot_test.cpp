// The shipped viewershot.exe as the demonstration runs it: the lines of the viewer's memo printed
// in UTF-8, converted from the code page in which the viewer's windows give them, and the one line
// for arguments it does not take. The source is UTF-8, and so are its narrow literals.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testing/program_run.h"
#include "tools/blockpub/shared_block.h"

namespace {

TEST(Viewershot, PrintsTheMemosLinesInUtf8) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the texts are bytes of code page 1252; this system's is " << GetACP();
    blockpub::SharedBlock block = blockpub::SharedBlock::Create().value();
    {
        blockpub::Writer writer = block.Write();
        // 0x80 is the euro sign in code page 1252, 0xE9 e with an acute accent, 0xFF y with a
        // diaeresis.
        writer.SetText(0, "\x80 5");
        writer.SetText(1, "caf\xE9");
        writer.SetText(2, "plain");
        writer.SetText(3, "\xFF");
        for (int i = 0; i < 8; ++i) writer.SetValue(static_cast<size_t>(i), 10 * i);
    }
    const std::string picture = Joined(FreshFolder("viewershot"), "viewer.png");
    const ProgramRun run = RunProgram("viewershot.exe", {picture});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(run.errors, "");
    // The viewer's order: the texts 0, 2, 1, 3, then the numbers 2, 3, 0, 1, 4 to 7.
    EXPECT_EQ(Lines(run.output),
              (std::vector<std::string>{
                  "press 1: € 5", "press 1: plain", "press 1: café", "press 1: ÿ", "press 1: 20",
                  "press 1: 30", "press 1: 0", "press 1: 10", "press 1: 40", "press 1: 50",
                  "press 1: 60", "press 1: 70", "saved a picture of the viewer as " + picture}));
    EXPECT_FALSE(ReadFileBytes(picture).empty());
}

struct BadArguments {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;  // the one line on stderr
};

TEST(Viewershot, RefusesWhatItDoesNotTakeWithOneLineAndStatusTwo) {
    const std::string hint = " (see viewershot --help)";
    const BadArguments cases[] = {
        {"no picture", {}, "viewershot: no picture file given" + hint},
        {"presses without a number",
         {"a.png", "--presses"},
         "viewershot: --presses needs a number" + hint},
        {"presses past the most",
         {"a.png", "--presses", "101"},
         "viewershot: --presses needs a whole number from 0 to 100, not \"101\"" + hint},
        {"presses that are no number",
         {"--presses", "two", "a.png"},
         "viewershot: --presses needs a whole number from 0 to 100, not \"two\"" + hint},
        {"two pictures",
         {"a.png", "b.png"},
         "viewershot: more than one picture file given: a.png and b.png" + hint},
        {"an unknown option", {"a.png", "--colour"}, "viewershot: unknown option --colour" + hint},
    };
    for (const BadArguments& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunProgram("viewershot.exe", c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(Lines(run.errors), std::vector<std::string>{c.error});
        EXPECT_EQ(run.output, "");
    }
}

}  // namespace
