// What the validator and its child say to each other: every kind of results line and argument
// encoded and decoded again unchanged, each malformed one refused with the reason, and the
// results file read line by line while the child is still writing it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "tools/hostsim/validate/child_wire.h"
#include "win32/utf8.h"

namespace {

using namespace hostsim;

// The check last in the table, the greatest a line or a hung message may name.
const size_t LastCheck = AllChecks().size() - 1;

// The line without its '\n', which the reader takes off.
std::string Bare(const std::string& line) {
    // The line must not be empty, since back() of an empty string is undefined. A line without its
    // '\n' is only noted as a failure here, and the next statement then takes off its last real
    // character.
    EXPECT_EQ(line.back(), '\n') << line;
    return line.substr(0, line.size() - 1);
}

// Each case sets a line made by the child's own writer beside a ChildLine filled in by hand. A
// writer and a parser that were wrong in the same way would still agree with each other, but not
// with the hand-made value.
TEST(ChildLines, CarryEachKindBackWhole) {
    struct Case {
        const char* name;
        std::string line;  // as the child writes it
        ChildLine read;    // as the parent reads it back
    };
    // Leaves kind and why at their defaults. The comparison below therefore also expects a fresh
    // ChildLine to have the kind that a result line is read as.
    const auto result = [](size_t check, Verdict verdict, std::string seen, double milliseconds) {
        ChildLine line;
        line.check = check;
        line.outcome = {verdict, std::move(seen), milliseconds};
        return line;
    };
    // Sets no check and no outcome: for this kind the parser must leave both as a fresh ChildLine
    // has them, because the loop compares them too.
    const auto cannotLoad = [](std::string why) {
        ChildLine line;
        line.kind = ChildLine::Kind::CannotLoad;
        line.why = std::move(why);
        return line;
    };
    // A note's text travels in why, the same field that holds the reason of a cannot-load line, so
    // kind must be looked at before why is understood.
    const auto note = [](size_t check, std::string text) {
        ChildLine line;
        line.kind = ChildLine::Kind::Note;
        line.check = check;
        line.why = std::move(text);
        return line;
    };
    ChildLine done;
    done.kind = ChildLine::Kind::Done;
    // The check numbers must exist in the table, as the parser refuses a number past its end: 19
    // needs at least 20 checks. Blanks replace characters one for one, so "\tat\r\nthe" becomes "
    // at  the", with two blanks for the two characters of the line break.
    const Case cases[] = {
        {"a pass", ResultLine(0, {Verdict::Pass, "a DLL for 32-bit x86", 0.25}),
         result(0, Verdict::Pass, "a DLL for 32-bit x86", 0.25)},
        {"a failure of the last check",
         ResultLine(LastCheck, {Verdict::Fail, "kept 2 threads", 1500}),
         result(LastCheck, Verdict::Fail, "kept 2 threads", 1500)},
        {"a check not run", ResultLine(7, {Verdict::NotRun, "no handler", 0}),
         result(7, Verdict::NotRun, "no handler", 0)},
        {"nothing seen", ResultLine(3, {Verdict::Pass, "", 12.5}),
         result(3, Verdict::Pass, "", 12.5)},
        // Tabs and line breaks would end the field or the line: blanks take their place.
        {"a result with tabs and line breaks",
         ResultLine(19, {Verdict::Fail, "crashed on \"vunp\"\tat\r\nthe end", 12.5}),
         result(19, Verdict::Fail, "crashed on \"vunp\" at  the end", 12.5)},
        // Written with three decimals: what is finer goes.
        {"a time to the microsecond", ResultLine(2, {Verdict::Pass, "loaded", 0.0004}),
         result(2, Verdict::Pass, "loaded", 0)},
        {"a DLL that cannot be loaded", CannotLoadLine("no file at x.dll"),
         cannotLoad("no file at x.dll")},
        {"why with a tab and a line break", CannotLoadLine("lib.dll\tis missing\n"),
         cannotLoad("lib.dll is missing ")},
        {"the end", DoneLine(), done},
        {"a note", NoteLine(2, "an entry point at plug.dll+0x1310"),
         note(2, "an entry point at plug.dll+0x1310")},
        {"a note with a tab and a line break", NoteLine(LastCheck, "two\tparts\r\nin one"),
         note(LastCheck, "two parts  in one")},
    };
    // Compares every field for every kind, including those a line does not carry, so a value
    // written into the wrong field is noticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ParseChildLine(Bare(c.line));
        // A fatal check, because read-> may be used only when there is a value. It ends the whole
        // test, so the cases after a refused line do not run.
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->kind, c.read.kind);
        EXPECT_EQ(read->check, c.read.check);
        EXPECT_EQ(read->outcome.verdict, c.read.outcome.verdict);
        EXPECT_EQ(read->outcome.seen, c.read.outcome.seen);
        // The times survive the text exactly because they need no more than three decimals and are
        // exact in binary: 0.25, 12.5, 1500. The case of 0.0004 is written as 0.000 and so comes
        // back as 0.
        EXPECT_DOUBLE_EQ(read->outcome.milliseconds, c.read.outcome.milliseconds);
        EXPECT_EQ(read->why, c.read.why);
    }
}

// A check's outcome as the child writes it: its notes first, each a line, then its result.
TEST(ChildLines, CarryAnOutcomeWithItsNotesInOrder) {
    // The braces give verdict, text and time only; the notes start empty and are set apart, in the
    // order in which they must come out.
    CheckOutcome outcome{Verdict::Pass, "loaded", 1.5};
    outcome.notes = {"runs code as it loads", "no relocation table"};
    const std::string lines = OutcomeLines(2, outcome);
    std::vector<ChildLine> read;
    // Cuts the text at each '\n' and passes the piece without it. For "a\nb\n" it takes 0 to 1,
    // then 2 to 3, and at 4 finds no further '\n' and stops. Text behind the last '\n' would not
    // be read, so a result line that lacked its own would show up as a wrong count below.
    for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
        auto line = ParseChildLine(lines.substr(at, end - at));
        ASSERT_TRUE(line) << line.error();
        read.push_back(*line);
    }
    // Fatal, because read[0] to read[2] are used next.
    ASSERT_EQ(read.size(), 3u) << lines;
    EXPECT_EQ(read[0].kind, ChildLine::Kind::Note);
    EXPECT_EQ(read[0].why, "runs code as it loads");
    EXPECT_EQ(read[1].kind, ChildLine::Kind::Note);
    EXPECT_EQ(read[1].why, "no relocation table");
    EXPECT_EQ(read[2].kind, ChildLine::Kind::Result);
    // Each note repeats the number of its check, so a reader can place it without waiting for the
    // result that follows.
    for (const ChildLine& line : read) EXPECT_EQ(line.check, 2u);
    // An outcome without notes is its result line and nothing else, not even an empty line in
    // front.
    EXPECT_EQ(OutcomeLines(4, {Verdict::Fail, "x", 0}), ResultLine(4, {Verdict::Fail, "x", 0}));
}

// These lines are written by hand, since the child's writer cannot be made to produce them. Each
// differs from a good line in one respect, so that the reason given can be put down to that
// respect.
TEST(ChildLines, RefuseWhatTheChildDoesNotWriteAndSayWhy) {
    // The size of the table is one more than the last index, so this is the smallest number to be
    // refused. It is taken from the table and stays right when checks are added, while the 999 in
    // the cases needs a table of fewer than 1000 checks.
    const std::string tooFar = std::to_string(AllChecks().size());
    const struct {
        std::string line;
        std::string reason;  // part of the refusal
        // Shown only when a case fails; it has no part in the comparison.
        const char* why;
    } cases[] = {
        {"", "no line of the child's", "empty"},
        {"hello from the plug-in", "no line of the child's: \"hello from the plug-in\"",
         "someone else's line"},
        {"Result\t1\tPASS\t0.5\tseen", "no line of the child's",
         "the kind is written in lower case"},
        {"result\t1\tPASS\t0.5", "a result line of 4 fields, not 5", "a field short"},
        {"result\t1\tPASS\t0.5\tseen\tmore", "a result line of 6 fields, not 5",
         "a field too many"},
        {"result\t999\tPASS\t0.5\tseen", "a result of no check: 999", "no such check"},
        {"result\t" + tooFar + "\tPASS\t0.5\tseen", "a result of no check: " + tooFar,
         "one past the last check"},
        {"result\tx\tPASS\t0.5\tseen", "a result of no check: x", "a check that is no number"},
        {"result\t-1\tPASS\t0.5\tseen", "a result of no check: -1", "a check below the first"},
        {"result\t\tPASS\t0.5\tseen", "a result of no check: ", "no check at all"},
        {"result\t1\tMAYBE\t0.5\tseen", "a result of no verdict: MAYBE", "no such verdict"},
        {"result\t1\tpass\t0.5\tseen", "a result of no verdict: pass", "verdicts in upper case"},
        {"result\t1\tNOT RUN\t0.5\tseen", "a result of no verdict: NOT RUN",
         "the report's words, not the line's"},
        {"result\t1\tPASS\tsoon\tseen", "a result of no time in milliseconds: soon",
         "a time that is no number"},
        {"result\t1\tPASS\t\tseen", "a result of no time in milliseconds: ", "no time at all"},
        {"result\t1\tPASS\t1.5ms\tseen", "a result of no time in milliseconds: 1.5ms",
         "a time with a unit behind"},
        {"cannot-load", "a cannot-load line of 1 field, not 2", "no reason"},
        {"cannot-load\tone\ttwo", "a cannot-load line of 3 fields, not 2", "a tab in the reason"},
        {"done\t", "a done line of 2 fields, not 1", "something after the end"},
        {"note\t1", "a note line of 2 fields, not 3", "no text"},
        {"note\t1\tone\ttwo", "a note line of 4 fields, not 3", "a tab in the text"},
        {"note\t" + tooFar + "\ttext", "a note of no check: " + tooFar, "a note of no check"},
        {"note\tx\ttext", "a note of no check: x", "a note's check that is no number"},
    };
    for (const auto& c : cases) {
        const auto read = ParseChildLine(c.line);
        // Comes before error() is used, which may be asked for only when there is no value.
        ASSERT_FALSE(read) << c.why;
        // The refusal must begin with the reason; what follows is left open. For an empty field
        // this proves less: "a result of no check: " is also the beginning of the refusal of 999.
        EXPECT_EQ(read.error().find(c.reason), 0u) << c.why << ": " << read.error();
    }
}

// The text is target:code:check, with commas between messages. The entry is target 2 and the
// handler 3, the code is in hexadecimal and the check in decimal: "init" for the entry in check 4
// gives 2:696E6974:4, where 69 6E 69 74 are the ASCII codes of its letters.
TEST(HungMessages, CarryTheirListBackWhole) {
    const struct {
        std::vector<HungMessage> hung;
        const char* text;
    } cases[] = {
        {{}, "none"},
        {{{MessageTarget::Entry, CodeInit, 4}}, "2:696E6974:4"},
        {{{MessageTarget::Entry, CodeInit, 4}, {MessageTarget::Handler, CodeVrnd, 17}},
         "2:696E6974:4,3:76726E64:17"},
        {{{MessageTarget::Handler, 0, 0}, {MessageTarget::Handler, 0xFFFFFFFF, LastCheck}},
         nullptr},  // the least and the greatest code, the first and the last check
    };
    for (const auto& c : cases) {
        const std::string text = HungMessagesText(c.hung);
        // Without an expected text only the way there and back is checked. The last case needs
        // this, because its text changes with the number of checks.
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        const auto read = ParseHungMessages(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        // Fatal, because the loop indexes the list read by the size of the list written. For the
        // empty list this comparison is the whole test.
        ASSERT_EQ(read->size(), c.hung.size()) << text;
        for (size_t i = 0; i < c.hung.size(); ++i) {
            EXPECT_EQ((*read)[i].target, c.hung[i].target) << text;
            EXPECT_EQ((*read)[i].code, c.hung[i].code) << text;
            EXPECT_EQ((*read)[i].check, c.hung[i].check) << text;
        }
    }
}

// One bad part refuses the whole list: "3:76726E64:1," is refused for the empty part behind its
// comma, although the part before it is good. An empty text is refused too, as an empty list has
// its own word, "none".
TEST(HungMessages, RefuseWhatTheChildCouldNotSkipAndSayWhy) {
    const std::string tooFar = std::to_string(AllChecks().size());
    const struct {
        std::string text;
        std::string reason;  // part of the refusal
        const char* why;
    } cases[] = {
        {"", "\"\" is not target:code:check", "empty, not none"},
        {"3:76726E64", "\"3:76726E64\" is not target:code:check", "no check"},
        {"3:76726E64:1:2", "\"3:76726E64:1:2\" is not target:code:check", "a part too many"},
        {"9:76726E64:3", "no target of a message (2 or 3): 9", "no such target"},
        {"1:76726E64:3", "no target of a message (2 or 3): 1", "loading the DLL is no message"},
        {"4:76726E64:3", "no target of a message (2 or 3): 4", "nor is unloading it"},
        {"+3:76726E64:3", "no target of a message (2 or 3): +3", "a sign"},
        {"3:xyz:1", "no code in hexadecimal: xyz", "a code that is no number"},
        {"3::1", "no code in hexadecimal: ", "no code at all"},
        {"3:176726E64:1", "no code in hexadecimal: 176726E64", "more than 32 bits"},
        {"3:76726E64:999", "no check: 999", "no such check"},
        {"3:76726E64:" + tooFar, "no check: " + tooFar, "one past the last check"},
        {"3:76726E64: 1", "no check:  1", "a blank"},
        {"3:76726E64:1,", "\"\" is not target:code:check", "a comma at the end"},
        {",3:76726E64:1", "\"\" is not target:code:check", "a comma at the start"},
        {"3:76726E64:1,none", "\"none\" is not target:code:check", "none among messages"},
    };
    for (const auto& c : cases) {
        const auto read = ParseHungMessages(c.text);
        ASSERT_FALSE(read) << c.why;
        // Here the reason may stand anywhere in the refusal, unlike the refusals of the child's
        // lines, which must begin with it.
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.why << ": " << read.error();
    }
}

// The path holds a blank and characters outside ASCII, in UTF-8, to show that neither is lost. The
// strictness of 7 is quoted by the last case of the refusals ("--strict 7"), so a change here must
// be made there as well.
const ChildArguments someArguments{
    "Z:\\a b\\\xE6\x97\xA5\xE6\x9C\xAC.dll",
    7,
    4294967295u,
    3,
    "hostsim-validate-1-2",
    "C:\\t\\r.tmp",
    {{MessageTarget::Entry, CodeInit, 4}, {MessageTarget::Handler, CodeVrnd, 17}}};

// The command line after --validate-child, as the child gets it.
std::vector<std::string> AfterTheProgram(const ChildArguments& arguments) {
    // The first string only tells the program to run as the child, and ParseChildArguments does
    // not expect it. What remains is 13 strings: six options, each followed by its value, and the
    // plug-in's path at the end.
    const std::vector<std::string> line = ChildCommandLine(arguments);
    EXPECT_EQ(line.front(), ValidateChildArgument);
    return {line.begin() + 1, line.end()};
}

TEST(ChildArguments, CarryEveryArgumentBackWhole) {
    // An empty list has to travel as a word, since an empty value after --hung is refused.
    ChildArguments noneHung = someArguments;
    noneHung.hung.clear();
    // The upper limits: strictness 10, and the seed 18446744073709551615, one below the number
    // that is refused for needing more than 64 bits.
    ChildArguments extremes = someArguments;
    extremes.strictness = HighestStrictness;
    extremes.seed = UINT64_MAX;
    extremes.first = 0;
    extremes.pluginPath = "--hung";  // a path is no option, wherever it stands
    // The lower limits. Strictness 0 is refused, whereas a seed of 0 is a seed like any other.
    ChildArguments lowest = someArguments;
    lowest.strictness = LowestStrictness;
    lowest.seed = 0;
    for (const ChildArguments& arguments : {someArguments, noneHung, extremes, lowest}) {
        SCOPED_TRACE(arguments.pluginPath + " at " + std::to_string(arguments.strictness));
        const auto read = ParseChildArguments(AfterTheProgram(arguments));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->pluginPath, arguments.pluginPath);
        EXPECT_EQ(read->strictness, arguments.strictness);
        EXPECT_EQ(read->seed, arguments.seed);
        EXPECT_EQ(read->first, arguments.first);
        EXPECT_EQ(read->progressName, arguments.progressName);
        EXPECT_EQ(read->resultsPath, arguments.resultsPath);
        // Fatal, because the loop below indexes both lists by the size of the one written.
        ASSERT_EQ(read->hung.size(), arguments.hung.size());
        for (size_t i = 0; i < arguments.hung.size(); ++i) {
            EXPECT_EQ(read->hung[i].target, arguments.hung[i].target);
            EXPECT_EQ(read->hung[i].code, arguments.hung[i].code);
            EXPECT_EQ(read->hung[i].check, arguments.hung[i].check);
        }
    }
}

TEST(ChildArguments, RefuseTheIncompleteAndTheWrongAndSayWhy) {
    using Arguments = std::vector<std::string>;
    // Changes the value that follows `option`.
    const auto with = [](const char* option, std::string value) {
        // Captures by value, because the function returned is kept in the table and runs long
        // after `with` has ended and its parameters are gone.
        return [option, value](Arguments& arguments) {
            // The bound i + 1 < size() keeps the value's place inside the list, and is also right
            // for an empty list, where size() - 1 would wrap around. An option that is not found
            // changes nothing; the arguments are then accepted and the case fails.
            for (size_t i = 0; i + 1 < arguments.size(); ++i)
                if (arguments[i] == option) arguments[i + 1] = value;
        };
    };
    const struct {
        std::function<void(Arguments&)> change;
        // The whole refusal, not a part of it. A number outside the range of strictness gets words
        // of its own, while text that cannot be read as a value is quoted together with its
        // option.
        const char* reason;
        const char* why;
    } cases[] = {
        {[](Arguments& a) { a.clear(); }, "12 arguments and the plug-in, not 0", "none"},
        {[](Arguments& a) { a.pop_back(); }, "12 arguments and the plug-in, not 12", "no plug-in"},
        {[](Arguments& a) { a.push_back("x.dll"); }, "12 arguments and the plug-in, not 14",
         "two plug-ins"},
        {with("--strictness", "11"), "no strictness from 1 to 10: 11", "too strict"},
        {with("--strictness", "0"), "no strictness from 1 to 10: 0", "not strict enough"},
        {with("--strictness", "five"), "not understood: --strictness five", "no number"},
        {with("--seed", "-1"), "not understood: --seed -1", "a sign"},
        {with("--seed", "18446744073709551616"), "not understood: --seed 18446744073709551616",
         "more than 64 bits"},
        {with("--first", ""), "not understood: --first ", "no number at all"},
        {with("--hung", ""), "not understood: --hung ", "no hung messages, not even none"},
        {with("--hung", "9:76726E64:3"), "not understood: --hung 9:76726E64:3", "no such target"},
        {with("--hung", "3:76726E64"), "not understood: --hung 3:76726E64", "no check"},
        {with("--hung", "3:76726E64:999"), "not understood: --hung 3:76726E64:999",
         "no such check"},
        {with("--hung", "3:xyz:1"), "not understood: --hung 3:xyz:1", "a code that is no number"},
        {[](Arguments& a) { a[0] = "--strict"; }, "not understood: --strict 7", "no such option"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that no change is carried into the next.
        Arguments arguments = AfterTheProgram(someArguments);
        c.change(arguments);
        const auto read = ParseChildArguments(arguments);
        ASSERT_FALSE(read) << c.why;
        EXPECT_EQ(read.error(), c.reason) << c.why;
    }
}

// A file of the temporary folder, deleted when the test is done.
class ResultsFileTest : public testing::Test {
protected:
    // When one of these steps fails, the body of the test is not run, but TearDown still is, with
    // path_ empty.
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        wchar_t path[MAX_PATH] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
        // With 0 as the number, Windows picks an unused name and creates the file, so an empty
        // file is already there before a writer or reader is made.
        ASSERT_NE(GetTempFileNameW(folder, L"hsw", 0, path), 0u);
        path_ = win32::Utf8(path);
    }
    // Runs after the test's body, whose writers and readers are locals and have been destroyed by
    // then.
    void TearDown() override { DeleteFileW(win32::Wide(path_).c_str()); }
    std::string path_;
};

TEST_F(ResultsFileTest, ReadsEachLineOnceWhenTheChildHasFinishedIt) {
    // The writer stays open through the whole test while the reader reads, as when the child is
    // still running.
    const ResultsWriter writer(path_);
    ASSERT_TRUE(writer.IsOpen());
    ResultsReader reader(path_);
    EXPECT_TRUE(reader.NewLines().empty());

    const std::string first = ResultLine(0, {Verdict::Pass, "a DLL", 1});
    // The first nine characters of this line are "result", a tab, "1" and a tab, so the cut made
    // below falls just before the verdict.
    const std::string second = ResultLine(1, {Verdict::Fail, "needs lib.dll", 2});
    writer.Write(first);
    // Half a line: it waits for the rest.
    writer.Write(second.substr(0, 9));
    std::vector<ChildLine> lines = reader.NewLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].check, 0u);
    EXPECT_EQ(lines[0].outcome.seen, "a DLL");
    // Asking again while the half line waits must neither return it nor lose it; the next reading
    // joins it to its rest.
    EXPECT_TRUE(reader.NewLines().empty());

    // The rest of it, a line that is none of the child's, passed over, and the end.
    writer.Write(second.substr(9) + "written by someone else\n" + DoneLine());
    lines = reader.NewLines();
    // Three lines were completed but only two are returned, as the foreign one is dropped without
    // an error and without stopping those behind it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, ChildLine::Kind::Result);
    EXPECT_EQ(lines[0].check, 1u);
    EXPECT_EQ(lines[0].outcome.verdict, Verdict::Fail);
    EXPECT_EQ(lines[0].outcome.seen, "needs lib.dll");
    EXPECT_EQ(lines[1].kind, ChildLine::Kind::Done);
    EXPECT_TRUE(reader.NewLines().empty());
}

TEST_F(ResultsFileTest, WriterAppendsToWhatIsThere) {
    {
        // The inner block destroys this writer before the next one opens the file, as when one
        // child has ended and another follows it.
        const ResultsWriter before(path_);
        before.Write(ResultLine(0, {Verdict::Pass, "from the child before", 1}));
    }
    const ResultsWriter writer(path_);
    writer.Write(CannotLoadLine("the loader refuses it"));
    // Made only after both lines were written: a new reader starts at the beginning of the file,
    // not at its end.
    ResultsReader reader(path_);
    const std::vector<ChildLine> lines = reader.NewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].outcome.seen, "from the child before");
    EXPECT_EQ(lines[1].kind, ChildLine::Kind::CannotLoad);
    EXPECT_EQ(lines[1].why, "the loader refuses it");
}

}  // namespace
