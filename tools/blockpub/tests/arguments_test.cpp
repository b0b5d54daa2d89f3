// blockpub's command line: every bad one gets one line on stderr and exit status 2, and
// publishes nothing.
#include <cctype>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/child_process.h"
#include "win32/program_folder.h"

namespace {

using win32::ChildProcess;

// An upper bound on one run of blockpub; a case whose child has not ended by then has no exit code
// and fails.
constexpr DWORD ExitWaitMs = 30000;

// What one finished run leaves behind, gathered so that a test can check status, stdout and stderr
// together.
struct RunResult {
    // Empty if the child did not end within ExitWaitMs, so each test asserts has_value() before it
    // reads the status.
    std::optional<DWORD> exitCode;
    std::string output;
    std::string errors;
};

// Runs blockpub.exe as a real child process, so the tests cover its argument parsing, its streams
// and its exit status together.
RunResult RunBlockpub(const std::vector<std::string>& arguments) {
    ChildProcess child =
        ChildProcess::Start(win32::PathBeside("blockpub.exe"), arguments, {.captureOutput = true})
            .value();
    RunResult run;
    // The wait comes before the two reads below, so that they see what the child wrote up to its
    // end.
    run.exitCode = child.WaitForExit(ExitWaitMs);
    run.output = child.Output();
    run.errors = child.Errors();
    return run;
}

struct BadArguments {
    // Also the source of the test's name through CaseName, so two reasons must still differ once
    // their punctuation is dropped: googletest refuses duplicate names.
    const char* reason;
    std::vector<std::string> arguments;
    std::string error;  // the one line, without "blockpub: " and the hint after it
};

// One byte more than the 255 that --text accepts, so it is the shortest text refused. It stands
// before the table because the table's initialiser reads it, and objects in one source file are
// initialised in order.
const std::string TooLongText(256, 'x');

// clang-format off
const BadArguments BadArgumentCases[] = {
    {"unknown option", {"--colour", "red"}, "unknown option --colour"},
    {"a word that is no option", {"text"}, "unexpected argument text"},
    {"--text without its argument", {"--text"}, "--text needs N=TEXT"},
    {"--text without '='", {"--text", "0"}, "--text needs N=TEXT"},
    {"--text index past the last text", {"--text", "4=x"}, "--text 4=x: N must be 0 to 3"},
    {"--text index that is no number", {"--text", "a=x"}, "--text a=x: N must be 0 to 3"},
    {"--text index negative", {"--text", "-1=x"}, "--text -1=x: N must be 0 to 3"},
    {"--text longer than its field", {"--text", "2=" + TooLongText}, "--text 2: at most 255 bytes (got 256)"},
    {"--value without its argument", {"--value"}, "--value needs N=NUMBER"},
    {"--value without '='", {"--value", "3"}, "--value needs N=NUMBER"},
    {"--value index past the last value", {"--value", "8=1"}, "--value 8=1: N must be 0 to 7"},
    {"--value that is no number", {"--value", "0=abc"},
     "--value 0=abc: not a whole number from -2147483648 to 2147483647"},
    {"--value empty", {"--value", "1="}, "--value 1=: not a whole number from -2147483648 to 2147483647"},
    {"--value with a fraction", {"--value", "1=1.5"},
     "--value 1=1.5: not a whole number from -2147483648 to 2147483647"},
    {"--value one above the largest", {"--value", "3=2147483648"},
     "--value 3=2147483648: not a whole number from -2147483648 to 2147483647"},
    {"--value one below the smallest", {"--value", "3=-2147483649"},
     "--value 3=-2147483649: not a whole number from -2147483648 to 2147483647"},
    {"--value with a plus sign", {"--value", "0=+5"},
     "--value 0=+5: not a whole number from -2147483648 to 2147483647"},
    {"--lead-word negative", {"--lead-word", "-1"}, "--lead-word -1: not a whole number from 0 to 4294967295"},
    {"--lead-word too large", {"--lead-word", "4294967296"},
     "--lead-word 4294967296: not a whole number from 0 to 4294967295"},
    {"--lead-word without a number", {"--lead-word"}, "--lead-word needs a number"},
    {"--seconds without a number", {"--seconds"}, "--seconds needs a number"},
    {"--tick without a number", {"--tick"}, "--tick needs a number"},
    {"--seconds zero", {"--seconds", "0"}, "--seconds 0: not a whole number from 1 to 1000000"},
    {"--seconds not a number", {"--seconds", "soon"}, "--seconds soon: not a whole number from 1 to 1000000"},
    {"--tick zero", {"--tick", "0"}, "--tick 0: not a whole number from 1 to 60000"},
    {"--tick too slow", {"--tick", "60001"}, "--tick 60001: not a whole number from 1 to 60000"},
    {"--stop with other options", {"--stop", "--seconds", "1"}, "--stop stands alone"},
    {"a bad option after good ones", {"--text", "0=fine", "--value", "9=1"}, "--value 9=1: N must be 0 to 7"},
};
// clang-format on

void PrintTo(const BadArguments& bad, std::ostream* out) { *out << bad.reason; }

// "--text without '='" -> "TextWithout": a test name made of the case's reason.
std::string CaseName(const char* reason) {
    std::string name;
    // Starts true so that the first letter is a capital even when no dash comes before it: "a word
    // that is no option" gives "AWordThatIsNoOption".
    bool upper = true;
    for (const char* c = reason; *c != '\0'; ++c) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        const bool alphanumeric = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (alphanumeric)
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        // A run of dashes, spaces or quotes adds nothing and leaves the flag set, so "-h with
        // other options" becomes "HWithOtherOptions".
        upper = !alphanumeric;
    }
    return name;
}

class BlockpubBadArguments : public testing::TestWithParam<BadArguments> {};

// Each table row is a test of its own with its own process, so one bad message does not hide the
// others.
TEST_P(BlockpubBadArguments, ExitWithStatusTwoAndOneLineOnStderr) {
    const BadArguments& bad = GetParam();
    const RunResult run = RunBlockpub(bad.arguments);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(run.exitCode.has_value()) << "blockpub did not end";
    // Status 2 marks a command line that was refused; a valid command that fails, such as --stop
    // with no publisher, ends with 1.
    EXPECT_EQ(*run.exitCode, 2u);
    // A console program's text streams end their lines with CR LF.
    EXPECT_EQ(run.errors, "blockpub: " + bad.error + " (see blockpub --help)\r\n");
    // A publisher announces itself on stdout, so empty output also shows that this run never got
    // as far as publishing.
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(Table, BlockpubBadArguments, testing::ValuesIn(BadArgumentCases),
                         [](const testing::TestParamInfo<BadArguments>& row) {
                             // Replaces googletest's numbered names; a name may hold only letters,
                             // digits and underscores, which is why CaseName drops the rest.
                             return CaseName(row.param.reason);
                         });

// Every option and spelling of the help are held against the table of options with the other
// programs' (tools/tests); here, that the help wins over the commands and options beside it.
TEST(BlockpubHelp, PrintsUsageAndEndsWithStatusZeroWhateverStandsBesideIt) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"--value", "0=1", "--help"},
                                                      {"-h", "--tick", "5"},
                                                      {"--stop", "/?"}}) {
        SCOPED_TRACE(arguments.front());
        const RunResult run = RunBlockpub(arguments);
        ASSERT_TRUE(run.exitCode.has_value());
        EXPECT_EQ(*run.exitCode, 0u);
        EXPECT_EQ(run.output.rfind("usage: blockpub", 0), 0u) << run.output;
        EXPECT_EQ(run.errors, "");
    }
}

// Needs a machine state without a publisher: the stop event has one fixed name, so a blockpub
// running alongside would be stopped by this test, and the status would not be 1.
TEST(BlockpubStop, WithNoPublisherRunningSaysSoWithStatusOne) {
    const RunResult run = RunBlockpub({"--stop"});
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(*run.exitCode, 1u);
    EXPECT_EQ(run.errors, "blockpub: no publisher is running\r\n");
}

}  // namespace
