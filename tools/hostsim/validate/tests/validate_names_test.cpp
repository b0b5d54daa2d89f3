// The shipped hostsim.exe --validate against plug-ins whose one mistake shows elsewhere than where
// it lies (names_c.c): each fails the check of its mistake, in words that name it, not its
// consequence. And against plug-ins without fault in shapes the protocol allows (unusual_c.c,
// unusual_cpp.cpp): each passes every check at every strictness, what it runs as it loads and
// where it can lie given as notes, which the table, the summary, the JSON report and the JUnit
// report carry beside the verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "json_reader.h"
#include "testing/test_helpers.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "tools/hostsim/validate/check_table.h"
#include "xml_reader.h"

namespace {

using hostsim::AllChecks;
using hostsim::ChecksAt;
using hostsim::HighestStrictness;

// What one run of the validator yields: the process's result and its JSON report, the latter left
// at its default when it could not be parsed.
struct Validation {
    HostsimRun run;
    JsonValue report;
};

// Runs the validator once, with `more` for options that only some tests need, and reads the report
// back when the run has returned.
Validation Validate(const std::string& plugin, int strictness, std::vector<std::string> more = {}) {
    const std::string reportPath = Joined(FreshFolder("validate-names"), "report.json");
    std::vector<std::string> arguments = {"--validate", "--strictness", std::to_string(strictness),
                                          "--report", reportPath};
    // The extra options go in before the plug-in, which stays the last argument. With
    // {"--timeout", "3"} the line ends in the report's path, --timeout, 3 and then the plug-in.
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(plugin);
    Validation validation{RunHostsim(arguments), {}};
    const auto report = ReadJson(ReadFileText(reportPath));
    // Not fatal, because a function with a return value cannot use ASSERT. The caller goes on with
    // an empty report and fails on the number of checks.
    EXPECT_TRUE(report) << report.error() << "\n" << validation.run.output << validation.run.errors;
    if (report) validation.report = *report;
    return validation;
}

// Returns a reference into `report`, which must therefore outlive it, or to a shared empty value
// when no check has that name. The JUnit test relies on this too, as it looks up names that come
// from the other report.
const JsonValue& CheckNamed(const JsonValue& report, const std::string& name) {
    static const JsonValue none;
    for (const JsonValue& check : report["checks"].items)
        if (check["name"].text == name) return check;
    return none;
}

// An unknown name gives 0, which is no higher than the strictness of any case and so passes the
// ASSERT_LE that uses it. A misspelt check is caught later, when the loop over the report has not
// met it.
int LevelOf(const std::string& check) {
    for (const hostsim::CheckRow& row : AllChecks())
        if (row.name == check) return row.level;
    return 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A copy of the fixture `fixture` in a folder of its own, marked in its file header as without
// relocations (IMAGE_FILE_RELOCS_STRIPPED), as a linker's /FIXED marks it; its path.
std::string MarkedWithoutRelocations(const std::string& fixture) {
    // The fixture itself is only read. The changed bytes go to another folder under the same file
    // name, so messages that name the DLL read the same for both.
    std::vector<uint8_t> bytes = ReadFileBytes(Joined(BinFolder(), fixture));
    EXPECT_GT(bytes.size(), 0x40u);
    // The four bytes read below lie at 0x3C to 0x3F, so 0x40 bytes are the least that can be read
    // from. EXPECT only records a failure, hence the explicit return, and the empty path stops the
    // caller.
    if (bytes.size() < 0x40) return {};
    uint32_t header = 0;
    // Puts the little-endian offset of the PE header together from its highest byte down. The
    // bytes 08 01 00 00 give 0, 0, 0x01 and at last 0x0108.
    for (int i = 3; i >= 0; --i) header = header << 8 | bytes[0x3C + static_cast<size_t>(i)];
    // The signature takes 4 bytes and the field lies 18 bytes into the file header after it. A PE
    // header at 0x80 puts it at 0x80 + 22 = 0x96.
    const size_t characteristics = header + 4 + 18;  // after "PE\0\0", in the file header
    EXPECT_LT(characteristics + 1, bytes.size());
    // The offset comes from the file, so it is compared with the size before it is used as an
    // index. The + 1 is for the second byte of the 16-bit field.
    if (characteristics + 1 >= bytes.size()) return {};
    // The flag is bit 0 of the low byte. Setting it with OR keeps the other characteristics, and
    // nothing else in the image changes.
    bytes[characteristics] |= 0x01;
    const std::string path = Joined(FreshFolder("validate-names-stripped"), fixture);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
}

// One plug-in, the check that must fail for it and what may become of the checks after that one.
// Unlike a shape without fault, it is run at a single strictness.
struct MistakeCase {
    const char* name;
    const char* fixture;  // hostsim_names_FIXTURE.dll
    int strictness;
    const char* failingCheck;
    std::vector<std::string> seen;  // what it says it saw, in part
    // The checks after it that did not run say this; null: every other check passed.
    const char* notRunSays;
    // Further options for hostsim.exe. A time-out given here also appears in the expected words,
    // as "--timeout", "3" does in "no answer within 3 s", so the two have to be changed together.
    std::vector<std::string> more;
    bool markedStripped;  // checked as a copy marked without relocations
};

void PrintTo(const MistakeCase& c, std::ostream* out) { *out << c.name; }

// "fixed_base" stands here twice on purpose: as it was built, and as a copy with the flag set in
// its header. Both must fail file.load with the same explanation, so the verdict may not depend on
// the flag.
const MistakeCase mistakeCases[] = {
    {"paints from a thread of its own",
     "paints_from_thread",
     3,
     "handler.own-threads",
     {"a thread of its own (started at hostsim_names_paints_from_thread.dll+0x",
      ") took a device context of the host's window (GetDC)",
      "a plug-in paints on the host's thread, within the message the host sent"},
     nullptr,
     {},
     false},
    {"calls the host from a thread of its own",
     "calls_host_from_thread",
     3,
     "handler.own-threads",
     {"a thread of its own (started at hostsim_names_calls_host_from_thread.dll+0x",
      ") called the host procedure (\"vupd\") while the host's thread waited on the handler's "
      "\"init\"",
      "the host is called by the entry's \"init\" alone"},
     nullptr,
     {},
     false},
    {"a fixed base where the host's program lies",
     "fixed_base",
     1,
     "file.load",
     {"no relocation table: Windows cannot load it where that address is taken, and it can lie "
      "only at its base 0x00400000 (",
      "taken here by hostsim.exe, the host's own program", "link it with its relocation table"},
     "the DLL cannot be loaded",
     {},
     false},
    {"a fixed base, marked as without relocations",
     "fixed_base",
     1,
     "file.load",
     {"no relocation table: Windows cannot load it where that address is taken, and it can lie "
      "only at its base 0x00400000 (",
      "taken here by hostsim.exe, the host's own program"},
     "the DLL cannot be loaded",
     {},
     true},
    {"a message box in vrnd",
     "message_box",
     2,
     "handler.answers",
     {"no answer within 3 s: it hung on the handler's \"vrnd\" (message ",
      "with a window of its own open, which may wait for the user: a message box \"Names C "
      "fixture\" that says \"The sample table is missing: reinstall the visualizer.\" (OK)"},
     "skipped: it would send the handler \"vrnd\", which hung in handler.answers",
     {"--timeout", "3"},
     false},
};

class PluginWithAMistake : public testing::TestWithParam<MistakeCase> {};

// Walks the report in order and sorts each check into one of three kinds: the one that must fail,
// those after it that could not run because of it, and the rest, which must pass.
TEST_P(PluginWithAMistake, FailsTheCheckOfItsMistakeNamingIt) {
    const MistakeCase& c = GetParam();
    // Keeps the table honest: a check above the case's strictness would not be run, and the test
    // could not find it.
    ASSERT_LE(LevelOf(c.failingCheck), c.strictness) << c.failingCheck;
    ASSERT_LE(c.strictness, 3);
    const std::string file = std::string("hostsim_names_") + c.fixture + ".dll";
    const std::string plugin = c.markedStripped ? MarkedWithoutRelocations(file) : file;
    ASSERT_FALSE(plugin.empty());
    const Validation validation = Validate(plugin, c.strictness, c.more);
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    // Exactly one failure, so the checks that were not run because of it must not be counted as
    // failed.
    EXPECT_EQ(report["failed"].number, 1) << run.output;
    const std::vector<JsonValue>& checks = report["checks"].items;
    // Fatal, so that a report with missing checks is not judged by those that happen to be there.
    ASSERT_EQ(checks.size(), ChecksAt(c.strictness).size());
    // Set once the failing check has been met. It separates the checks before it from those after
    // it, and at the end proves that it was in the report at all.
    bool after = false;
    for (const JsonValue& check : checks) {
        const std::string& name = check["name"].text;
        const std::string& result = check["result"].text;
        const std::string& seen = check["seen"].text;
        // Without an entry point and at their base or movable, none of them gets a note.
        EXPECT_TRUE(check["notes"].items.empty()) << name;
        if (name == c.failingCheck) {
            after = true;
            EXPECT_EQ(result, "FAIL") << seen;
            for (const std::string& part : c.seen)
                EXPECT_TRUE(Contains(seen, part)) << part << "\nin: " << seen;
            continue;
        }
        // "NOT RUN" is accepted only behind the failing check and only with the reason given in
        // the row. In other cases it falls through to the comparison with "PASS" and fails. A
        // check that did run after the mistake must pass, as those do that need no "vrnd" after
        // the message box.
        if (after && c.notRunSays && result == "NOT RUN") {
            EXPECT_TRUE(Contains(seen, c.notRunSays)) << name << ": " << seen;
            continue;
        }
        EXPECT_EQ(result, "PASS") << name << ": " << seen;
    }
    EXPECT_TRUE(after) << "no " << c.failingCheck;
}

INSTANTIATE_TEST_SUITE_P(EachMistake, PluginWithAMistake, testing::ValuesIn(mistakeCases),
                         test_helpers::CaseName);

// A plug-in without fault and what is to be said about it. The rows are run from strictness 1 on,
// so `notes` and `seen` may name only checks that already run there.
struct ShapeCase {
    const char* name;
    const char* plugin;
    // The checks that get a note, each with parts of its one note; every other check gets none.
    std::vector<std::pair<std::string, std::vector<std::string>>> notes;
    // What a check says it saw, in part.
    std::vector<std::pair<std::string, std::string>> seen;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// This string and the next must stay above `shapeCases`: its rows append to them during static
// initialisation, which follows the order of definition within a file.
const std::string RunsCode = "it runs code of its own as it loads: ";
const std::string KeepItShort =
    "That is allowed, but keep that code short: nothing that waits, loads a DLL or starts a "
    "thread";

// An empty list of notes is an expectation too: such a plug-in must get no note on any check, and
// its summary must not mention one.
const ShapeCase shapeCases[] = {
    {"an entry point of its own",
     "hostsim_unusual_dllmain.dll",
     {{"file.load",
       {RunsCode + "an entry point at hostsim_unusual_dllmain.dll+0x",
        "(its DllMain, or the start-up code of a runtime linked in), which runs as it loads and "
        "unloads. ",
        KeepItShort}}},
     {{"file.load", "loaded; its entry point agreed and returned"}}},
    {"the C runtime's start-up code and a thread-local callback",
     "hostsim_unusual_tls.dll",
     {{"file.load",
       {RunsCode + "an entry point at hostsim_unusual_tls.dll+0x",
        " thread-local callbacks, which run as it loads and unloads and for every thread of the "
        "host's that starts or ends",
        KeepItShort}}},
     {}},
    {"data exported beside the entry",
     "hostsim_unusual_data_export.dll",
     {},
     {{"file.export",
       "JukoraPluginMain, and no other function; data beside it: UnusualDrawingVersion"}}},
    {"a fixed base where nothing lies",
     "hostsim_unusual_fixed_base.dll",
     {{"file.load",
       {"no relocation table: Windows can load it only at its base 0x30000000 (",
        "which is free here; a host that has anything there, a DLL or memory of its own, cannot "
        "load it"}}},
     {}},
    {"C++ with its runtime linked in",
     "hostsim_unusual_cpp_runtime.dll",
     {{"file.load",
       {RunsCode + "an entry point at hostsim_unusual_cpp_runtime.dll+0x", " thread-local callback",
        KeepItShort}}},
     {}},
    {"tintvis", "tintvis.dll", {}, {{"file.load", "loaded; it has no entry point to run"}}},
};

class PluginOfAnUnusualShape : public testing::TestWithParam<std::tuple<ShapeCase, int>> {};

// Follows each note through three outputs of the same run: the JSON report, the printed table and
// the summary line. The names of the checks with notes are collected on the way for the last of
// them.
TEST_P(PluginOfAnUnusualShape, PassesEveryCheckWithItsNotes) {
    const auto& [c, strictness] = GetParam();
    const Validation validation = Validate(c.plugin, strictness);
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    EXPECT_EQ(report["exitStatus"].number, 0);
    ASSERT_EQ(report["checks"].items.size(), ChecksAt(strictness).size());
    // The names of the checks that have notes, in the order of the report and joined with ", ", as
    // the summary has to list them.
    std::string noted;
    for (const JsonValue& check : report["checks"].items) {
        const std::string& name = check["name"].text;
        EXPECT_EQ(check["result"].text, "PASS") << name << ": " << check["seen"].text;
        // The member must be there as an array even when it holds nothing, so that a reader of the
        // report need not handle its absence.
        ASSERT_EQ(check["notes"].kind, JsonValue::Kind::Array) << name;
        const auto expected = std::find_if(c.notes.begin(), c.notes.end(),
                                           [&](const auto& note) { return note.first == name; });
        if (expected == c.notes.end()) {
            // The text after << is evaluated only when the expectation fails, which means there is
            // at least one note, so index 0 is valid there.
            EXPECT_TRUE(check["notes"].items.empty())
                << name << ": " << check["notes"].items[0].text;
            continue;
        }
        noted += (noted.empty() ? "" : ", ") + name;
        // Fatal because the next line takes the first element.
        ASSERT_EQ(check["notes"].items.size(), 1u) << name;
        // Only its first 30 characters are looked for in the printed table. For a note that starts
        // with `RunsCode` these are "it runs code of its own as it ", while the report's text is
        // compared with each part of the row.
        const std::string& note = check["notes"].items[0].text;
        for (const std::string& part : expected->second)
            EXPECT_TRUE(Contains(note, part)) << part << "\nin: " << note;
        // The table prints it below what was seen.
        EXPECT_TRUE(Contains(run.output, "note: " + note.substr(0, 30))) << run.output;
    }
    for (const auto& [name, part] : c.seen) {
        const std::string& seen = CheckNamed(report, name)["seen"].text;
        EXPECT_TRUE(Contains(seen, part)) << part << "\nin: " << seen;
    }
    const std::vector<std::string> lines = Lines(run.output);
    // The summary is taken from the last line, and `back()` on an empty vector would be undefined.
    ASSERT_FALSE(lines.empty());
    const std::string& summary = lines.back();
    // Must match at position 0, so nothing may precede it on the line. What follows the strictness
    // is left open, since the notes are added there.
    EXPECT_EQ(summary.rfind("summary: all " + std::to_string(ChecksAt(strictness).size()) +
                                " checks passed at strictness " + std::to_string(strictness),
                            0),
              0u)
        << summary;
    if (noted.empty()) {
        EXPECT_FALSE(Contains(summary, "note")) << summary;
    } else {
        // The number comes from the row and the names from the report, so the two must agree. A
        // single note on file.load has to read "; 1 note (file.load)", and from two on the word is
        // "notes".
        const size_t count = c.notes.size();
        EXPECT_TRUE(Contains(summary, "; " + std::to_string(count) +
                                          (count == 1 ? " note (" : " notes (") + noted + ")"))
            << summary;
    }
}

// Six shapes at three strictnesses make eighteen tests.
INSTANTIATE_TEST_SUITE_P(EachShape, PluginOfAnUnusualShape,
                         testing::Combine(testing::ValuesIn(shapeCases),
                                          testing::Values(1, 3, HighestStrictness)),
                         [](const testing::TestParamInfo<std::tuple<ShapeCase, int>>& param) {
                             std::string name = std::get<0>(param.param).name;
                             // GoogleTest allows only letters, digits and underscores in a name,
                             // so each other character is replaced: "C++ with" becomes "C___with".
                             // The cast is needed because `isalnum` is undefined for negative
                             // values of `char`. Names of cases must still differ after this.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_at_" + std::to_string(std::get<1>(param.param));
                         });

// The notes reach a pipeline as the output of their test case, word for word as in the JSON.
TEST(Validate, WritesNotesIntoTheJunitReport) {
    const std::string junitPath = Joined(FreshFolder("validate-names-junit"), "checks.xml");
    // One run writes both reports, so their texts can be compared exactly. Strictness 1 is enough,
    // as file.load, which gets the note, runs there.
    const Validation validation =
        Validate("hostsim_unusual_dllmain.dll", 1, {"--junit", junitPath});
    ASSERT_TRUE(validation.run.finished);
    EXPECT_EQ(validation.run.exitCode, 0u) << validation.run.output;
    const auto read = ReadXml(ReadFileText(junitPath));
    ASSERT_TRUE(read) << read.error();
    const auto suites = read->Children("testsuite");
    ASSERT_EQ(suites.size(), 1u);
    // Attributes are text in XML, hence the comparison with "0" as a string. A note must count
    // neither as a failure nor as a skipped test.
    EXPECT_EQ(suites[0]->Attribute("failures"), "0");
    EXPECT_EQ(suites[0]->Attribute("skipped"), "0");
    size_t withOutput = 0;
    for (const XmlElement* testcase : suites[0]->Children("testcase")) {
        // Pairs the two reports by name and not by position, so their order may differ.
        const JsonValue& check = CheckNamed(validation.report, testcase->Attribute("name"));
        const auto output = testcase->Children("system-out");
        // Without notes the element must be missing altogether, not just empty.
        if (check["notes"].items.empty()) {
            EXPECT_TRUE(output.empty()) << testcase->Attribute("name");
            continue;
        }
        ++withOutput;
        ASSERT_EQ(output.size(), 1u);
        std::string expected;
        // Each note becomes a line of its own: two notes A and B would give "note: A" and "note:
        // B", each ended by a line feed, the last one too.
        for (const JsonValue& note : check["notes"].items) expected += "note: " + note.text + "\n";
        EXPECT_EQ(output[0]->text, expected);
    }
    // Makes sure that the comparison in the loop took place, and for one test case only. Without
    // it a JUnit report with no output at all could pass if the notes were missing from the JSON
    // as well.
    EXPECT_EQ(withOutput, 1u);
}

}  // namespace
