// The shipped hostsim.exe --validate against the plug-ins of cpu_c.c: each that leaves the
// processor changed after a "vrnd" fails cpu.preserved at strictness 1, naming the register and
// its values before and after; one that changes everything and puts it back passes at every
// strictness; a crash names its module, offset and nearest export, one inside the system's heap
// functions says the heap was corrupted; a late answer fails the check it came in with the time
// it took, and the checks after it still send that message.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "json_reader.h"
#include "testing/test_helpers.h"
#include "text_format/text_format.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "tools/hostsim/validate/check_table.h"

namespace {

using hostsim::ChecksAt;
using text_format::Hex;

struct Validation {
    HostsimRun run;
    JsonValue report;
};

Validation Validate(const std::string& plugin, int strictness,
                    const std::vector<std::string>& more) {
    const std::string reportPath = Joined(FreshFolder("validate-cpu"), "report.json");
    std::vector<std::string> arguments = {"--validate", "--strictness", std::to_string(strictness),
                                          "--report", reportPath};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(plugin);
    Validation validation{RunHostsim(arguments), {}};
    const auto report = ReadJson(ReadFileText(reportPath));
    EXPECT_TRUE(report) << report.error() << "\n" << validation.run.output << validation.run.errors;
    if (report) validation.report = *report;
    return validation;
}

// The x87 control word and MXCSR that a new thread starts with, as the validator's thread of
// checks does.
struct ControlWords {
    uint16_t fpu = 0;
    uint32_t mxcsr = 0;
};

DWORD WINAPI ReadControlWords(void* parameter) {
    auto& words = *static_cast<ControlWords*>(parameter);
    asm volatile("fnstcw %0" : "=m"(words.fpu));
    asm volatile("stmxcsr %0" : "=m"(words.mxcsr));
    return 0;
}

ControlWords NewThreadsControlWords() {
    ControlWords words;
    const HANDLE thread = CreateThread(nullptr, 0, ReadControlWords, &words, 0, nullptr);
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return words;
}

// "{fpu}" and "{mxcsr}" in `text` stand for the host's control words, "{fpu-single}" and
// "{mxcsr-ftz}" for them with single precision and flush to zero, as the fixtures set them.
std::string WithHostsWords(std::string text) {
    const ControlWords host = NewThreadsControlWords();
    const std::pair<const char*, std::string> words[] = {
        {"{fpu-single}", Hex(host.fpu & 0xFCFFu, 4)},
        {"{fpu}", Hex(host.fpu, 4)},
        {"{mxcsr-ftz}", Hex(host.mxcsr | 0x8000u, 4)},
        {"{mxcsr}", Hex(host.mxcsr, 4)},
    };
    for (const auto& [name, value] : words)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, std::string(name).size(), value);
    return text;
}

struct CpuCase {
    const char* name;
    const char* fixture;  // hostsim_cpu_c_NAME.dll
    int strictness;
    const char* failingCheck;       // null: every check passes
    std::vector<std::string> seen;  // what it says, in part
    std::vector<std::string> more;
};

void PrintTo(const CpuCase& c, std::ostream* out) { *out << c.name; }

const char* const Cpu = "cpu.preserved";

// clang-format off
const CpuCase cpuCases[] = {
    {"overwrites EBX, ESI, EDI and EBP", "clobbers_registers", 1, Cpu,
     {"the handler left EBX 0x00000000 (was 0x1B1B1B1B), ESI 0x0BADF00D (was 0x15151515), EDI "
      "0x0BADF00D (was 0x1D1D1D1D), EBP 0x0BADF00D (was 0x",
      ") after \"vrnd\" in resources.heap: registers of the caller's, which a function saves "
      "before it uses them and restores before it returns",
      " watched in this process left the processor changed, and the host's values were put back "
      "after each"}, {}},
    {"sets the direction flag", "sets_direction", 1, Cpu,
     {"the handler left the direction flag set (was clear) after \"vrnd\" in resources.heap: the "
      "host's string instructions (memcpy, memset and the like) would run backwards"}, {}},
    {"sets single precision", "changes_fpu_control", 1, Cpu,
     {"the handler left the x87 control word {fpu-single} (was {fpu}) after \"vrnd\" in "
      "resources.heap: single precision (24 bits)"}, {}},
    {"leaves a value on the x87 stack", "leaves_fpu_value", 1, Cpu,
     {"the handler left 1 value on the x87 stack (was empty) after \"vrnd\" in resources.heap"}, {}},
    {"sets flush to zero", "changes_mxcsr", 1, Cpu,
     {"the handler left MXCSR {mxcsr-ftz} (was {mxcsr}) after \"vrnd\" in resources.heap: flush "
      "to zero"}, {}},
    {"puts back what it changes, at 1", "restores_everything", 1, nullptr, {}, {}},
    {"puts back what it changes, at 3", "restores_everything", 3, nullptr, {}, {}},
    {"puts back what it changes, at 10", "restores_everything", 10, nullptr, {}, {}},
    {"a crash in the plug-in", "crashes_in_plugin", 2, "handler.answers",
     {"crashed on the handler's \"setp\" (message ",
      "an access violation (0xC0000005) writing 0x00000000 at "
      "hostsim_cpu_c_crashes_in_plugin.dll+0x", " past its export JukoraPluginMain"}, {}},
    {"a heap it broke", "corrupts_heap", 2, "handler.answers",
     {"crashed on the handler's \"setp\" (message ", " at ntdll.dll+0x",
      ", under the plug-in's call of HeapFree at hostsim_cpu_c_corrupts_heap.dll+0x",
      ": the heap was corrupted: the crash came inside the system's RtlFreeHeap"}, {}},
    {"a late answer once", "answers_late_once", 3, "handler.answers",
     {"the handler's \"vrnd\" (message ", " of the check) answered after 2.",
      " s (the time-out is 2 s)"}, {"--timeout", "2"}},
};
// clang-format on

class CpuPlugin : public testing::TestWithParam<CpuCase> {};

TEST_P(CpuPlugin, FailsTheCheckOfItsFaultInItsOwnWordsAndPassesTheOthers) {
    const CpuCase& c = GetParam();
    const Validation validation =
        Validate(std::string("hostsim_cpu_c_") + c.fixture + ".dll", c.strictness, c.more);
    const HostsimRun& run = validation.run;
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.failingCheck ? 1u : 0u) << run.output << run.errors;
    const JsonValue& report = validation.report;
    const std::vector<JsonValue>& checks = report["checks"].items;
    ASSERT_EQ(checks.size(), ChecksAt(c.strictness).size());
    bool failed = false;
    for (const JsonValue& check : checks) {
        const std::string& name = check["name"].text;
        const std::string& seen = check["seen"].text;
        if (c.failingCheck && name == c.failingCheck) {
            failed = true;
            EXPECT_EQ(check["result"].text, "FAIL") << seen;
            for (const std::string& part : c.seen)
                EXPECT_NE(seen.find(WithHostsWords(part)), std::string::npos)
                    << WithHostsWords(part) << " in: " << seen;
            continue;
        }
        EXPECT_EQ(check["result"].text, "PASS") << name << ": " << seen;
        if (name == Cpu) {
            EXPECT_NE(seen.find(" left EBX, ESI, EDI and EBP, the direction flag, the x87 control "
                                "word and its empty stack, and MXCSR as they found them"),
                      std::string::npos)
                << seen;
        }
    }
    EXPECT_EQ(failed, c.failingCheck != nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachShape, CpuPlugin, testing::ValuesIn(cpuCases), test_helpers::CaseName);

}  // namespace
