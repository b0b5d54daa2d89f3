// Every program's --help against its table of options: each answers --help, -h and /? alike, and
// so with other arguments beside them, with exit status 0 and nothing on stderr; its text lists
// every option of its table, each at the start of a line with its help in one column for all,
// fits 80 columns and tells the exit statuses; and its page of the documentation shows that text.
// So an option cannot be added without its line, there and in the documentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/test_helpers.h"
#include "tools/blockpub/options.h"
#include "tools/hostsim/command_line.h"
#include "tools/viewershot/options.h"
#include "vcl/formconv/command_line.h"

namespace {

struct HelpCase {
    const char* name;     // the program, as its usage line names it
    const char* program;  // its file beside the test
    std::vector<std::string> (*heads)();
    const char* page;  // the page of the documentation that shows its help, from the source tree
};

const HelpCase HelpCases[] = {
    {"hostsim", "hostsim.exe", hostsim::OptionHeads, "docs/hostsim.md"},
    {"blockpub", "blockpub.exe", blockpub::OptionHeads, "docs/tools.md"},
    {"viewershot", "viewershot.exe", viewershot::OptionHeads, "docs/tools.md"},
    {"formconv", "formconv.exe", formconv::OptionHeads, "docs/tools.md"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

constexpr size_t Width = 80;

class ProgramHelp : public testing::TestWithParam<HelpCase> {};

// The help of the program, asked for plainly.
ProgramRun Help(const HelpCase& c) { return RunProgram(c.program, {"--help"}); }

TEST_P(ProgramHelp, AnswersEverySpellingAlikeWhateverStandsBesideIt) {
    const HelpCase& c = GetParam();
    const ProgramRun plain = Help(c);
    ASSERT_TRUE(plain.finished) << plain.errors;
    EXPECT_EQ(plain.exitCode, 0u);
    EXPECT_EQ(plain.errors, "");
    ASSERT_FALSE(plain.output.empty());
    // "/?" is no file name and "extra" no argument that the help reads.
    const std::vector<std::vector<std::string>> asked = {
        {"-h"}, {"/?"}, {"--help", "extra"}, {"extra", "-h"}, {"--no-such-option", "/?"}};
    for (const std::vector<std::string>& arguments : asked) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const ProgramRun run = RunProgram(c.program, arguments);
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.output, plain.output);
    }
}

TEST_P(ProgramHelp, ListsEveryOptionOfItsTableInOneColumnWithin80Columns) {
    const HelpCase& c = GetParam();
    const ProgramRun run = Help(c);
    ASSERT_TRUE(run.finished) << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind(std::string("usage: ") + c.name + " ", 0), 0u) << lines.front();
    for (const std::string& line : lines) EXPECT_LE(line.size(), Width) << line;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Exit status: 0 ", 0) == 0;
    })) << run.output;

    // Each option's line: two blanks and its head, then its help at the column, on the same line
    // or (for a head that reaches it) alone on the next.
    const std::vector<std::string> heads = c.heads();
    ASSERT_FALSE(heads.empty());
    size_t column = 0;
    size_t first = lines.size();
    size_t last = 0;
    std::vector<bool> entry(lines.size(), false);
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("  " + head, 0) == 0 &&
                   (line.size() == head.size() + 2 || line[head.size() + 2] == ' ');
        });
        ASSERT_NE(at, lines.end()) << "no line for it in\n" << run.output;
        size_t index = static_cast<size_t>(at - lines.begin());
        entry[index] = true;
        first = std::min(first, index);
        size_t helpColumn = at->find_first_not_of(' ', head.size() + 2);
        if (helpColumn == std::string::npos) {
            // The help on the next line.
            ASSERT_LT(index + 1, lines.size()) << "it has no help";
            entry[++index] = true;
            helpColumn = lines[index].find_first_not_of(' ');
            ASSERT_NE(helpColumn, std::string::npos) << "it has no help";
            EXPECT_GT(helpColumn, head.size() + 2) << lines[index];
        }
        if (column == 0) column = helpColumn;
        EXPECT_EQ(helpColumn, column) << lines[index];
        last = std::max(last, index);
    }
    // Between the first option and the last, every other line goes on a help at the same column.
    for (size_t i = first; i <= last; ++i) {
        if (entry[i]) continue;
        EXPECT_EQ(lines[i].find_first_not_of(' '), column) << lines[i];
    }
    // And the lines after the last go on its help, up to the text after the list.
    for (size_t i = last + 1; i < lines.size() && lines[i].rfind(std::string(column, ' '), 0) == 0;
         ++i)
        EXPECT_EQ(lines[i].find_first_not_of(' '), column) << lines[i];
}

// The page shows the help as the program prints it, in a block of its own, so that no option is
// missing from the documentation either.
TEST_P(ProgramHelp, IsShownOnItsPageAsItIsPrinted) {
    const HelpCase& c = GetParam();
    const ProgramRun run = Help(c);
    ASSERT_TRUE(run.finished) << run.errors;
    std::string printed;
    for (const std::string& line : Lines(run.output)) printed += line + "\n";
    const std::string page = ReadFileText(std::string(SOURCE_FOLDER) + "/" + c.page);
    ASSERT_FALSE(page.empty()) << c.page;
    EXPECT_NE(page.find("```\n" + printed + "```\n"), std::string::npos)
        << c.page << " does not show, in a block of its own:\n"
        << printed;
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramHelp, testing::ValuesIn(HelpCases), test_helpers::CaseName);

}  // namespace
