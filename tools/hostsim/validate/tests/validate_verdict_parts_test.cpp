// The parts of hostsim --validate's verdicts that need no child process: the guard through which
// the checks call the plug-in, the imports read from a file before it loads, and the JUnit
// report, read back by a strict XML reader. (The stub under the guard is tested with it, in
// lib/plugin_host.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tools/hostsim/validate/call_guard.h"
#include "tools/hostsim/validate/check_table.h"
#include "tools/hostsim/validate/import_search.h"
#include "tools/hostsim/validate/pe_image.h"
#include "win32/program_folder.h"
#include "testing/program_run.h"
#include "tools/hostsim/validate/report.h"
#include "testing/test_helpers.h"
#include "xml_reader.h"

// A handler and an entry that count their calls; one handler of the wrong convention.
extern "C" {
// Shared by the three functions below. A test that compares it sets it to 0 first, since the tests
// of one run share the process.
int calls = 0;
int32_t __cdecl CountingHandler(uint32_t, void*, void*) { return ++calls, 0; }
// On 32-bit x86 a __stdcall function takes its own arguments off the stack as it returns: here
// three of 4 bytes each, 12 in all, which a __cdecl caller does not expect.
int32_t __stdcall StdcallHandler(uint32_t, void*, void*) { return ++calls, 0; }
int32_t __cdecl CountingEntry(uint32_t, void*) { return ++calls, 0; }
}

namespace {

using namespace hostsim;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the condition so that the file is closed even after a short write. It
    // can also report bytes that were still buffered and could not be written.
    return std::fclose(file) == 0 && written;
}

TEST(CallGuard, SkipsWhatHungAndSendsNothingMoreInThatCheck) {
    CallGuard guard;
    // A hung message is known by its target and its code together; the third part is the check it
    // hung in, which the skip note names.
    guard.SetHungMessages({{MessageTarget::Handler, CodeVrnd, CheckIndex("handler.answers")}});
    guard.BeginCheck();
    calls = 0;
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeShow, nullptr, nullptr), 0);
    EXPECT_EQ(guard.CallEntry(CountingEntry, CodeVrnd, nullptr), 0);  // the entry's is another
    EXPECT_EQ(calls, 2);
    // The count is still 2 further down, so this ResultUnhandled is the guard's own answer and the
    // handler was never entered.
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeVrnd, nullptr, nullptr), ResultUnhandled);
    EXPECT_EQ(guard.SkipNote(),
              "skipped: it would send the handler \"vrnd\", which hung in handler.answers, and "
              "waiting for it once is enough");
    // The check's state is the host's guess from here on: nothing more goes to the plug-in.
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeNull, nullptr, nullptr), ResultUnhandled);
    // Neither this code nor the entry had hung: one skip closes the way to both the handler and
    // the entry until the next BeginCheck.
    EXPECT_EQ(guard.CallEntry(CountingEntry, CodeClr, nullptr), ResultUnhandled);
    EXPECT_EQ(calls, 2);
    // A new check clears the note and opens the guard again, so the next call gets through and the
    // count goes from 2 to 3.
    guard.BeginCheck();
    EXPECT_TRUE(guard.SkipNote().empty());
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeNull, nullptr, nullptr), 0);
    EXPECT_EQ(calls, 3);
}

TEST(CallGuard, KeepsTheFirstSlipOfTheStackInACheck) {
    CallGuard guard;
    guard.BeginCheck();
    // A __cdecl handler leaves its arguments to the caller, so the guard measures 0 bytes removed.
    guard.CallHandler(CountingHandler, CodeInit, nullptr, nullptr);
    EXPECT_EQ(guard.HandlerSlip().removed, 0);
    // The cast hides the convention from the compiler, so the guard really calls a __stdcall
    // function as if it were __cdecl and has to get over the moved stack to return here.
    guard.CallHandler(reinterpret_cast<VisualHandlerProc>(StdcallHandler), CodeShow, nullptr,
                      nullptr);
    // The same slip on a second message: the record must go on naming CodeShow, the message where
    // it was first seen.
    guard.CallHandler(reinterpret_cast<VisualHandlerProc>(StdcallHandler), CodeHide, nullptr,
                      nullptr);
    EXPECT_EQ(guard.HandlerSlip().code, CodeShow);
    EXPECT_EQ(guard.HandlerSlip().removed, 12);
    EXPECT_EQ(guard.EntrySlip().removed, 0);
    guard.BeginCheck();
    EXPECT_EQ(guard.HandlerSlip().removed, 0);
}

TEST(FileImports, AreThoseOfTheLoadedImage) {
    const std::string path = win32::PathBeside("tintvis.dll");
    const auto fromFile = ReadFileImports(path);
    ASSERT_TRUE(fromFile) << fromFile.error();
    const HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    // These facts come from the mapped image, so they are read before FreeLibrary can unmap it.
    const std::vector<ImportedDll> loaded = ReadImageFacts(module).imports;
    FreeLibrary(module);
    // One index walks both lists below, so unequal sizes must end the test here. The walk also
    // holds both readers to the same order of DLLs.
    ASSERT_EQ(fromFile->size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ((*fromFile)[i].name, loaded[i].name);
        EXPECT_EQ((*fromFile)[i].functions, loaded[i].functions) << loaded[i].name;
    }
    EXPECT_TRUE(FindMissingDlls(path).empty());
}

TEST(FileImports, RefuseAFileCutShort) {
    const std::vector<uint8_t> whole = ReadFileBytes(win32::PathBeside("tintvis.dll"));
    // The file must be well over the 1024 bytes kept below, or the copy would not be cut at all.
    ASSERT_GT(whole.size(), 2048u);
    const std::string cut = Joined(FreshFolder("imports-cut"), "cut.dll");
    // The first 1024 bytes have to carry the reader through the headers, because the error
    // expected is about the import table and not about a header.
    ASSERT_TRUE(WriteBytes(cut, {whole.begin(), whole.begin() + 1024}));
    const auto imports = ReadFileImports(cut);
    ASSERT_FALSE(imports);
    EXPECT_NE(imports.error().find("its import table runs past the file"), std::string::npos)
        << imports.error();
    // No none.dll was written there: a file that cannot be opened is an error too, not an empty
    // list of imports.
    EXPECT_FALSE(ReadFileImports(Joined(FreshFolder("imports-none"), "none.dll")));
}

TEST(Junit, CarriesEveryCheckAndWhatItSawThroughXml) {
    ValidationReport report;
    report.pluginPath = "odd <&> \"name\".dll";
    report.pluginFullPath = "C:\\odd <&> \"name\".dll";
    report.settings = StrictnessAt(1);
    report.seed = 5;
    // Holds each character XML gives a meaning to, a control character and a three-byte UTF-8
    // character. The blank after \x01 ends that escape, which would otherwise take in hex digits
    // that follow.
    const std::string nasty = "drew at <10, 20> & said \"no\" or 'no'\x01 \xE6\x97\xA5";
    // Each entry is an index into AllChecks() and its outcome: the verdict, what was seen and the
    // time in milliseconds.
    report.checks = {{0, {Verdict::Pass, "fine", 1.5}},
                     {1, {Verdict::Fail, nasty, 2}},
                     {2, {Verdict::NotRun, "the DLL cannot be loaded", 0}}};
    const auto read = ReadXml(ReportJunit(report));
    ASSERT_TRUE(read) << read.error() << "\n" << ReportJunit(report);
    const auto suites = read->Children("testsuite");
    ASSERT_EQ(suites.size(), 1u);
    EXPECT_EQ(suites[0]->Attribute("name"), "hostsim --validate " + report.pluginPath);
    EXPECT_EQ(suites[0]->Attribute("tests"), "3");
    EXPECT_EQ(suites[0]->Attribute("failures"), "1");
    EXPECT_EQ(suites[0]->Attribute("skipped"), "1");
    const auto cases = suites[0]->Children("testcase");
    ASSERT_EQ(cases.size(), 3u);
    // JUnit times are in seconds: 1.5 ms is 0.0015 s, written with three decimals as 0.002.
    EXPECT_EQ(cases[0]->Attribute("time"), "0.002");
    EXPECT_TRUE(cases[0]->children.empty());
    const auto failures = cases[1]->Children("failure");
    ASSERT_EQ(failures.size(), 1u);
    // The control character XML cannot carry is a blank; everything else comes back whole.
    std::string carried = nasty;
    carried[carried.find('\x01')] = ' ';
    EXPECT_EQ(failures[0]->Attribute("message"), carried);
    EXPECT_EQ(failures[0]->text,
              std::string("rule: ") + AllChecks()[1].rule + "\nseen: " + carried);
    const auto skipped = cases[2]->Children("skipped");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0]->Attribute("message"), "the DLL cannot be loaded");
}

// Notes change no verdict: a passed check with notes is no failure and no skip, and every case's
// notes are its output, one "note: " line each, whatever its verdict.
TEST(Junit, CarriesNotesAsTheOutputOfTheirCase) {
    ValidationReport report;
    report.pluginPath = "plug.dll";
    report.settings = StrictnessAt(1);
    CheckOutcome noted{Verdict::Pass, "loaded", 1};
    noted.notes = {"it runs code <of its own>", "no relocation table"};
    CheckOutcome failed{Verdict::Fail, "two functions", 1};
    failed.notes = {"data beside them"};
    // Indices 0, 2 and 3: a report may leave out checks of the table, so a case is found by its
    // place in the report and not by its index.
    report.checks = {{0, {Verdict::Pass, "fine", 1}}, {2, noted}, {3, failed}};
    const auto read = ReadXml(ReportJunit(report));
    ASSERT_TRUE(read) << read.error() << "\n" << ReportJunit(report);
    const auto suites = read->Children("testsuite");
    ASSERT_EQ(suites.size(), 1u);
    EXPECT_EQ(suites[0]->Attribute("failures"), "1");
    EXPECT_EQ(suites[0]->Attribute("skipped"), "0");
    const auto cases = suites[0]->Children("testcase");
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_TRUE(cases[0]->children.empty());
    EXPECT_TRUE(cases[1]->Children("failure").empty());
    EXPECT_TRUE(cases[1]->Children("skipped").empty());
    const auto output = cases[1]->Children("system-out");
    ASSERT_EQ(output.size(), 1u);
    // Each note ends with a line break, the last one too. The reader trims no text, so the
    // comparison is exact.
    EXPECT_EQ(output[0]->text, "note: it runs code <of its own>\nnote: no relocation table\n");
    ASSERT_EQ(cases[2]->Children("failure").size(), 1u);
    const auto failedOutput = cases[2]->Children("system-out");
    // The notes stand beside the failure element, not inside it.
    ASSERT_EQ(failedOutput.size(), 1u);
    EXPECT_EQ(failedOutput[0]->text, "note: data beside them\n");
}

TEST(XmlReader, ReadsWhatIsWellFormedAndRefusesTheRest) {
    // One text covers the declaration, a comment, both kinds of quotes, named entities and both
    // forms of character reference: decimal 65 is A, hexadecimal 42 is B.
    const auto good = ReadXml(
        "<?xml version=\"1.0\"?>\n<!-- c --><a x='1' y=\"&lt;&amp;&#65;&#x42;\">t<b/>u</a>\n");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->name, "a");
    EXPECT_EQ(good->Attribute("y"), "<&AB");
    // The text before and after the child is joined into one string, and the child's place in it
    // is not kept.
    EXPECT_EQ(good->text, "tu");
    EXPECT_EQ(good->Children("b").size(), 1u);
    // The second field only explains a failed expectation; the reader's own error text is not
    // compared.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"<a>&nope;</a>", "an unknown entity"},
        {"<a></b>", "closed by another name"},
        {"<a x=\"<\"/>", "a raw '<' in a value"},
        {"<a>\x01</a>", "a control character"},
        {"<a>", "never closed"},
        {"<a/><b/>", "two roots"},
        {"<a x='1' x='2'/>", "an attribute twice"},
    };
    for (const auto& c : bad) EXPECT_FALSE(ReadXml(c.text)) << c.why;
}

}  // namespace
