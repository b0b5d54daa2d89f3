// The validator's parts that need no plug-in: its table and strictness levels, the lines by which
// its child reports, the child's command line, and the text of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tools/hostsim/validate/check_table.h"
#include "plugin/host_interface.h"
#include "tools/hostsim/validate/report.h"
#include "tools/hostsim/validate/validation_child.h"

namespace {

using namespace hostsim;

TEST(CheckTable, GrowsWithTheStrictnessUpToEveryCheck) {
    std::set<std::string> names;
    for (const CheckRow& row : AllChecks()) {
        EXPECT_TRUE(names.insert(row.name).second) << "two checks named " << row.name;
        EXPECT_GE(row.level, LowestStrictness) << row.name;
        EXPECT_LE(row.level, HighestStrictness) << row.name;
        const std::string rule = row.rule;
        EXPECT_EQ(rule.back(), '.') << row.name << ": a rule is one sentence";
        EXPECT_EQ(rule.find('\n'), std::string::npos) << row.name;
    }
    // The first check finds whether the file is a DLL at all; those up to file.load read the
    // file, which file.load then loads for all after it: all at every strictness.
    EXPECT_STREQ(AllChecks()[0].name, "file.format");
    EXPECT_STREQ(AllChecks()[1].name, "file.imports");
    EXPECT_STREQ(AllChecks()[2].name, "file.load");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(AllChecks()[i].level, LowestStrictness);
    EXPECT_EQ(ChecksAt(HighestStrictness).size(), AllChecks().size());
    for (int level = LowestStrictness; level < HighestStrictness; ++level) {
        SCOPED_TRACE(level);
        const std::vector<size_t> lower = ChecksAt(level);
        const std::vector<size_t> higher = ChecksAt(level + 1);
        EXPECT_TRUE(std::includes(higher.begin(), higher.end(), lower.begin(), lower.end()));
        const Strictness now = StrictnessAt(level);
        const Strictness next = StrictnessAt(level + 1);
        EXPECT_EQ(now.level, level);
        EXPECT_LT(now.soakFrames, next.soakFrames);
        EXPECT_LT(now.randomMessages, next.randomMessages);
        EXPECT_LE(now.timedFrames, next.timedFrames);
        EXPECT_LE(now.instanceCycles, next.instanceCycles);
    }
    EXPECT_EQ(StrictnessAt(HighestStrictness).level, HighestStrictness);
}

TEST(ChildLines, CarryAnOutcomeBackWhole) {
    const CheckOutcome outcome{Verdict::Fail, "crashed on \"vunp\"\tat\r\nthe end", 12.5};
    const std::string line = ResultLine(19, outcome);
    ASSERT_EQ(line.back(), '\n');
    const auto parsed = ParseChildLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, ChildLine::Kind::Result);
    EXPECT_EQ(parsed->check, 19u);
    EXPECT_EQ(parsed->outcome.verdict, Verdict::Fail);
    EXPECT_EQ(parsed->outcome.seen,
              "crashed on \"vunp\" at  the end");  // line breaks would end the line
    EXPECT_DOUBLE_EQ(parsed->outcome.milliseconds, 12.5);

    const std::string cannot = CannotLoadLine("no file at x.dll");
    const auto refusal = ParseChildLine(cannot.substr(0, cannot.size() - 1));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, ChildLine::Kind::CannotLoad);
    EXPECT_EQ(refusal->why, "no file at x.dll");

    const std::string done = DoneLine();
    const auto end = ParseChildLine(done.substr(0, done.size() - 1));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, ChildLine::Kind::Done);
}

TEST(ChildLines, RefuseWhatTheChildDoesNotWrite) {
    const struct {
        std::string line;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"result\t1\tPASS\t0.5", "a field short"},
        {"result\t999\tPASS\t0.5\tseen", "no such check"},
        {"result\tx\tPASS\t0.5\tseen", "a check that is no number"},
        {"result\t1\tMAYBE\t0.5\tseen", "no such verdict"},
        {"result\t1\tPASS\tsoon\tseen", "a time that is no number"},
        {"hello from the plug-in", "someone else's line"},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseChildLine(c.line)) << c.why;
}

TEST(ChildArguments, RoundTripAndRefuseTheIncomplete) {
    const ChildArguments arguments{
        "Z:\\a b\\\xE6\x97\xA5\xE6\x9C\xAC.dll",
        7,
        4294967295u,
        3,
        "hostsim-validate-1-2",
        "C:\\t\\r.tmp",
        {{MessageTarget::Entry, CodeInit, 4}, {MessageTarget::Handler, CodeVrnd, 17}}};
    const std::vector<std::string> line = ChildCommandLine(arguments);
    ASSERT_EQ(line.front(), ValidateChildArgument);
    const auto parsed = ParseChildArguments({line.begin() + 1, line.end()});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pluginPath, arguments.pluginPath);
    EXPECT_EQ(parsed->strictness, 7);
    EXPECT_EQ(parsed->seed, 4294967295u);
    EXPECT_EQ(parsed->first, 3u);
    EXPECT_EQ(parsed->progressName, arguments.progressName);
    EXPECT_EQ(parsed->resultsPath, arguments.resultsPath);
    ASSERT_EQ(parsed->hung.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parsed->hung[i].target, arguments.hung[i].target);
        EXPECT_EQ(parsed->hung[i].code, arguments.hung[i].code);
        EXPECT_EQ(parsed->hung[i].check, arguments.hung[i].check);
    }
    ChildArguments none = arguments;
    none.hung.clear();
    const std::vector<std::string> noneLine = ChildCommandLine(none);
    const auto parsedNone = ParseChildArguments({noneLine.begin() + 1, noneLine.end()});
    ASSERT_TRUE(parsedNone);
    EXPECT_TRUE(parsedNone->hung.empty());

    std::vector<std::string> tooStrict(line.begin() + 1, line.end());
    tooStrict[1] = "11";
    EXPECT_FALSE(ParseChildArguments(tooStrict));
    EXPECT_FALSE(ParseChildArguments({line.begin() + 1, line.end() - 1}));
    EXPECT_FALSE(ParseChildArguments({}));
    // Hung messages the child would not know what to do with.
    for (const char* hung : {"", "9:76726E64:3", "3:76726E64", "3:76726E64:999", "3:xyz:1"}) {
        std::vector<std::string> bad(line.begin() + 1, line.end());
        const auto at = std::find(bad.begin(), bad.end(), std::string("--hung"));
        ASSERT_NE(at, bad.end());
        *(at + 1) = hung;
        EXPECT_FALSE(ParseChildArguments(bad)) << hung;
    }
}

ValidationReport ReportOf(std::vector<Verdict> verdicts, std::string cannotLoad = {}) {
    ValidationReport report;
    report.pluginPath = "plug.dll";
    report.settings = StrictnessAt(3);
    report.seed = 42;
    report.seconds = 1.25;
    report.cannotLoad = std::move(cannotLoad);
    for (size_t i = 0; i < verdicts.size(); ++i)
        report.checks.push_back({i, {verdicts[i], "seen", 1}});
    return report;
}

TEST(Report, SumsUpInOneLineAndEndsWithTheRightStatus) {
    const ValidationReport passed = ReportOf({Verdict::Pass, Verdict::Pass, Verdict::Pass});
    EXPECT_EQ(ReportSummary(passed), "summary: all 3 checks passed at strictness 3 in 1.2 s\n");
    EXPECT_EQ(passed.ExitStatus(), 0);

    const ValidationReport failed = ReportOf({Verdict::Pass, Verdict::Fail, Verdict::NotRun});
    EXPECT_EQ(
        ReportSummary(failed),
        "summary: 1 of 3 checks passed, 1 failed (file.imports), 1 not run at strictness 3 in "
        "1.2 s\n");
    EXPECT_EQ(failed.ExitStatus(), 1);

    const ValidationReport unloadable =
        ReportOf({Verdict::Fail, Verdict::NotRun}, "no file at plug.dll");
    EXPECT_EQ(ReportSummary(unloadable),
              "summary: the DLL cannot be loaded (no file at plug.dll); 0 of 2 checks passed, "
              "1 failed (file.format), 1 not run at strictness 3 in 1.2 s\n");
    EXPECT_EQ(unloadable.ExitStatus(), 2);

    // A 32-bit DLL that the loader refuses has failed a check, no more.
    const ValidationReport refused = ReportOf(
        {Verdict::Pass, Verdict::Pass, Verdict::Fail, Verdict::NotRun}, "the loader refuses it");
    EXPECT_EQ(ReportSummary(refused),
              "summary: the DLL cannot be loaded (the loader refuses it); 2 of 4 checks passed, "
              "1 failed (file.load), 1 not run at strictness 3 in 1.2 s\n");
    EXPECT_EQ(refused.ExitStatus(), 1);

    // A reason that says it already is not said twice.
    const ValidationReport missing =
        ReportOf({Verdict::Pass, Verdict::Fail, Verdict::NotRun},
                 "the DLL cannot be loaded without lib.dll, which file.imports names");
    EXPECT_EQ(ReportSummary(missing),
              "summary: the DLL cannot be loaded without lib.dll, which file.imports names; 1 of "
              "3 checks passed, 1 failed (file.imports), 1 not run at strictness 3 in 1.2 s\n");

    ValidationReport stopped = ReportOf({Verdict::NotRun});
    stopped.cannotRun = "cannot start hostsim.exe";
    EXPECT_EQ(ReportSummary(stopped),
              "summary: the checks could not run (cannot start hostsim.exe); 0 of 1 checks passed, "
              "1 not run at strictness 3 in 1.2 s\n");
    EXPECT_EQ(stopped.ExitStatus(), 2);
}

TEST(Report, RowsKeepToTheirColumnsAndWidth) {
    CheckReport check{5, {Verdict::Fail, std::string(300, 'x') + " a b c", 1234.5}};
    const std::string row = ReportRow(check);
    const std::string name = AllChecks()[5].name;
    EXPECT_EQ(row.rfind(name + std::string(27 - name.size(), ' ') + "FAIL    " + "  1.23 s  ", 0),
              0u)
        << row;
    size_t lines = 0;
    size_t start = 0;
    for (size_t end; (end = row.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const std::string line = row.substr(start, end - start);
        // A word longer than a line stands alone; every other line ends by the width.
        if (line.find(std::string(300, 'x')) == std::string::npos) {
            EXPECT_LE(line.size(), 118u) << line;
        }
        if (lines > 0) {
            EXPECT_EQ(line.substr(0, 45), std::string(45, ' ')) << line;
        }
    }
    EXPECT_GE(lines, 3u);
    EXPECT_NE(row.find("seen:\n" + std::string(45, ' ') + std::string(300, 'x') + "\n"),
              std::string::npos)
        << row;
    EXPECT_NE(ReportRow({5, {Verdict::NotRun, "no handler", 0}}).find("why: no handler"),
              std::string::npos);
}

}  // namespace
