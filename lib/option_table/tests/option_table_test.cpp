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
    EXPECT_EQ(option_table::Find(Table, "--fla"), nullptr);
    EXPECT_EQ(option_table::Find(Table, ""), nullptr);
}

TEST(OptionTableList, ListsTheOptionsWithHelpAtTheirColumn) {
    // Built by hand from the table: --count has no help; a name that reaches the column still
    // gets one blank before its help.
    EXPECT_EQ(option_table::OptionList(Table, 12),
              "  --flag    a flag without a value\n"
              "  --file FILE a file,\n"
              "            said on two lines\n"
              "  --stop    a command\n");
}

}  // namespace
