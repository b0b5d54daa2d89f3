// The table-driven command line: every argument reaches the right taker with the right value, the
// refusals that all tables share, and the list of options laid out from the table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "option_table/option_table.h"

namespace {

using result::Failure;

// What a parse gathered, in the order it came.
struct Gathered {
    std::vector<std::string> taken;  // "NAME=VALUE" for each accepted option
    std::vector<std::string> other;  // the arguments outside the table
    std::vector<std::string> heard;  // what `taken` heard of, by name and tag
};

using Option = option_table::Option<Gathered, int>;

result::Result<void> Take(Gathered& gathered, const Option& option, const std::string& value) {
    if (value == "bad") return Failure(std::string(option.name) + " refuses bad");
    gathered.taken.push_back(std::string(option.name) + "=" + value);
    return {};
}

result::Result<void> TakeOther(Gathered& gathered, std::string_view argument) {
    if (argument.starts_with("-")) return option_table::UnknownOption(argument);
    gathered.other.emplace_back(argument);
    return {};
}

void Hear(Gathered& gathered, const Option& option) {
    gathered.heard.push_back(std::string(option.name) + "/" + std::to_string(option.tag));
}

const Option Table[] = {
    {"--flag", nullptr, "a flag without a value", Take, 1, "-f"},
    {"--file", "FILE", "a file,\nsaid on two lines", Take, 2},
    {"--count", "N", nullptr, Take, 3, nullptr, "a number"},
    {.name = "--stop", .help = "a command", .take = Take, .tag = 4, .alone = true},
    {.name = "--help", .help = "this", .take = Take, .tag = 5, .aliases = "-h /?", .wins = true},
};

struct ParseCase {
    std::vector<std::string_view> arguments;
    std::vector<std::string> taken;
    std::vector<std::string> other;
    std::vector<std::string> heard;
};

TEST(OptionTableParse, TakesEachArgumentInItsOrder) {
    const ParseCase cases[] = {
        {{}, {}, {}, {}},
        {{"--flag"}, {"--flag="}, {}, {"--flag/1"}},
        {{"-f"}, {"--flag="}, {}, {"--flag/1"}},
        {{"--file", "a.txt", "x", "--count", "7"},
         {"--file=a.txt", "--count=7"},
         {"x"},
         {"--file/2", "--count/3"}},
        // A value is the next argument whatever it looks like.
        {{"--file", "--flag"}, {"--file=--flag"}, {}, {"--file/2"}},
        {{"--file", ""}, {"--file="}, {}, {"--file/2"}},
        {{"--stop"}, {"--stop="}, {}, {"--stop/4"}},
        // What wins is taken alone, whatever stands before or after it, in any spelling ...
        {{"--help"}, {"--help="}, {}, {"--help/5"}},
        {{"--flag", "x", "-h", "--bogus"}, {"--help="}, {}, {"--help/5"}},
        {{"--stop", "/?"}, {"--help="}, {}, {"--help/5"}},
        {{"--file", "bad", "--help"}, {"--help="}, {}, {"--help/5"}},
        // ... but not as the value of the option before it.
        {{"--file", "--help"}, {"--file=--help"}, {}, {"--file/2"}},
        {{"--file", "-h", "x"}, {"--file=-h"}, {"x"}, {"--file/2"}},
    };
    for (const ParseCase& c : cases) {
        Gathered gathered;
        const auto parsed = option_table::Parse(Table, c.arguments, gathered, TakeOther, Hear);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(gathered.taken, c.taken);
        EXPECT_EQ(gathered.other, c.other);
        EXPECT_EQ(gathered.heard, c.heard);
    }
}

struct RefusalCase {
    std::vector<std::string_view> arguments;
    const char* error;
    std::vector<std::string> takenBefore;  // what the parse took before it stopped
};

TEST(OptionTableParse, StopsAtTheFirstRefusal) {
    const RefusalCase cases[] = {
        {{"--file"}, "--file needs a value", {}},
        {{"--flag", "--count"}, "--count needs a number", {"--flag="}},
        {{"--stop", "--flag"}, "--stop stands alone", {}},
        {{"--flag", "--stop"}, "--stop stands alone", {"--flag="}},
        {{"--bogus", "--flag"}, "unknown option --bogus", {}},
        {{"--file", "bad", "--flag"}, "--file refuses bad", {}},
        {{"--file", "--help", "--stop"}, "--stop stands alone", {"--file=--help"}},
    };
    for (const RefusalCase& c : cases) {
        Gathered gathered;
        const auto parsed = option_table::Parse(Table, c.arguments, gathered, TakeOther, Hear);
        ASSERT_FALSE(parsed) << c.error;
        EXPECT_EQ(parsed.error(), c.error);
        EXPECT_EQ(gathered.taken, c.takenBefore) << c.error;
        EXPECT_EQ(gathered.heard.size(), c.takenBefore.size()) << c.error;
    }
}

TEST(OptionTableFind, FindsByNameOrAliasOnly) {
    EXPECT_EQ(option_table::Find(Table, "--flag"), &Table[0]);
    EXPECT_EQ(option_table::Find(Table, "-f"), &Table[0]);
    EXPECT_EQ(option_table::Find(Table, "--stop"), &Table[3]);
    EXPECT_EQ(option_table::Find(Table, "-h"), &Table[4]);
    EXPECT_EQ(option_table::Find(Table, "/?"), &Table[4]);
    EXPECT_EQ(option_table::Find(Table, "--fla"), nullptr);
    EXPECT_EQ(option_table::Find(Table, "-h /?"), nullptr);
    EXPECT_EQ(option_table::Find(Table, "/"), nullptr);
    EXPECT_EQ(option_table::Find(Table, ""), nullptr);
}

TEST(OptionTableList, ListsEveryOptionWithItsHelpInOneColumn) {
    // Built by hand from the table: the longest head, "--help, -h, /?" (14), puts the column at
    // 2 + 14 + 2; --count has no help and shows its head alone.
    EXPECT_EQ(option_table::Heads(Table),
              (std::vector<std::string>{"--flag, -f", "--file FILE", "--count N", "--stop",
                                        "--help, -h, /?"}));
    EXPECT_EQ(option_table::OptionList(Table),
              "  --flag, -f      a flag without a value\n"
              "  --file FILE     a file,\n"
              "                  said on two lines\n"
              "  --count N\n"
              "  --stop          a command\n"
              "  --help, -h, /?  this\n");
}

// Text built by appending: GCC 12 warns of a false overlap when a literal is put in front of a
// temporary string.
std::string Repeated(const char* text, size_t times, const char* between = "") {
    std::string repeated;
    for (size_t i = 0; i < times; ++i) {
        if (i > 0) repeated += between;
        repeated += text;
    }
    return repeated;
}

TEST(OptionTableList, WrapsHelpBetweenWordsToEndByTheWidth) {
    // 20 words of four letters: from column 10, a line holds 14 of them (10 + 14 * 5 - 1 = 79)
    // and the next would end at 84.
    const std::string help = Repeated("word", 20, " ");
    std::string expected = "  --x     ";
    expected += Repeated("word", 14, " ");
    EXPECT_EQ(expected.size(), 79u);
    expected += "\n";
    expected += Repeated(" ", 10);
    expected += Repeated("word", 6, " ");
    expected += "\n";
    EXPECT_EQ(option_table::OptionEntry("--x", help.c_str(), 10), expected);

    // A word of exactly the room ends at the 80th column; one longer stands alone on its line.
    const std::string fits = Repeated("a", 70);
    EXPECT_EQ(option_table::OptionEntry("--x", fits.c_str(), 10), "  --x     " + fits + "\n");
    const std::string tooLong = Repeated("a", 71);
    std::string alone = "  --x     b\n";
    alone += Repeated(" ", 10);
    alone += tooLong;
    alone += "\n";
    EXPECT_EQ(option_table::OptionEntry("--x", ("b " + tooLong).c_str(), 10), alone);
}

TEST(OptionTableList, PutsTheHelpOfAHeadThatReachesTheColumnOnTheNextLine) {
    // Eight characters of head after the indent of two fill the columns 0 to 9.
    EXPECT_EQ(option_table::OptionEntry("--x NAME", "help", 10), "  --x NAME\n          help\n");
    EXPECT_EQ(option_table::OptionEntry("--x NAM", "help", 10), "  --x NAM help\n");
    // The column stops at MostHelpColumn, however long the longest head.
    EXPECT_EQ(option_table::HelpColumn({"--a", std::string(60, 'b')}),
              option_table::MostHelpColumn);
    EXPECT_EQ(option_table::HelpColumn({"--a", "--bb VALUE"}), 14u);
}

}  // namespace
