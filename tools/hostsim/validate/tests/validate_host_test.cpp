// The shipped hostsim.exe --validate against the plug-ins of host_c.c: each one that leaves the
// host's window, thread or process otherwise than it found them fails host.window or host.process
// at strictness 3, in words that name what it did and during which message, and passes every other
// check, since what it changed was put back as soon as it was seen; those that put back what they
// change themselves, within a call or by the last "clr ", pass at every strictness.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tools/hostsim/validate/check_table.h"
#include "json_reader.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "testing/test_helpers.h"

namespace {

using hostsim::AllChecks;
using hostsim::ChecksAt;

// Keeps one run together with the report it wrote. When the report cannot be read, `report` stays
// a default value and the tests go on with it, so their own checks of count and result still have
// to notice that.
struct Validation {
    HostsimRun run;
    JsonValue report;
};

// Runs hostsim.exe once and hands back its result and its parsed JSON report. The seed is the same
// for each call, so two runs of one plug-in differ only in the strictness and in the path of the
// report.
Validation Validate(const std::string& plugin, int strictness) {
    const std::string reportPath = Joined(FreshFolder("validate-host"), "report.json");
    // RunHostsim is called while this object is being initialised, and `report` starts empty. The
    // file at `reportPath` may only be read after that, since the run is what writes it.
    Validation validation{RunHostsim({"--validate", "--strictness", std::to_string(strictness),
                                      "--seed", "7", "--report", reportPath, plugin}),
                          {}};
    const auto report = ReadJson(ReadFileText(reportPath));
    // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions return without a value
    // and so do not compile in a function that returns one. The program's output goes into the
    // message, as it is the best hint at why no report could be read.
    EXPECT_TRUE(report) << report.error() << "\n" << validation.run.output << validation.run.errors;
    if (report) validation.report = *report;
    return validation;
}

// Finds the first check of that name by going through the report in order. The result refers into
// `report`, so the report must outlive it: do not pass a temporary and keep the reference.
const JsonValue& CheckNamed(const JsonValue& report, const std::string& name) {
    // Static, so that the reference returned for an unknown name stays valid after the return.
    // Callers can index it like a real check.
    static const JsonValue none;
    for (const JsonValue& check : report["checks"].items)
        if (check["name"].text == name) return check;
    return none;
}

std::string Fixture(const char* kind) { return std::string("hostsim_host_c_") + kind + ".dll"; }

// The lowest strictness that runs the checks of the host's world.
int HostLevel() {
    // Starts at the top so that the minimum below can only lower it. With no matching row the
    // highest strictness comes back, which the tests then compare with their own limits.
    int level = hostsim::HighestStrictness;
    // `rfind` with position 0 can match only at the start, which makes it a test for a prefix:
    // "host.window" counts, "handler.target" does not.
    for (const hostsim::CheckRow& row : AllChecks())
        if (std::string(row.name).rfind("host.", 0) == 0) level = std::min(level, row.level);
    return level;
}

// One fault and the exact set of checks it must fail: `failingCheck` and those in `alsoFailing`.
// The texts in `seen` are cut where a value is not fixed, as after "dll+0x", and go on in a
// further part behind it.
struct HostCase {
    const char* name;
    const char* kind;  // hostsim_host_c_KIND.dll
    const char* failingCheck;
    std::vector<std::string> seen;  // what the failing check says it saw, in part
    // Checks that fail as well, by what the fault does beyond the host's own state.
    std::vector<std::string> alsoFailing;
};

// GoogleTest finds this overload by the type of its argument and uses it to print the parameter.
// Without it a failure would show the bytes of the struct.
void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

// What each fixture does, and with which function, as host_c.c has it.
// clang-format off
const HostCase hostCases[] = {
    {"subclasses the window in show", "subclasses", "host.window",
     {"replaced the window's procedure (with hostsim_host_c_subclasses.dll+0x",
      "during \"show\" (SetWindowLongW)"}, {}},
    {"changes the window's style", "changes_style", "host.window",
     {"changed the window's style from 0x84000000 to 0x86000000 (WS_CLIPCHILDREN added) during "
      "\"show\" (SetWindowLongW)"}, {}},
    {"sets the window's text", "sets_text", "host.window",
     {"set the window's text to \"Host C fixture\" (it was \"hostsim --validate\") during \"show\" "
      "(SetWindowTextA)"}, {}},
    {"keeps its instance in the window's user data", "sets_user_data", "host.window",
     {"set the window's user data to 0x", "(it was 0x00000000) during \"show\" (SetWindowLongW)"}, {}},
    {"gives the window's class a background", "changes_background", "host.window",
     {"changed the background brush of the window's class from none to 0x",
      "during \"show\" (SetClassLongW)"}, {}},
    // Wine makes a window anew when it comes back to the desktop from another parent: what it
    // showed before is gone, which handler.target sees as pixels changed.
    {"puts the window into a frame of its own", "reparents", "host.window",
     {"moved the host's window into another window (0x",
      "class \"Static\", text \"Host C frame\") during \"show\" (SetParent)"}, {"handler.target"}},
    {"hides the window in hide", "hides_window", "host.window",
     {"hid the host's window during \"hide\" (ShowWindow)"}, {}},
    {"makes a child window", "creates_child", "host.window",
     {"created a child window (class \"Static\", text \"level\") in the host's window during "
      "\"show\" (CreateWindowExA)"}, {}},
    {"sets a timer on the window", "sets_timer", "host.window",
     {"set a timer (id 7, 50 ms) on the host's window during \"show\""}, {}},
    {"takes the mouse capture", "takes_capture", "host.window",
     {"took the mouse capture of the host's thread (for the host's window) during \"show\" "
      "(SetCapture)"}, {}},
    {"invalidates the window on every frame", "invalidates", "host.window",
     {"invalidated the host's window during 16 of 16 \"vrnd\" (InvalidateRect), which makes the "
      "host repaint it on every frame"}, {}},
    {"hooks the thread's messages", "hooks_messages", "host.window",
     {"installed a hook (WH_GETMESSAGE, SetWindowsHookExW) on the messages of the host's thread "
      "during \"show\", its procedure at hostsim_host_c_hooks_messages.dll+0x"}, {}},
    {"paints with BeginPaint", "begin_paint", "host.window",
     {"painted the host's window with BeginPaint during \"show\", which only the window's own "
      "procedure may call, on WM_PAINT"}, {}},
    {"paints from a timer between messages", "paints_between", "host.window",
     {"painted the host's window outside a message, after \"show\", between messages "
      "(GetWindowDC"}, {}},
    // Painting outside the rectangle is handler.target's to find, whichever way to a device
    // context the plug-in takes.
    {"paints the whole window through GetWindowDC", "paints_outside", "handler.target",
     {"after \"show\", ", " pixels changed outside top 30 left 40 bottom 110 right 160"}, {}},
    {"changes the current folder", "changes_folder", "host.process",
     {"changed the current folder from \"", "during \"init\", and the instance's \"clr \" did not "
      "put it back"}, {}},
    {"sets an environment variable", "sets_environment", "host.process",
     {"set the environment variable HOSTSIM_FIXTURE_SKIN to \"dark\" during \"init\""}, {}},
    {"raises the thread's priority", "raises_priority", "host.process",
     {"changed the priority of the host's thread from normal (0) to highest (2) during \"vply\""}, {}},
    {"enters a COM apartment for good", "enters_apartment", "host.process",
     {"left the host's thread in the multi-threaded COM apartment (CoInitializeEx 1 time more "
      "than CoUninitialize) during \"init\", and the instance's \"clr \" did not put it back"}, {}},
    {"changes the error mode", "changes_error_mode", "host.process",
     {"changed the error mode of the process from 0x8003 (SEM_FAILCRITICALERRORS, "
      "SEM_NOGPFAULTERRORBOX, SEM_NOOPENFILEERRORBOX) to 0x0001 (SEM_FAILCRITICALERRORS) during "
      "\"init\""}, {}},
    {"replaces the unhandled-exception filter", "replaces_filter", "host.process",
     {"replaced the unhandled-exception filter (with hostsim_host_c_replaces_filter.dll+0x",
      ") during \"init\": through it the host learns of a crash"}, {}},
    {"posts WM_QUIT", "posts_quit", "host.process",
     {"posted WM_QUIT to the host's thread (PostQuitMessage(0)) during \"clr \""}, {}},
};
// clang-format on

class HostFault : public testing::TestWithParam<HostCase> {};

// Runs the fixture once and then compares each reported check with what the row expects, so a
// fault that spills over into an unrelated check fails here too. Only after that does it look at
// the wording of `failingCheck`.
TEST_P(HostFault, FailsItsCheckInItsOwnWordsAndPassesTheOthers) {
    const HostCase& c = GetParam();
    const int strictness = HostLevel();
    // Stops before the costly run if the table of checks has moved the host's checks above 3.
    ASSERT_LE(strictness, 3) << "the host's world is checked from strictness 3 on at the latest";
    const Validation validation = Validate(Fixture(c.kind), strictness);
    // Fatal, since the exit code and the report say nothing reliable about a run that did not
    // finish.
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 1u) << validation.run.output << validation.run.errors;
    const JsonValue& report = validation.report;
    // The loop below judges only the checks that are in the report, and an empty report would give
    // it nothing to judge. This count is what catches checks that are missing.
    EXPECT_EQ(report["checks"].items.size(), ChecksAt(strictness).size());
    for (const JsonValue& check : report["checks"].items) {
        const std::string& name = check["name"].text;
        // A check in `alsoFailing` must fail, it is not merely allowed to. For "reparents",
        // host.window and handler.target have to say FAIL and the others PASS.
        const bool fails =
            name == c.failingCheck ||
            std::find(c.alsoFailing.begin(), c.alsoFailing.end(), name) != c.alsoFailing.end();
        // Compares with the exact word, so a check that reports "NOT RUN" counts as wrong here as
        // well.
        EXPECT_EQ(check["result"].text, fails ? "FAIL" : "PASS")
            << name << ": " << check["seen"].text;
    }
    const std::string seen = CheckNamed(report, c.failingCheck)["seen"].text;
    // Each part is searched for from the start of the text, so the order of the parts in a row is
    // not checked.
    for (const std::string& part : c.seen)
        EXPECT_NE(seen.find(part), std::string::npos) << part << " in: " << seen;
}

INSTANTIATE_TEST_SUITE_P(EachFault, HostFault, testing::ValuesIn(hostCases),
                         test_helpers::CaseName);

// A plug-in that must pass everything. `kind` becomes part of the test's name as well as of the
// file's, so it must be unique among the rows and hold only letters, digits and underscores.
struct KeptCase {
    const char* name;
    const char* kind;
    const char* noted;  // what host.process notes of it, in part; null for nothing
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

// The backslashes in the last row are doubled because the report shows the line end as the visible
// characters \r\n. The 23 bytes are the 21 characters of "Host C fixture: shown" and the two of
// the real line end.
const KeptCase keptCases[] = {
    {"changes everything and puts it back in the call", "restores_state", nullptr},
    {"keeps an error mode from the first init to the last clr", "keeps_per_instance", nullptr},
    {"writes a line on standard output", "writes_output",
     "noted, which is no fault: it wrote 23 bytes to standard output (\"Host C fixture: "
     "shown\\r\\n\") during \"show\""},
};

// The parameter pairs a case with a strictness, so that each plug-in is run at several levels.
class HostKept : public testing::TestWithParam<std::tuple<KeptCase, int>> {};

TEST_P(HostKept, PassesEveryCheck) {
    const auto& [c, strictness] = GetParam();
    const Validation validation = Validate(Fixture(c.kind), strictness);
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 0u) << validation.run.output << validation.run.errors;
    // Guards the loop after it, which would pass without a single comparison if the report held no
    // checks.
    EXPECT_EQ(validation.report["checks"].items.size(), ChecksAt(strictness).size());
    for (const JsonValue& check : validation.report["checks"].items)
        EXPECT_EQ(check["result"].text, "PASS") << check["name"].text << ": " << check["seen"].text;
    // Below `HostLevel()` no check whose name starts with "host." runs, so there is no text of
    // host.process to search. The remark is looked for in `seen`, the same field that describes
    // what a check saw.
    if (c.noted && strictness >= HostLevel()) {
        const std::string seen = CheckNamed(validation.report, "host.process")["seen"].text;
        EXPECT_NE(seen.find(c.noted), std::string::npos) << seen;
    }
}

// Three plug-ins at three strictnesses give nine tests, the last level following the table of
// checks if its highest strictness changes.
INSTANTIATE_TEST_SUITE_P(EachShape, HostKept,
                         testing::Combine(testing::ValuesIn(keptCases),
                                          testing::Values(1, 3, hostsim::HighestStrictness)),
                         [](const testing::TestParamInfo<std::tuple<KeptCase, int>>& param) {
                             // Built from `kind` because `name` has spaces and commas, which
                             // GoogleTest does not accept in a test's name. An example is
                             // "restores_state_at_3".
                             return std::string(std::get<0>(param.param).kind) + "_at_" +
                                    std::to_string(std::get<1>(param.param));
                         });

}  // namespace
