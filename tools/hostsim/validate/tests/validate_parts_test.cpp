// The validator's parts that need no plug-in: its table and strictness levels, and the text of
// the report. What it and its child say to each other is child_wire_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tools/hostsim/validate/check_table.h"
#include "plugin/host_interface.h"
#include "tools/hostsim/validate/report.h"

namespace {

using namespace hostsim;

// One pass over the table checks each row by itself; the rest compares what neighbouring
// strictness levels choose. A new check or level has to keep both: a name of its own, a level
// within the range, a one-line rule ending in a full stop, and no check lost as the strictness
// rises.
TEST(CheckTable, GrowsWithTheStrictnessUpToEveryCheck) {
    std::set<std::string> names;
    for (const CheckRow& row : AllChecks()) {
        // insert gives false in second for a name already in the set, so a duplicate fails here.
        // Names must be unique because the reports and the tests look checks up by name.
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
    // Each pass compares a level with the one above it, so the loop stops one short of the
    // highest, whose own number is checked after it.
    for (int level = LowestStrictness; level < HighestStrictness; ++level) {
        SCOPED_TRACE(level);
        const std::vector<size_t> lower = ChecksAt(level);
        const std::vector<size_t> higher = ChecksAt(level + 1);
        // std::includes needs both ranges sorted, so this relies on ChecksAt giving its indices in
        // the table's order. It holds when every check of the lower level is also chosen at the
        // higher one.
        EXPECT_TRUE(std::includes(higher.begin(), higher.end(), lower.begin(), lower.end()));
        const Strictness now = StrictnessAt(level);
        const Strictness next = StrictnessAt(level + 1);
        EXPECT_EQ(now.level, level);
        // The soak and the random messages must grow at every step; the timed frames and the
        // instance cycles may stay the same from one level to the next, but never shrink.
        EXPECT_LT(now.soakFrames, next.soakFrames);
        EXPECT_LT(now.randomMessages, next.randomMessages);
        EXPECT_LE(now.timedFrames, next.timedFrames);
        EXPECT_LE(now.instanceCycles, next.instanceCycles);
    }
    EXPECT_EQ(StrictnessAt(HighestStrictness).level, HighestStrictness);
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

// The status is 0 when every check passed, 1 when one failed, and 2 when the file is nothing that
// could be loaded or the checks could not run at all.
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

    // This report and the refused one below both carry a reason in cannotLoad, yet end with 2 and
    // 1: the status depends on which check failed, not on the reason alone.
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

    // Notes change no verdict; the summary counts them and names their checks.
    ValidationReport noted = ReportOf({Verdict::Pass, Verdict::Pass, Verdict::Pass});
    noted.checks[0].outcome.notes = {"one"};
    // One note on the first check and two on the third make the 3 notes of the summary, which
    // names each check once however many notes it has.
    noted.checks[2].outcome.notes = {"two", "three"};
    EXPECT_EQ(ReportSummary(noted),
              "summary: all 3 checks passed at strictness 3 in 1.2 s; 3 notes (file.format, "
              "file.load)\n");
    EXPECT_EQ(noted.ExitStatus(), 0);
    noted.checks[1].outcome.verdict = Verdict::Fail;
    EXPECT_EQ(ReportSummary(noted),
              "summary: 2 of 3 checks passed, 1 failed (file.imports) at strictness 3 in 1.2 s; 3 "
              "notes (file.format, file.load)\n");

    ValidationReport stopped = ReportOf({Verdict::NotRun});
    // No check failed here, so the summary has no "failed" part, and the status 2 comes from
    // cannotRun alone.
    stopped.cannotRun = "cannot start hostsim.exe";
    EXPECT_EQ(ReportSummary(stopped),
              "summary: the checks could not run (cannot start hostsim.exe); 0 of 1 checks passed, "
              "1 not run at strictness 3 in 1.2 s\n");
    EXPECT_EQ(stopped.ExitStatus(), 2);
}

TEST(Report, RowsKeepToTheirColumnsAndWidth) {
    // The word of 300 characters is longer than any line may be, which forces the wrapping to deal
    // with a word it cannot fit. The 1234.5 milliseconds are to be shown as 1.23 s.
    CheckReport check{5, {Verdict::Fail, std::string(300, 'x') + " a b c", 1234.5}};
    const std::string row = ReportRow(check);
    const std::string name = AllChecks()[5].name;
    // rfind from position 0 matches only at the start of the row. The name takes 27 columns, the
    // verdict 8 and the time 10, which together give the 45 columns that the later lines are
    // indented by.
    EXPECT_EQ(row.rfind(name + std::string(27 - name.size(), ' ') + "FAIL    " + "  1.23 s  ", 0),
              0u)
        << row;
    size_t lines = 0;
    size_t start = 0;
    // Only text that a newline ends counts as a line, so the row's last line must end with one to
    // be checked too.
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
    // The line with "seen:", the long word alone, and the "a b c" pushed below it make at least
    // three.
    EXPECT_GE(lines, 3u);
    EXPECT_NE(row.find("seen:\n" + std::string(45, ' ') + std::string(300, 'x') + "\n"),
              std::string::npos)
        << row;
    // A check that did not run gives its text as the reason, after "why:" instead of "seen:".
    EXPECT_NE(ReportRow({5, {Verdict::NotRun, "no handler", 0}}).find("why: no handler"),
              std::string::npos);
    // Each note on lines of its own below what was seen, in the same column.
    CheckReport noted{2, {Verdict::Pass, "loaded", 1}};
    // The first note breaks before the z's: 45 columns of indent and 50 of text reach column 95,
    // and 80 more would pass 118. The z's are too long even for a line of their own, 45 + 80 =
    // 125, and so stand alone.
    noted.outcome.notes = {
        "it runs code of its own " + std::string(20, 'y') + " " + std::string(80, 'z'),
        "no relocation table"};
    const std::string notedRow = ReportRow(noted);
    const std::string column(45, ' ');
    EXPECT_NE(
        notedRow.find("\n" + column + "seen: loaded\n" + column + "note: it runs code of its own " +
                      std::string(20, 'y') + "\n" + column + std::string(80, 'z') + "\n" + column +
                      "note: no relocation table\n"),
        std::string::npos)
        << notedRow;
}

}  // namespace
