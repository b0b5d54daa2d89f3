// The parts of hostsim --validate's verdicts that need no child process: the stub that watches
// the stack pointer around a call, the imports read from a file before it loads, and the JUnit
// report, read back by a strict XML reader.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tools/hostsim/validate/call_guard.h"
#include "tools/hostsim/validate/call_stub.h"
#include "tools/hostsim/validate/check_table.h"
#include "tools/hostsim/validate/import_search.h"
#include "tools/hostsim/validate/pe_image.h"
#include "win32/program_folder.h"
#include "testing/program_run.h"
#include "tools/hostsim/validate/report.h"
#include "testing/test_helpers.h"
#include "xml_reader.h"

// Functions as plug-ins declare them, rightly and wrongly.
extern "C" {
int32_t __cdecl CdeclNone() { return 7; }
int32_t __cdecl CdeclTwo(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
int32_t __cdecl CdeclThree(uint32_t a, uint32_t b, uint32_t c) {
    return static_cast<int32_t>(a * 100 + b * 10 + c);
}
int32_t __stdcall StdcallTwo(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
int32_t __stdcall StdcallThree(uint32_t a, uint32_t b, uint32_t c) {
    return static_cast<int32_t>(a * 100 + b * 10 + c);
}
int32_t __stdcall StdcallOne(uint32_t a) { return static_cast<int32_t>(a); }
// A handler and an entry that count their calls; one handler of the wrong convention.
int calls = 0;
int32_t __cdecl CountingHandler(uint32_t, void*, void*) { return ++calls, 0; }
int32_t __stdcall StdcallHandler(uint32_t, void*, void*) { return ++calls, 0; }
int32_t __cdecl CountingEntry(uint32_t, void*) { return ++calls, 0; }
// Returns 5 with every register the caller may keep its values in overwritten.
int32_t hostsim_test_clobbers(uint32_t, uint32_t);
}

asm(R"(
    .text
    .globl _hostsim_test_clobbers
_hostsim_test_clobbers:
    movl $0x0BADF00D, %ebx
    movl $0x0BADF00D, %esi
    movl $0x0BADF00D, %edi
    movl $0x0BADF00D, %ebp
    movl $5, %eax
    ret
)");

namespace {

using namespace hostsim;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

struct StubCase {
    const char* name;
    const void* function;
    std::vector<uint32_t> arguments;
    int32_t answer;
    int32_t removed;  // bytes the function takes off the stack
};

void PrintTo(const StubCase& c, std::ostream* out) { *out << c.name; }

template <typename Function>
const void* Address(Function* function) {
    return reinterpret_cast<const void*>(function);
}

const StubCase stubCases[] = {
    {"cdecl without arguments", Address(CdeclNone), {}, 7, 0},
    {"cdecl with two", Address(CdeclTwo), {10, 3}, 7, 0},
    {"cdecl with three", Address(CdeclThree), {1, 2, 3}, 123, 0},
    {"stdcall with two", Address(StdcallTwo), {10, 3}, 7, 8},
    {"stdcall with three", Address(StdcallThree), {1, 2, 3}, 123, 12},
    {"stdcall of one called with three", Address(StdcallOne), {9, 2, 3}, 9, 4},
    {"cdecl that overwrites the caller's registers", Address(hostsim_test_clobbers), {1, 2}, 5, 0},
};

class CallStub : public testing::TestWithParam<StubCase> {};

TEST_P(CallStub, TellsTheBytesTakenOffAndPutsTheStackBack) {
    const StubCase& c = GetParam();
    // Values the caller keeps across the call, in registers or on the stack as the compiler likes.
    volatile uint32_t kept[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    for (int round = 0; round < 3; ++round) {
        const std::vector<uint32_t>& a = c.arguments;
        const WatchedCall call = a.empty()       ? CallWatched(c.function, {})
                                 : a.size() == 2 ? CallWatched(c.function, {a[0], a[1]})
                                                 : CallWatched(c.function, {a[0], a[1], a[2]});
        EXPECT_EQ(call.answer, c.answer);
        EXPECT_EQ(call.removed, c.removed);
    }
    EXPECT_EQ(kept[0] + kept[1] + kept[2] + kept[3], 0xAAAAAAAAu);
}

INSTANTIATE_TEST_SUITE_P(Functions, CallStub, testing::ValuesIn(stubCases), test_helpers::CaseName);

TEST(CallGuard, SkipsWhatHungAndSendsNothingMoreInThatCheck) {
    CallGuard guard;
    guard.SetHungMessages({{MessageTarget::Handler, CodeVrnd, CheckIndex("handler.answers")}});
    guard.BeginCheck();
    calls = 0;
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeShow, nullptr, nullptr), 0);
    EXPECT_EQ(guard.CallEntry(CountingEntry, CodeVrnd, nullptr), 0);  // the entry's is another
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeVrnd, nullptr, nullptr), ResultUnhandled);
    EXPECT_EQ(guard.SkipNote(),
              "skipped: it would send the handler \"vrnd\", which hung in handler.answers, and "
              "waiting for it once is enough");
    // The check's state is the host's guess from here on: nothing more goes to the plug-in.
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeNull, nullptr, nullptr), ResultUnhandled);
    EXPECT_EQ(guard.CallEntry(CountingEntry, CodeClr, nullptr), ResultUnhandled);
    EXPECT_EQ(calls, 2);
    guard.BeginCheck();
    EXPECT_TRUE(guard.SkipNote().empty());
    EXPECT_EQ(guard.CallHandler(CountingHandler, CodeNull, nullptr, nullptr), 0);
    EXPECT_EQ(calls, 3);
}

TEST(CallGuard, KeepsTheFirstSlipOfTheStackInACheck) {
    CallGuard guard;
    guard.BeginCheck();
    guard.CallHandler(CountingHandler, CodeInit, nullptr, nullptr);
    EXPECT_EQ(guard.HandlerSlip().removed, 0);
    guard.CallHandler(reinterpret_cast<VisualHandlerProc>(StdcallHandler), CodeShow, nullptr,
                      nullptr);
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
    const std::vector<ImportedDll> loaded = ReadImageFacts(module).imports;
    FreeLibrary(module);
    ASSERT_EQ(fromFile->size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ((*fromFile)[i].name, loaded[i].name);
        EXPECT_EQ((*fromFile)[i].functions, loaded[i].functions) << loaded[i].name;
    }
    EXPECT_TRUE(FindMissingDlls(path).empty());
}

TEST(FileImports, RefuseAFileCutShort) {
    const std::vector<uint8_t> whole = ReadFileBytes(win32::PathBeside("tintvis.dll"));
    ASSERT_GT(whole.size(), 2048u);
    const std::string cut = Joined(FreshFolder("imports-cut"), "cut.dll");
    ASSERT_TRUE(WriteBytes(cut, {whole.begin(), whole.begin() + 1024}));
    const auto imports = ReadFileImports(cut);
    ASSERT_FALSE(imports);
    EXPECT_NE(imports.error().find("its import table runs past the file"), std::string::npos)
        << imports.error();
    EXPECT_FALSE(ReadFileImports(Joined(FreshFolder("imports-none"), "none.dll")));
}

TEST(Junit, CarriesEveryCheckAndWhatItSawThroughXml) {
    ValidationReport report;
    report.pluginPath = "odd <&> \"name\".dll";
    report.pluginFullPath = "C:\\odd <&> \"name\".dll";
    report.settings = StrictnessAt(1);
    report.seed = 5;
    const std::string nasty = "drew at <10, 20> & said \"no\" or 'no'\x01 \xE6\x97\xA5";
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
    EXPECT_EQ(output[0]->text, "note: it runs code <of its own>\nnote: no relocation table\n");
    ASSERT_EQ(cases[2]->Children("failure").size(), 1u);
    const auto failedOutput = cases[2]->Children("system-out");
    ASSERT_EQ(failedOutput.size(), 1u);
    EXPECT_EQ(failedOutput[0]->text, "note: data beside them\n");
}

TEST(XmlReader, ReadsWhatIsWellFormedAndRefusesTheRest) {
    const auto good = ReadXml(
        "<?xml version=\"1.0\"?>\n<!-- c --><a x='1' y=\"&lt;&amp;&#65;&#x42;\">t<b/>u</a>\n");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->name, "a");
    EXPECT_EQ(good->Attribute("y"), "<&AB");
    EXPECT_EQ(good->text, "tu");
    EXPECT_EQ(good->Children("b").size(), 1u);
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
