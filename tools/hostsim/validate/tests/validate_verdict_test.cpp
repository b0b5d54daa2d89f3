// The shipped hostsim.exe --validate against plug-ins that end a check each in a way of their own
// (broken_c.c): every end is a failed check in its own words, naming the message during which it
// came; a DLL that does not load fails a check with the loader's reason; a hang costs one time-out,
// a crawl a few frames. And the file it checks is the one the user named, whatever its folder or
// its name; the reports for pipelines read back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/hostsim/validate/check_table.h"
#include "json_reader.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "testing/test_helpers.h"
#include "win32/utf8.h"
#include "xml_reader.h"

namespace {

using hostsim::AllChecks;
using hostsim::ChecksAt;

// One run of hostsim and the JSON report it wrote. The report stays a default JsonValue when the
// file could not be read or parsed.
struct Validation {
    HostsimRun run;
    JsonValue report;
};

// Runs hostsim.exe --validate on the plug-in and reads back the report. With an empty folder the
// run goes through RunHostsim; otherwise the folder becomes the current one, from which relative
// plug-in names are resolved.
Validation ValidateIn(const std::string& folder, const std::string& plugin, int strictness,
                      const std::vector<std::string>& more = {}) {
    const std::string reportPath = Joined(FreshFolder("verdict-report"), "report.json");
    std::vector<std::string> arguments = {"--validate", "--strictness", std::to_string(strictness),
                                          "--report", reportPath};
    // Further options go in before the plug-in, which stays the last argument.
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(plugin);
    Validation validation{
        folder.empty() ? RunHostsim(arguments) : RunProgramIn(folder, "hostsim.exe", arguments),
        {}};
    const auto report = ReadJson(ReadFileText(reportPath));
    // EXPECT and not ASSERT: gtest's ASSERT returns without a value, which does not compile in a
    // function that returns one. The run's output is added because it usually tells why there is
    // no report.
    EXPECT_TRUE(report) << report.error() << "\n" << validation.run.output << validation.run.errors;
    if (report) validation.report = *report;
    return validation;
}

// The result points into the report passed in, so that report must outlive it. A name that is not
// found gives a shared empty value, so the caller's comparison fails instead of reading a dangling
// reference.
const JsonValue& CheckNamed(const JsonValue& report, const std::string& name) {
    static const JsonValue none;
    for (const JsonValue& check : report["checks"].items)
        if (check["name"].text == name) return check;
    return none;
}

// The strictness from which a check runs. An unknown name gives 0, which passes the level test in
// BrokenPlugin; there `after` stays false and the last expectation reports the name.
int LevelOf(const std::string& check) {
    for (const hostsim::CheckRow& row : AllChecks())
        if (row.name == check) return row.level;
    return 0;
}

// One faulty plug-in, the options to run it with and the report expected. BrokenPlugin runs once
// for each.
struct BreakCase {
    const char* name;
    const char* fixture;  // hostsim_broken_NAME.dll
    // At least the level of failingCheck, or the run would not include that check; the test
    // asserts this before it starts hostsim.
    int strictness;
    const char* failingCheck;
    // Each part is searched for on its own, so their order is not checked. What varies between
    // builds or runs, such as addresses and message numbers, is left out between the parts.
    std::vector<std::string> seen;  // what it says it saw, in part
    // Every other check passed or, when this is given, did not run saying so.
    const char* notRunSays;
    // When false, a check after the failing one may pass; when true, a PASS there fails the test.
    bool laterNotRun;  // every check after the failing one did not run
    // Further options for hostsim, such as a shorter time-out so that a hang costs 3 s of test
    // time.
    std::vector<std::string> more;
};

// gtest finds this by the type of its argument and prints a case by name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

// Only the start of the reason: a report may go on after it, for instance with the name of the
// absent DLL.
const char* const DllCannotLoad = "the DLL cannot be loaded";

// A null notRunSays means that every other check must pass: after a crash the remaining checks
// still get their verdicts. The hang cases expect later checks that would send the same message to
// be skipped with that reason. The loading cases let nothing run after the failure. The stack
// counts follow from the parameters: the entry has two of 4 bytes, so 8, and the handler three, so
// 12.
const BreakCase breakCases[] = {
    // Every way the handler can end a check, on the first "setp" of the check of every message.
    {"an access violation",
     "access_violation",
     2,
     "handler.answers",
     {"crashed on the handler's \"setp\" (message ",
      "an access violation (0xC0000005) writing 0x00000010 at "
      "hostsim_broken_access_violation.dll+0x"},
     nullptr,
     false,
     {}},
    {"another exception",
     "divides_by_zero",
     2,
     "handler.answers",
     {"crashed on the handler's \"setp\" (message ",
      "an integer division by zero (0xC0000094) at hostsim_broken_divides_by_zero.dll+0x"},
     nullptr,
     false,
     {}},
    {"abort()",
     "aborts",
     2,
     "handler.answers",
     {"called abort() on the handler's \"setp\" (message ", ", which ended the process"},
     nullptr,
     false,
     {}},
    {"a failed assert",
     "asserts",
     2,
     "handler.answers",
     {"failed an assert on the handler's \"setp\" (message ",
      "instance->playing && \"setp comes only while playing\"", "abort() ended the process"},
     nullptr,
     false,
     {}},
    {"a C++ exception nobody catches",
     "throws",
     2,
     "handler.answers",
     {"let a C++ exception out on the handler's \"setp\" (message ", "std::runtime_error",
      "(what(): \"the fixture gave up on setp\"), which nobody caught"},
     nullptr,
     false,
     {}},
    {"ExitProcess with 0",
     "exits_process",
     2,
     "handler.answers",
     {"ended the process on the handler's \"setp\" (message ",
      "it called ExitProcess (or exit) with 0"},
     nullptr,
     false,
     {}},
    {"exit() of the C runtime",
     "calls_exit",
     2,
     "handler.answers",
     {"ended the process on the handler's \"setp\" (message ",
      "it called ExitProcess (or exit) with 1"},
     nullptr,
     false,
     {}},
    {"a thread that ends itself",
     "ends_thread",
     2,
     "handler.answers",
     {"ended the thread that called it on the handler's \"setp\" (message ", "ExitThread",
      "with 0"},
     nullptr,
     false,
     {}},
    {"a stack overflow",
     "overflows_stack",
     2,
     "handler.answers",
     {"crashed on the handler's \"setp\" (message ", "a stack overflow (0xC00000FD)"},
     nullptr,
     false,
     {}},
    {"TerminateProcess with 0",
     "terminates",
     2,
     "handler.answers",
     {"the process ended on the handler's \"setp\" (message ",
      "with exit code 0, without an exception"},
     nullptr,
     false,
     {}},
    // Loading.
    {"a DLL it needs is nowhere",
     "needs_absent_dll",
     1,
     "file.imports",
     {"hostsim_helper_absent.dll, needed by hostsim_broken_needs_absent_dll.dll, is not on this "
      "system: link its code in, or ship it beside the plug-in"},
     DllCannotLoad,
     true,
     {}},
    {"a DLL beside it needs one that is nowhere",
     "needs_helper",
     1,
     "file.imports",
     {"hostsim_helper_absent.dll, needed by hostsim_helper_beside.dll, which "
      "hostsim_broken_needs_helper.dll imports, is not on this system"},
     DllCannotLoad,
     true,
     {}},
    {"the compiler's runtime left in its DLLs",
     "needs_runtime",
     1,
     "file.imports",
     {"libgcc_s_dw2-1.dll and libstdc++-6.dll, needed by hostsim_broken_needs_runtime.dll, are "
      "not on this system: link the compiler's runtime statically"},
     DllCannotLoad,
     true,
     {}},
    {"DllMain answers FALSE",
     "dllmain_false",
     1,
     "file.load",
     {"the loader refuses it: cannot load ", "its entry point (DllMain) answered FALSE"},
     DllCannotLoad,
     true,
     {}},
    {"DllMain crashes",
     "dllmain_crashes",
     1,
     "file.load",
     {"its entry point"},
     DllCannotLoad,
     true,
     {}},
    {"DllMain hangs on the attach",
     "dllmain_hangs",
     1,
     "file.load",
     {"no answer within 3 s: it hung on loading the DLL (its entry point runs then)"},
     DllCannotLoad,
     true,
     {"--timeout", "3"}},
    // The calling convention, found before anything crashes.
    {"a __stdcall entry",
     "stdcall_entry",
     1,
     "entry.convention",
     {"the entry took 8 bytes off the stack as it returned from \"clr \": it is declared "
      "__stdcall, where the protocol calls it __cdecl"},
     nullptr,
     false,
     {}},
    {"a __stdcall handler",
     "stdcall_handler",
     1,
     "entry.convention",
     {"the handler took 12 bytes off the stack as it returned from \"init\": it is declared "
      "__stdcall, where the protocol calls it __cdecl"},
     nullptr,
     false,
     {}},
    // Time: one wait for a hang, a few frames of a crawl.
    {"a hang in the entry's init",
     "hangs_on_entry_init",
     2,
     "entry.init",
     {"no answer within 3 s: it hung on the entry's \"init\" (message 1 of the check)"},
     "skipped: it would send the entry \"init\", which hung in entry.init",
     false,
     {"--timeout", "3"}},
    {"a hang in vrnd",
     "hangs_on_render",
     3,
     "handler.answers",
     {"no answer within 3 s: it hung on the handler's \"vrnd\" (message "},
     "skipped: it would send the handler \"vrnd\", which hung in handler.answers",
     false,
     {"--timeout", "3"}},
    {"40 ms a vrnd",
     "renders_in_40_ms",
     4,
     "cost.frame-budget",
     {"stopped after 20 \"vrnd\": ", " took longer than the frame budget of 16.7 ms"},
     "took longer than the frame budget of 16.7 ms",
     false,
     {}},
    {"25 ms a vrnd",
     "renders_in_25_ms",
     4,
     "cost.frame-budget",
     {"stopped after 20 \"vrnd\": ", " took longer than the frame budget of 16.7 ms"},
     "took longer than the frame budget of 16.7 ms",
     false,
     {}},
};

class BrokenPlugin : public testing::TestWithParam<BreakCase> {};

// Goes through the report in its order and sorts each check into one of three places: the failing
// one, those after it when none may run, and the rest. The counts at the top make sure that the
// failure is the only one.
TEST_P(BrokenPlugin, FailsOneCheckInItsOwnWordsAndEndsWithOne) {
    const BreakCase& c = GetParam();
    // A case whose strictness is too low for its check is a mistake in the table, so it stops here
    // before a process is started.
    ASSERT_LE(LevelOf(c.failingCheck), c.strictness) << c.failingCheck;
    // The empty folder sends this through RunHostsim, with no current folder chosen by the test.
    const Validation validation =
        ValidateIn({}, std::string("hostsim_broken_") + c.fixture + ".dll", c.strictness, c.more);
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    // The report repeats the exit code of the process, so a pipeline may rely on either.
    EXPECT_EQ(report["exitStatus"].number, 1);
    EXPECT_EQ(report["failed"].number, 1) << run.output;
    // A plug-in that ends a check is a failed check, not a reason why the validation itself could
    // not run.
    EXPECT_EQ(report["cannotRun"].kind, JsonValue::Kind::Null) << report["cannotRun"].text;
    const std::vector<JsonValue>& checks = report["checks"].items;
    // Every check chosen by the strictness has its row, even when the plug-in took a process down
    // on the way.
    ASSERT_EQ(checks.size(), ChecksAt(c.strictness).size());
    // Set at the failing check. "Later" means later in the report, so laterNotRun depends on the
    // report keeping the order in which the checks ran.
    bool after = false;
    for (const JsonValue& check : checks) {
        const std::string& name = check["name"].text;
        const std::string& result = check["result"].text;
        const std::string& seen = check["seen"].text;
        if (name == c.failingCheck) {
            after = true;
            EXPECT_EQ(result, "FAIL") << seen;
            for (const std::string& part : c.seen)
                EXPECT_NE(seen.find(part), std::string::npos) << part << " in: " << seen;
            // The rules below are for the other checks only and would refuse this FAIL.
            continue;
        }
        if (after && c.laterNotRun) {
            EXPECT_EQ(result, "NOT RUN") << name << ": " << seen;
        } else if (result != "PASS") {
            EXPECT_EQ(result, "NOT RUN") << name << ": " << seen;
            // A check that did not run needs a reason from the case. With a null notRunSays the
            // test ends here, which also keeps the null from being searched for.
            ASSERT_NE(c.notRunSays, nullptr) << name << ": " << seen;
        }
        // Applies to both branches above: in "a hang in vrnd", each check that did not run must
        // say that it would send the handler "vrnd".
        if (result == "NOT RUN" && c.notRunSays) {
            EXPECT_NE(seen.find(c.notRunSays), std::string::npos) << name << ": " << seen;
        }
    }
    // Without this, a failing check missing from the report would go unnoticed, as no row would
    // have been compared with c.seen.
    EXPECT_TRUE(after) << "no " << c.failingCheck;
}

// The last argument supplies the test names. gtest takes only letters, digits and underscores
// there, while case names such as "abort()" hold other characters.
INSTANTIATE_TEST_SUITE_P(EachEnd, BrokenPlugin, testing::ValuesIn(breakCases),
                         test_helpers::CaseName);

TEST(Validate, AMissingDllIsNamedWhereTheLoadIsNotRun) {
    // Kept as a value of its own, because CheckNamed returns references into it and the Validation
    // it comes from is gone after this statement.
    const JsonValue report = ValidateIn({}, "hostsim_broken_needs_absent_dll.dll", 1).report;
    const std::string load = CheckNamed(report, "file.load")["seen"].text;
    EXPECT_EQ(CheckNamed(report, "file.load")["result"].text, "NOT RUN");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // loader's own words follow the bracket and are left open.
    EXPECT_EQ(
        load.rfind("the DLL cannot be loaded without hostsim_helper_absent.dll, which file.imports "
                   "names (cannot load ",
                   0),
        0u)
        << load;
}

// With the time-out unchanged: a hang costs one wait of it, and every check still gets its verdict.
TEST(Validate, AHangGetsEveryVerdictAtStrictnessSeven) {
    // No --timeout is given, so the 10 s expected below are hostsim's default.
    const Validation validation = ValidateIn({}, "hostsim_broken_hangs_on_render.dll", 7);
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 1u) << validation.run.output;
    const JsonValue& report = validation.report;
    EXPECT_EQ(report["timeoutSeconds"].number, 10);
    // This makes sure that the loop meets a FAIL; the loop alone would be content with a report
    // where everything passed.
    EXPECT_EQ(report["failed"].number, 1);
    for (const JsonValue& check : report["checks"].items) {
        if (check["result"].text == "FAIL") {
            // The text must begin with this; the number of the message follows and is left open.
            EXPECT_EQ(check["seen"].text.rfind(
                          "no answer within 10 s: it hung on the handler's \"vrnd\" (message ", 0),
                      0u)
                << check["seen"].text;
        }
        if (check["result"].text == "NOT RUN") {
            EXPECT_NE(check["seen"].text.find("skipped: it would send the handler \"vrnd\""),
                      std::string::npos)
                << check["seen"].text;
        }
    }
}

// A copy of a fixture under `name` in `folder` (both UTF-8).
void CopyInto(const std::string& fixture, const std::string& folder, const std::string& name) {
    // The result is ignored because the folder may be there already, as it is for a bare name.
    // Only the last folder of the path is made, so its parent must exist.
    CreateDirectoryW(win32::Wide(folder).c_str(), nullptr);
    // FALSE lets the copy replace an existing file. The wide functions are needed for names
    // outside the ANSI code page. A failed ASSERT returns from this helper only, and the calling
    // test runs on.
    ASSERT_TRUE(CopyFileW(win32::Wide(Joined(BinFolder(), fixture)).c_str(),
                          win32::Wide(Joined(folder, name)).c_str(), FALSE))
        << GetLastError();
}

struct PathCase {
    const char* name;
    // Empty means the current folder itself.
    std::string subfolder;  // under the run's current folder, where the plug-in lies
    // Relative to the current folder; what follows the last backslash is the name the copy gets.
    std::string named;      // as the user names it
    const char* fixture;    // copied there under that name
    unsigned long exitCode;
};

TEST(Validate, ChecksTheFileNamedFromTheCurrentFolder) {
    const std::string here = FreshFolder("validate-here");
    // The exit code tells which file was checked: the faulty copy gives 1 and the real plug-in 0.
    // So a bare name looked up beside hostsim.exe first would show as 0 in the first case.
    const PathCase cases[] = {
        // A faulty tintvis.dll here, another (the real one) beside hostsim.exe.
        {"a bare name", "", "tintvis.dll", "hostsim_broken_access_violation.dll", 1},
        {"a relative path", "sub", "sub\\..\\sub\\plugin.dll",
         "hostsim_broken_access_violation.dll", 1},
        {"a name outside the ANSI code page", "\xE6\x97\xA5\xE6\x9C\xAC dir",
         "\xE6\x97\xA5\xE6\x9C\xAC dir\\\xD0\x96 plugin.dll", "tintvis.dll", 0},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.subfolder.empty() ? here : Joined(here, c.subfolder);
        // A bare name has no backslash: find_last_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is taken. From "sub\\..\\sub\\plugin.dll" this leaves "plugin.dll".
        const std::string file = c.named.substr(c.named.find_last_of('\\') + 1);
        CopyInto(c.fixture, folder, file);
        // Strictness 2 takes in handler.answers, the check in which the access violation shows.
        const Validation validation = ValidateIn(here, c.named, 2);
        ASSERT_TRUE(validation.run.finished);
        EXPECT_EQ(validation.run.exitCode, c.exitCode) << validation.run.output;
        const JsonValue& report = validation.report;
        // The report keeps the name as the user typed it, and beside it the full path with
        // "sub\\..\\sub" folded into "sub".
        EXPECT_EQ(report["plugin"].text, c.named);
        EXPECT_EQ(report["pluginPath"].text, Joined(folder, file));
        const std::vector<std::string> lines = Lines(validation.run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "hostsim --validate: " + c.named + " (" + Joined(folder, file) + ")");
        // Exit code 1 alone could come from another failure; this one shows that the faulty copy
        // was loaded and called.
        if (c.exitCode == 1) {
            EXPECT_EQ(CheckNamed(report, "handler.answers")["result"].text, "FAIL");
        }
    }
}

// Compares the two reports of a single run: the JUnit file must tell the same as the JSON report
// and the table of checks.
TEST(Validate, WritesJunitThatPipelinesRead) {
    const std::string folder = FreshFolder("validate-junit");
    const std::string junitPath = Joined(folder, "checks.xml");
    const Validation validation = ValidateIn({}, "hostsim_broken_access_violation.dll", 2,
                                             {"--junit", junitPath, "--seed", "11"});
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 1u);
    const JsonValue& report = validation.report;
    EXPECT_EQ(report["schemaVersion"].number, 2);
    const auto read = ReadXml(ReadFileText(junitPath));
    ASSERT_TRUE(read) << read.error() << "\n" << ReadFileText(junitPath);
    // The suites, cases and properties below are pointers into this tree, so `read` has to live to
    // the end of the test.
    const XmlElement& root = *read;
    EXPECT_EQ(root.name, "testsuites");
    const auto suites = root.Children("testsuite");
    ASSERT_EQ(suites.size(), 1u);
    const XmlElement& suite = *suites[0];
    // Indices into AllChecks(), in the order the test cases must have.
    const std::vector<size_t> chosen = ChecksAt(2);
    EXPECT_EQ(suite.Attribute("tests"), std::to_string(chosen.size()));
    EXPECT_EQ(suite.Attribute("failures"), "1");
    // The access violation stops no other check from running, so the one failure leaves nothing
    // skipped.
    EXPECT_EQ(suite.Attribute("skipped"), "0");
    const auto cases = suite.Children("testcase");
    ASSERT_EQ(cases.size(), chosen.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const hostsim::CheckRow& row = AllChecks()[chosen[i]];
        const XmlElement& testcase = *cases[i];
        EXPECT_EQ(testcase.Attribute("name"), row.name);
        // The class is the part of the name before the first dot: "handler" for "handler.answers".
        EXPECT_EQ(testcase.Attribute("classname"),
                  std::string(row.name).substr(0, std::string(row.name).find('.')));
        EXPECT_TRUE(testcase.Has("time"));
        // Found by name and not by index, so this does not depend on the order of the JSON report.
        const JsonValue& check = CheckNamed(report, row.name);
        const auto failures = testcase.Children("failure");
        if (check["result"].text == "FAIL") {
            ASSERT_EQ(failures.size(), 1u) << row.name;
            // The same words went through two formats with different escapes and must come back
            // equal.
            EXPECT_EQ(failures[0]->Attribute("message"), check["seen"].text);
            EXPECT_EQ(failures[0]->text,
                      std::string("rule: ") + row.rule + "\nseen: " + check["seen"].text);
        } else {
            EXPECT_TRUE(failures.empty()) << row.name;
        }
    }
    const auto properties = suite.Children("properties");
    ASSERT_EQ(properties.size(), 1u);
    bool seed = false;
    // Any property may carry the seed; neither its place nor the number of properties is fixed.
    for (const XmlElement* property : properties[0]->Children("property"))
        seed =
            seed || (property->Attribute("name") == "seed" && property->Attribute("value") == "11");
    EXPECT_TRUE(seed);
}

}  // namespace
