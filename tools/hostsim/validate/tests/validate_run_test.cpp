// The shipped hostsim.exe --validate against tintvis.dll, which keeps every rule, and against
// fixture plug-ins that each break one: which checks pass and fail, what the report says, in its
// table and in its JSON read back, and how it ends.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tools/hostsim/validate/check_table.h"
#include "json_reader.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "testing/test_helpers.h"
#include "tools/hostsim/songs/tests/wav_builder.h"

namespace {

using hostsim::AllChecks;
using hostsim::ChecksAt;
using hostsim::HighestStrictness;

// A run of hostsim --validate with a JSON report, the report read back.
struct Validation {
    // The exit code and the two output streams of the process, and whether it finished; tests
    // check finished before they trust the rest.
    HostsimRun run;
    JsonValue report;
};

// Runs the shipped program once and reads its JSON report back. A report that cannot be read fails
// the test but still returns, with an empty report, so the caller's own expectations go on to show
// what else went wrong. The extra arguments, such as a seed, go before the plug-in, which comes
// last.
Validation Validate(const std::string& plugin, int strictness, const std::string& folderName,
                    std::vector<std::string> more = {}) {
    const std::string reportPath = Joined(FreshFolder(folderName), "report.json");
    std::vector<std::string> arguments = {"--validate", "--strictness", std::to_string(strictness),
                                          "--report", reportPath};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(plugin);
    Validation validation{RunHostsim(arguments), {}};
    const auto report = ReadJson(ReadFileText(reportPath));
    // The streamed text is evaluated only when the expectation fails, so error() is asked for only
    // when there is no report.
    EXPECT_TRUE(report) << report.error() << "\n" << validation.run.output << validation.run.errors;
    if (report) validation.report = *report;
    return validation;
}

// The checks of the report, by name, with their results; and that they are those of the
// strictness, in the table's order, each with its rule and level.
std::vector<std::pair<std::string, std::string>> ResultsOf(const JsonValue& report,
                                                           int strictness) {
    // The results are pairs in the order of the report rather than a map, because the refusal test
    // needs to know which checks came before the failing one.
    std::vector<std::pair<std::string, std::string>> results;
    const std::vector<size_t> chosen = ChecksAt(strictness);
    const std::vector<JsonValue>& checks = report["checks"].items;
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is recorded
    // here and the loop below stops at the shorter of the two lists.
    EXPECT_EQ(checks.size(), chosen.size());
    for (size_t i = 0; i < checks.size() && i < chosen.size(); ++i) {
        // ChecksAt gives positions in the whole table, not rows, so each goes through AllChecks to
        // reach the name, rule and level.
        const hostsim::CheckRow& row = AllChecks()[chosen[i]];
        EXPECT_EQ(checks[i]["name"].text, row.name);
        EXPECT_EQ(checks[i]["rule"].text, row.rule);
        EXPECT_EQ(checks[i]["level"].number, row.level);
        // The time differs from run to run, so only its being a number is checked.
        EXPECT_EQ(checks[i]["milliseconds"].kind, JsonValue::Kind::Number);
        results.emplace_back(checks[i]["name"].text, checks[i]["result"].text);
    }
    return results;
}

// Returns a reference into the report, valid only as long as the report lives. For a name that is
// not there it returns one shared empty value, so callers can go on to ask for "seen" and fail on
// the text instead of on a bad reference.
const JsonValue& CheckNamed(const JsonValue& report, const std::string& name) {
    static const JsonValue none;
    for (const JsonValue& check : report["checks"].items)
        if (check["name"].text == name) return check;
    return none;
}

// Compares only at the start of each line, so the same words further along a row do not count.
bool HasLineStartingWith(const std::string& output, const std::string& start) {
    for (const std::string& line : Lines(output))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// The plug-in that keeps the rules has to pass the longest run. It guards against checks that are
// too strict, as the faulty fixtures below guard against checks that see too little.
TEST(Validate, TintvisPassesEveryCheckAtTheHighestStrictness) {
    const Validation validation = Validate("tintvis.dll", HighestStrictness, "validate-tintvis");
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    EXPECT_EQ(report["strictness"].number, HighestStrictness);
    // Compared with the whole table, not with the report's own list, so a check that is silently
    // left out fails here.
    EXPECT_EQ(report["passed"].number, AllChecks().size());
    EXPECT_EQ(report["failed"].number, 0);
    EXPECT_EQ(report["notRun"].number, 0);
    EXPECT_EQ(report["cannotLoad"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(report["cannotRun"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(report["exitStatus"].number, 0);
    EXPECT_EQ(report["plugin"].text, "tintvis.dll");
    // Each result is checked twice, in the JSON and in the printed table. The padding is an
    // unsigned difference, so a name may have at most 27 characters; resources.instance-memory has
    // 25 and gets 2 spaces before its verdict.
    for (const auto& [name, result] : ResultsOf(report, HighestStrictness)) {
        EXPECT_EQ(result, "PASS") << name << ": " << CheckNamed(report, name)["seen"].text;
        EXPECT_TRUE(
            HasLineStartingWith(run.output, name + std::string(27 - name.size(), ' ') + "PASS"))
            << name << " in\n"
            << run.output;
    }
    // The 10 is written out, so a change of HighestStrictness needs a change here. The text stops
    // before the time, which varies.
    EXPECT_TRUE(HasLineStartingWith(run.output, "summary: all " +
                                                    std::to_string(AllChecks().size()) +
                                                    " checks passed at strictness 10 in "))
        << run.output;
    // What tintvis.dll is seen to do, as its own tests know it.
    EXPECT_NE(CheckNamed(report, "resources.instance-memory")["seen"].text.find(
                  "(HeapAlloc 300, HeapFree 300)"),
              std::string::npos);
    // The closing parenthesis belongs to the match: a function added to or dropped from those
    // imported from USER32.dll fails it.
    EXPECT_NE(CheckNamed(report, "file.imports")["seen"].text.find(
                  "USER32.dll (FillRect, GetDC, ReleaseDC)"),
              std::string::npos);
    const std::string memory = CheckNamed(report, "resources.instance-memory")["seen"].text;
    // The size of the block is left open, in bytes or KB, while the count of one block per
    // instance is fixed.
    EXPECT_TRUE(std::regex_search(
        memory, std::regex("each \"init\" took 1 block \\([0-9.]+ (bytes|KB) an instance\\)")))
        << memory;
}

// A display name is of 8-bit characters: bytes above 127 are characters like any other.
TEST(Validate, PassesANameWithBytesAbove127) {
    const Validation validation =
        Validate("hostsim_faulty_c_name_high_bytes.dll", 5, "validate-high-bytes");
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 0u) << validation.run.output;
    const std::string seen = CheckNamed(validation.report, "entry.registration")["seen"].text;
    // The report writes each high byte as an escape of four characters, but counts the bytes of
    // the name: C, a, f, 0xE9, a space, 0xFC, b, e and r are 9, though the text between the quotes
    // is 15 characters long.
    EXPECT_NE(seen.find("\"Caf\\xE9 \\xFCber\" (9 characters)"), std::string::npos) << seen;
}

// One fixture with one fault. The failing check is given by its name in the table, and from there
// the test finds the strictness to run at.
struct FaultCase {
    const char* name;
    const char* fixture;
    const char* failingCheck;
    // Each part is looked for by itself, in any place, so addresses and message numbers that may
    // change can be left out between the parts.
    std::vector<std::string> seen;  // what the failing check says it saw, in part
};

// GoogleTest finds this by the type of its argument and prints the case's name in its messages,
// where it would otherwise print the raw bytes of the struct. It has to stand in the same
// namespace as FaultCase to be found.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const FaultCase faultCases[] = {
    {"calls the host twice", "hostsim_faulty_calls_host_twice.dll", "entry.init",
     {"it called the host procedure 2 times (\"rvis\", \"rvis\") when the host answered 0 (ok)"}},
    {"crashes on a vunp without a vpau", "hostsim_faulty_crashes_on_unpause.dll", "robust.random-messages",
     {"crashed on the handler's \"vunp\" (message ", "an access violation (0xC0000005) reading 0x00000000 at "
      "hostsim_faulty_crashes_on_unpause.dll+0x", "--seed 7 replays it"}},
    {"a tab in its name", "hostsim_faulty_c_name_control.dll", "entry.registration",
     {"the display name holds the control character 0x09 at character 4 of the name"}},
    {"a NUL in its name", "hostsim_faulty_c_name_nul.dll", "entry.registration",
     {"the display name holds a NUL (0x00) at character 4 of the name, within its length of 8"}},
    {"paints the screen without a window", "hostsim_faulty_c_paints_screen.dll", "handler.target",
     {"after \"show\" without a window, it took a device context of the screen (GetDC of no window)"}},
    {"leaves its threads running", "hostsim_faulty_c_leaves_threads.dll", "robust.unload",
     {"threads that it started (at hostsim_faulty_c_leaves_threads.dll+0x", "still ran after the last \"clr \", and 1 s later"}},
    {"shares a playing flag among its instances", "hostsim_faulty_c_shares_playing.dll", "robust.independent",
     {"was disturbed at its message ", "(\"vrnd\", message ", "its drawing differed from what it drew alone, disturbed by instance ",
      "; seed 7"}},
    {"reads past the render record", "hostsim_faulty_c_reads_past_render.dll", "handler.records",
     {"read 1 byte past the end of the 2050-byte render record of \"vrnd\""}},
    {"converts the samples in place", "hostsim_faulty_c_converts_in_place.dll", "handler.records",
     {"wrote into the render record of \"vrnd\" at offset 1"}},
    {"keeps the render record for later", "hostsim_faulty_c_keeps_render.dll", "handler.records",
     {"read the render record of a \"vrnd\" during a later \"vupd\""}},
    {"writes past the render record", "hostsim_faulty_c_writes_past_render.dll", "handler.records",
     {"wrote 1 byte past the end of the 2050-byte render record of \"vrnd\""}},
    {"hangs in the detach", "hostsim_faulty_c_hangs_on_detach.dll", "robust.unload",
     {"it hung on unloading the DLL (its entry point runs then)"}},
};
// clang-format on

class FaultyPlugin : public testing::TestWithParam<FaultCase> {};

// Each at the lowest strictness that runs the check of its fault, so that the run stays short.
TEST_P(FaultyPlugin, FailsTheCheckOfItsFaultAndPassesTheOthers) {
    const FaultCase& c = GetParam();
    // 0 stands for a check not found. A misspelt name in the table of cases then stops the test
    // below, before anything is run.
    int strictness = 0;
    for (const hostsim::CheckRow& row : AllChecks())
        if (row.name == std::string(c.failingCheck)) strictness = row.level;
    ASSERT_NE(strictness, 0) << "no check " << c.failingCheck;
    // The seed is fixed because some of the expected texts quote it, as in "--seed 7 replays it",
    // and so that the random messages are the same on every run.
    const Validation validation =
        Validate(c.fixture, strictness, "validate-faulty", {"--seed", "7"});
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    EXPECT_EQ(report["seed"].number, 7);
    EXPECT_EQ(report["exitStatus"].number, 1);
    // Every other check of this strictness must pass, so a fixture may break one rule only, and a
    // fault must not spill over into the checks that run after it.
    for (const auto& [name, result] : ResultsOf(report, strictness))
        EXPECT_EQ(result, name == c.failingCheck ? "FAIL" : "PASS")
            << name << ": " << CheckNamed(report, name)["seen"].text;
    const std::string seen = CheckNamed(report, c.failingCheck)["seen"].text;
    for (const std::string& part : c.seen)
        EXPECT_NE(seen.find(part), std::string::npos) << part << " in: " << seen;
    // All but one passed and one failed. As a count of checks not run would stand between the
    // failed name and "at strictness", this text also shows that the failure kept no later check
    // from running.
    const size_t total = ChecksAt(strictness).size();
    EXPECT_TRUE(HasLineStartingWith(
        run.output, "summary: " + std::to_string(total - 1) + " of " + std::to_string(total) +
                        " checks passed, 1 failed (" + c.failingCheck + ") at strictness " +
                        std::to_string(strictness) + " in "))
        << run.output;
}

// The last argument makes the name of each test from its case. GoogleTest needs these names to be
// unique in the suite and to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachFault, FaultyPlugin, testing::ValuesIn(faultCases),
                         test_helpers::CaseName);

// The plug-ins that leak, each at the lowest, the default and the highest strictness: the check of
// its leak fails with the same words at every one (whatever the checks before it left behind),
// and the others pass. "{frames}" stands for the frames of the strictness's soak.
struct LeakCase {
    // Becomes part of the test's name once its spaces are replaced, so two cases must still differ
    // after that.
    const char* name;
    const char* fixture;
    const char* failingCheck;
    std::vector<std::string> seen;
};

// clang-format off
const LeakCase leakCases[] = {
    {"leaks a brush", "hostsim_faulty_leaks_brush.dll", "resources.gdi",
     {"GDI objects created and not deleted after \"clr \" (CreateSolidBrush "}},
    {"leaks a device context", "hostsim_faulty_c_leaks_dc.dll", "resources.gdi",
     {"a device context was still taken when \"show\" (message 1 of the soak) returned",
      "still taken after \"clr \" (GetDC "}},
    {"allocates on every vrnd", "hostsim_faulty_allocates_on_render.dll", "resources.heap",
     {"heap allocations over {frames} frames", "the first on \"vrnd\" (message 3 of the soak)", "malloc {frames}, free {frames}"}},
    {"keeps a block of each instance", "hostsim_faulty_c_keeps_instance_block.dll", "resources.instance-memory",
     {"after \"clr \" 1 of ", "1 block of the instance still taken (64 KB an instance)", "HeapAlloc 2, HeapFree 1"}},
};
// clang-format on

void PrintTo(const LeakCase& c, std::ostream* out) { *out << c.name; }

// Puts the soak's frame count into an expected text, with commas between the thousands as the
// report prints it. A text without the placeholder comes back unchanged, so it can be applied to
// every part.
std::string WithFrames(std::string text, int strictness) {
    const std::string digits = std::to_string(hostsim::StrictnessAt(strictness).soakFrames);
    std::string frames;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left from there are a multiple of three: of
        // 12345 the digit 3 has three left, which gives 12,345. The test for 0 keeps a number such
        // as 100000 from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) frames.push_back(',');
        frames.push_back(digits[i]);
    }
    // Replaces every placeholder, 8 being its length. The loop ends because the number put in
    // holds no placeholder itself.
    for (size_t at; (at = text.find("{frames}")) != std::string::npos;) text.replace(at, 8, frames);
    return text;
}

// The parameter is a tuple because testing::Combine makes tuples, here of a case and a strictness.
class LeakingPlugin : public testing::TestWithParam<std::tuple<LeakCase, int>> {};

// The frame count grows with the strictness while the rest of the expected words stay the same, so
// a check whose finding depends on the length of the run, or on what earlier checks left behind,
// is caught at one of the levels.
TEST_P(LeakingPlugin, FailsTheCheckOfItsLeakAtEveryStrictness) {
    const auto& [c, strictness] = GetParam();
    const Validation validation =
        Validate(c.fixture, strictness, "validate-leaks", {"--seed", "7"});
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 1u) << validation.run.output << validation.run.errors;
    // As with the faults, the leak must show in its own check and in no other, even at the highest
    // strictness, where every check runs.
    for (const auto& [name, result] : ResultsOf(validation.report, strictness))
        EXPECT_EQ(result, name == c.failingCheck ? "FAIL" : "PASS")
            << name << ": " << CheckNamed(validation.report, name)["seen"].text;
    const std::string seen = CheckNamed(validation.report, c.failingCheck)["seen"].text;
    for (const std::string& part : c.seen)
        EXPECT_NE(seen.find(WithFrames(part, strictness)), std::string::npos)
            << WithFrames(part, strictness) << " in: " << seen;
}

// Four leaks at three levels make twelve runs of the program, each a test of its own that can be
// run by itself.
INSTANTIATE_TEST_SUITE_P(EachLeak, LeakingPlugin,
                         testing::Combine(testing::ValuesIn(leakCases),
                                          testing::Values(1, 5, HighestStrictness)),
                         [](const testing::TestParamInfo<std::tuple<LeakCase, int>>& param) {
                             // Works on a copy of the name: "leaks a brush" at strictness 5
                             // becomes leaks_a_brush_at_5. The level at the end keeps the three
                             // tests of one leak apart. The cast is needed because isalnum is
                             // undefined for a negative char.
                             std::string name = std::get<0>(param.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_at_" + std::to_string(std::get<1>(param.param));
                         });

// A crash found by random messages is of use only if the seed in the report brings it back, so two
// separate processes with the same seed must tell of the same crash.
TEST(Validate, ReplaysARandomSequenceFromItsSeed) {
    // The lambda returns the text by value. The report it comes from is a temporary that ends with
    // the return statement, so a reference to its text would be left dangling.
    const auto crash = [](const char* folder) {
        return CheckNamed(
                   Validate("hostsim_faulty_crashes_on_unpause.dll", 5, folder, {"--seed", "12345"})
                       .report,
                   "robust.random-messages")["seen"]
            .text;
    };
    const std::string first = crash("validate-replay-1");
    // Makes sure there was a crash to replay. Without it, two runs that both gave no text would
    // compare equal below and pass.
    EXPECT_NE(first.find("crashed on the handler's \"vunp\" (message "), std::string::npos)
        << first;
    // The same message of the same sequence, to the address.
    EXPECT_EQ(crash("validate-replay-2"), first);
}

// A DLL for x64: the headers that say so, and nothing after them.
std::vector<uint8_t> Dll64Bytes() {
    // The zero fill supplies every field not set below, among them the count of sections, which is
    // why the report is expected to say 0 sections and 512 bytes.
    std::vector<uint8_t> bytes(512, 0);
    // Writes the low byte first, as PE files store numbers: 0x8664 at 0x44 becomes 0x64 and then
    // 0x86. A field of four bytes gets its upper half from the zero fill.
    const auto put16 = [&](size_t at, unsigned value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put16(0x3C, 0x40);  // e_lfanew: the PE header at 0x40
    // The signature is four bytes, "PE" and two zeros, and the zeros are already there. The file
    // header follows it at 0x44.
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    put16(0x44, 0x8664);  // machine: x64
    // The optional header starts at 0x58, so 0xF0 bytes of it end at 0x148, well within the 512
    // bytes of the file.
    put16(0x54, 0xF0);    // size of the optional header
    put16(0x56, 0x2022);  // an executable DLL, large addresses
    put16(0x58, 0x20B);   // PE32+
    return bytes;
}

// The paths and some of the texts are built while the test runs, so they are strings here and not
// pointers to literals.
struct RefusalCase {
    const char* name;
    std::string plugin;
    unsigned long exitCode;
    std::string failingCheck;
    // Compared at the start only, with the check's text, with cannotLoad and, within its
    // parentheses, with the summary.
    std::string seen;  // the start of what it saw
};

TEST(Validate, EndsWithTwoWhenTheDllCannotBeLoadedAndOneWhenItIsNoPlugin) {
    // The files made here stand in another folder than "validate-refusal", which Validate asks for
    // anew in every case, so that making the report's folder cannot touch them.
    const std::string folder = FreshFolder("validate-refusals");
    const std::string text = Joined(folder, "text.dll");
    ASSERT_TRUE(WriteFileBytes(text, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}));
    const std::string dll64 = Joined(folder, "x64.dll");
    ASSERT_TRUE(WriteFileBytes(dll64, Dll64Bytes()));
    // The first ten bytes of a DLL, and nothing of the 64-byte header they begin.
    const std::string shortMz = Joined(folder, "short.dll");
    std::vector<uint8_t> shortBytes = Dll64Bytes();
    // Keeps "MZ" and eight zeros: enough to look like a program file at its first two bytes, too
    // little to hold the offset of the PE header at 0x3C.
    shortBytes.resize(10);
    ASSERT_TRUE(WriteFileBytes(shortMz, shortBytes));
    const std::string empty = Joined(folder, "empty.dll");
    ASSERT_TRUE(WriteFileBytes(empty, {}));
    // Each file gets a little further than a mere missing one: no "MZ", a cut header, no bytes at
    // all, a program in place of a DLL, the wrong machine. The last one does load and fails only
    // for want of the export, hence its status of 1.
    const RefusalCase cases[] = {
        // The name made full against the current folder, where the user meant it.
        {"no file", "no_such_plugin.dll", 2, "file.format",
         "no file at " + Joined(BinFolder(), "no_such_plugin.dll")},
        {"a text file", text, 2, "file.format",
         "not a Windows program file: it does not start with \"MZ\""},
        {"an MZ file shorter than its header", shortMz, 2, "file.format",
         "not a Windows program file: it starts with \"MZ\" but holds only 10 bytes, too few for "
         "the 64-byte header that begins every one"},
        {"an empty file", empty, 2, "file.format", "not a Windows program file: the file is empty"},
        {"a program", "hostsim.exe", 2, "file.format", "a PE32 program, not a DLL, for x86 (i386)"},
        {"a 64-bit DLL", dll64, 2, "file.format",
         "a PE32+ (64-bit) DLL for x64, 0 sections, 512 bytes: a 32-bit host cannot load it"},
        {"a DLL without the export", "hostsim_fixture_no_export.dll", 1, "file.export",
         "no export JukoraPluginMain; it exports SomethingElse"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Validation validation = Validate(c.plugin, 1, "validate-refusal");
        // An ASSERT leaves the whole test, so the cases after one that did not finish are not
        // tried.
        ASSERT_TRUE(validation.run.finished);
        EXPECT_EQ(validation.run.exitCode, c.exitCode) << validation.run.output;
        const JsonValue& report = validation.report;
        EXPECT_EQ(report["exitStatus"].number, c.exitCode);
        // Loading is what the file's checks decide; with the export missing nothing can be
        // called. The checks before the failing one passed.
        bool before = true;
        for (const auto& [name, result] : ResultsOf(report, 1)) {
            // Cleared at the failing check itself, which is matched by name first, so only the
            // checks after it are expected as NOT RUN. When file.format fails, none comes before
            // it and all the others are NOT RUN; when file.export fails, file.format, file.imports
            // and file.load have passed.
            if (name == c.failingCheck) before = false;
            EXPECT_EQ(result, name == c.failingCheck ? "FAIL"
                              : before               ? "PASS"
                                                     : "NOT RUN")
                << name;
        }
        EXPECT_EQ(CheckNamed(report, c.failingCheck)["seen"].text.rfind(c.seen, 0), 0u)
            << CheckNamed(report, c.failingCheck)["seen"].text;
        // The reason is carried in three places, the check's text, cannotLoad and the summary, and
        // they have to agree. With status 1 the DLL did load, so cannotLoad must be null and not
        // just some other text.
        if (c.exitCode == 2) {
            EXPECT_EQ(report["cannotLoad"].text.rfind(c.seen, 0), 0u) << report["cannotLoad"].text;
            EXPECT_TRUE(HasLineStartingWith(validation.run.output,
                                            "summary: the DLL cannot be loaded (" + c.seen))
                << validation.run.output;
        } else {
            EXPECT_EQ(report["cannotLoad"].kind, JsonValue::Kind::Null);
        }
    }
}

TEST(Validate, RefusesAReportItCannotWriteBeforeItChecks) {
    // The report's path leads through folders that do not exist. The plug-in is the one that
    // passes every check, so the status 2 can come only from the report.
    const HostsimRun run =
        RunHostsim({"--validate", "--report",
                    Joined(FreshFolder("validate-report"), "no\\such\\r.json"), "tintvis.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    const std::vector<std::string> errors = Lines(run.errors);
    // Asserted, not just expected, since the next line reads the first error and there has to be
    // one.
    ASSERT_EQ(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors[0].rfind("hostsim: cannot write the report ", 0), 0u) << errors[0];
    // Not even the first row of the table was printed, which shows that the path is tried before
    // any check is run, not after a long run whose report would then be lost.
    EXPECT_TRUE(run.output.empty()) << run.output;
}

}  // namespace
