// The parts of hostsim --validate that watch the processor around a call into the plug-in, time
// its answers and name where a crash came, without a child process: the stub against functions
// that each leave one thing changed (and one that puts everything back), what a change is said
// to mean, the guard's late answers and what it keeps of the changes, and the place of a crash
// as the crash recorder finds it in real modules.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "plugin_host/call_stub.h"
#include "testing/test_helpers.h"
#include "text_format/text_format.h"
#include "tools/hostsim/validate/call_guard.h"
#include "tools/hostsim/validate/check_table.h"
#include "tools/hostsim/validate/crash_site.h"
#include "tools/hostsim/validate/processor_changes.h"
#include "win32/program_folder.h"

// Functions that each leave one part of the processor changed, one that changes all and puts
// them back, and one that only raises a flag of MXCSR, as any division may. Each returns 1.
extern "C" {
int32_t cpu_test_ebx();
int32_t cpu_test_all_registers();
int32_t cpu_test_direction();
int32_t cpu_test_control();
int32_t cpu_test_one_value();
int32_t cpu_test_two_values();
int32_t cpu_test_mxcsr();
int32_t cpu_test_mxcsr_flag();
int32_t cpu_test_restores();
}

asm(R"(
    .text
_cpu_test_ebx:
    xorl %ebx, %ebx
    movl $1, %eax
    ret
_cpu_test_all_registers:
    movl $0x0BADF00D, %ebx
    movl $0x0BADF00D, %esi
    movl $0x0BADF00D, %edi
    movl $0x0BADF00D, %ebp
    movl $1, %eax
    ret
_cpu_test_direction:
    std
    movl $1, %eax
    ret
_cpu_test_control:
    subl $4, %esp
    fnstcw (%esp)
    andw $0xFCFF, (%esp)
    fldcw (%esp)
    addl $4, %esp
    movl $1, %eax
    ret
_cpu_test_one_value:
    fld1
    movl $1, %eax
    ret
_cpu_test_two_values:
    fld1
    fldz
    movl $1, %eax
    ret
_cpu_test_mxcsr:
    subl $4, %esp
    stmxcsr (%esp)
    orl $0x8000, (%esp)
    ldmxcsr (%esp)
    addl $4, %esp
    movl $1, %eax
    ret
_cpu_test_mxcsr_flag:
    movl $1, %eax
    cvtsi2ss %eax, %xmm0
    movl $3, %eax
    cvtsi2ss %eax, %xmm1
    divss %xmm1, %xmm0
    movl $1, %eax
    ret
_cpu_test_restores:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $12, %esp
    movl $0x0BADF00D, %ebx
    movl %ebx, %esi
    movl %ebx, %edi
    movl %ebx, %ebp
    std
    cld
    fnstcw (%esp)
    movw $0x0C7F, 2(%esp)
    fldcw 2(%esp)
    fld1
    fstp %st(0)
    fldcw (%esp)
    stmxcsr 4(%esp)
    movl 4(%esp), %eax
    orl $0xE040, %eax
    movl %eax, 8(%esp)
    ldmxcsr 8(%esp)
    ldmxcsr 4(%esp)
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movl $1, %eax
    ret
)");

namespace {

using namespace hostsim;
using plugin_host::CallWatched;
using plugin_host::EflagsDirection;
using plugin_host::FpuStackDepth;
using plugin_host::HostEbx;
using plugin_host::HostEdi;
using plugin_host::HostEsi;
using plugin_host::ProcessorState;
using plugin_host::WatchedCall;
using text_format::Hex;

// One of the functions above as a function of the protocol: each takes no argument, and leaves
// whatever the caller pushed to the caller, as __cdecl does.
template <typename Proc>
Proc As(int32_t (*function)()) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(function));
}

// The processor as the test's own code holds it, read the way the stub reads it.
struct Held {
    uint32_t flags;
    uint16_t control;
    int depth;
    uint32_t mxcsr;
    bool operator==(const Held&) const = default;
};

Held HeldNow() {
    Held held{};
    uint8_t environment[28] = {};
    // Apart: a memory operand may be addressed through the stack pointer that the push moves.
    asm volatile("pushfl\n\tpopl %0" : "=r"(held.flags));
    asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment));
    asm volatile("stmxcsr %0" : "=m"(held.mxcsr));
    held.control = static_cast<uint16_t>(environment[0] | environment[1] << 8);
    held.depth = FpuStackDepth(static_cast<uint32_t>(environment[8] | environment[9] << 8));
    held.flags &= EflagsDirection;
    return held;
}

std::vector<ProcessorPart> PartsOf(const std::vector<ProcessorChange>& changes) {
    std::vector<ProcessorPart> parts;
    for (const ProcessorChange& change : changes) parts.push_back(change.part);
    return parts;
}

struct StubCase {
    const char* name;
    int32_t (*function)();
    std::vector<ProcessorPart> parts;  // what it leaves changed
    std::string left;                  // what the first change says it left; {} for none
};

void PrintTo(const StubCase& c, std::ostream* out) { *out << c.name; }

const StubCase stubCases[] = {
    {"overwrites EBX",
     cpu_test_ebx,
     {ProcessorPart::Registers},
     "left EBX 0x00000000 (was 0x1B1B1B1B)"},
    {"overwrites the four registers",
     cpu_test_all_registers,
     {ProcessorPart::Registers},
     "left EBX 0x0BADF00D (was 0x1B1B1B1B), ESI 0x0BADF00D (was 0x15151515), EDI 0x0BADF00D (was "
     "0x1D1D1D1D), EBP 0x0BADF00D (was 0x"},
    {"sets the direction flag",
     cpu_test_direction,
     {ProcessorPart::DirectionFlag},
     "left the direction flag set (was clear)"},
    {"sets single precision",
     cpu_test_control,
     {ProcessorPart::FpuControl},
     "left the x87 control word 0x"},
    {"leaves a value on the x87 stack",
     cpu_test_one_value,
     {ProcessorPart::FpuStack},
     "left 1 value on the x87 stack (was empty)"},
    {"leaves two",
     cpu_test_two_values,
     {ProcessorPart::FpuStack},
     "left 2 values on the x87 stack (was empty)"},
    {"sets flush to zero", cpu_test_mxcsr, {ProcessorPart::Mxcsr}, "left MXCSR 0x"},
    {"raises a flag of MXCSR only", cpu_test_mxcsr_flag, {}, {}},
    {"changes everything and puts it back", cpu_test_restores, {}, {}},
};

class CpuStub : public testing::TestWithParam<StubCase> {};

TEST_P(CpuStub, TellsWhatTheFunctionLeftAndPutsTheHostsBack) {
    const StubCase& c = GetParam();
    const Held before = HeldNow();
    const WatchedCall call = CallWatched(reinterpret_cast<const void*>(c.function), {});
    EXPECT_EQ(HeldNow(), before) << "the stub put back the host's";
    EXPECT_EQ(call.answer, 1);
    EXPECT_EQ(call.removed, 0);
    // What the function got: the marks, the direction flag clear, the host's control words.
    EXPECT_EQ(call.before.ebx, HostEbx);
    EXPECT_EQ(call.before.esi, HostEsi);
    EXPECT_EQ(call.before.edi, HostEdi);
    EXPECT_EQ(call.before.flags & EflagsDirection, 0u);
    EXPECT_EQ(call.before.fpuControl, before.control);
    EXPECT_EQ(call.before.mxcsr, before.mxcsr);
    EXPECT_EQ(FpuStackDepth(call.before.fpuTags), 0);
    const std::vector<ProcessorChange> changes = ProcessorChanges(call.before, call.after);
    EXPECT_EQ(PartsOf(changes), c.parts);
    if (!changes.empty()) {
        EXPECT_EQ(changes[0].left.rfind(c.left, 0), 0u) << changes[0].left;
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, CpuStub, testing::ValuesIn(stubCases), test_helpers::CaseName);

// The x87 control word and MXCSR as the test's code holds them, for the stub's values in the
// words of a change: a function that clears the precision bits, or sets flush to zero.
TEST(CpuStub, SaysTheControlWordsWithTheHostsValues) {
    const Held held = HeldNow();
    const WatchedCall control = CallWatched(reinterpret_cast<const void*>(cpu_test_control), {});
    const auto fpu = ProcessorChanges(control.before, control.after);
    ASSERT_EQ(fpu.size(), 1u);
    EXPECT_EQ(fpu[0].left, "left the x87 control word " + Hex(held.control & 0xFCFFu, 4) +
                               " (was " + Hex(held.control, 4) + ")");
    EXPECT_EQ(fpu[0].meaning, "single precision (24 bits)");
    const WatchedCall mxcsr = CallWatched(reinterpret_cast<const void*>(cpu_test_mxcsr), {});
    const auto sse = ProcessorChanges(mxcsr.before, mxcsr.after);
    ASSERT_EQ(sse.size(), 1u);
    EXPECT_EQ(sse[0].left,
              "left MXCSR " + Hex(held.mxcsr | 0x8000u, 4) + " (was " + Hex(held.mxcsr, 4) + ")");
    EXPECT_EQ(sse[0].meaning, "flush to zero");
}

ProcessorState Kept() {
    ProcessorState state{};
    state.ebx = HostEbx;
    state.esi = HostEsi;
    state.edi = HostEdi;
    state.ebp = 0x0060FE00;
    state.flags = 0x202;
    state.fpuControl = 0x037F;
    state.fpuTags = 0xFFFF;
    state.mxcsr = 0x1F80;
    return state;
}

struct MeaningCase {
    const char* name;
    void (*change)(ProcessorState& after);
    std::string left;
    std::string meaning;  // {}: no change at all
};

void PrintTo(const MeaningCase& c, std::ostream* out) { *out << c.name; }

// Each from the control words' layout: precision in bits 8 and 9 of the x87's (00 single, 10
// double, 11 extended), rounding in bits 10 and 11 (00 nearest, 01 down, 10 up, 11 toward zero),
// the masks in bits 0 to 5 (invalid, denormal, zero divide, overflow, underflow, precision); in
// MXCSR the masks in bits 7 to 12, rounding in 13 and 14, flush to zero in 15, denormals are
// zero in 6, the flags that anyone may raise in 0 to 5.
const MeaningCase meaningCases[] = {
    {"single precision", [](ProcessorState& s) { s.fpuControl = 0x007F; },
     "left the x87 control word 0x007F (was 0x037F)", "single precision (24 bits)"},
    {"double precision rounding toward zero", [](ProcessorState& s) { s.fpuControl = 0x0E7F; },
     "left the x87 control word 0x0E7F (was 0x037F)",
     "double precision (53 bits), rounding toward zero"},
    {"exceptions unmasked", [](ProcessorState& s) { s.fpuControl = 0x0372; },
     "left the x87 control word 0x0372 (was 0x037F)",
     "exceptions unmasked: invalid operation, division by zero, overflow"},
    {"the infinity bit alone", [](ProcessorState& s) { s.fpuControl = 0x137F; },
     "left the x87 control word 0x137F (was 0x037F)",
     "bits that the host's floating-point code does not expect"},
    {"a flag of MXCSR", [](ProcessorState& s) { s.mxcsr = 0x1FA0; }, {}, {}},
    {"flush to zero and denormals are zero", [](ProcessorState& s) { s.mxcsr = 0x9FC0; },
     "left MXCSR 0x9FC0 (was 0x1F80)", "flush to zero, denormals are zero"},
    {"SSE rounding toward zero", [](ProcessorState& s) { s.mxcsr = 0x7F80; },
     "left MXCSR 0x7F80 (was 0x1F80)", "rounding toward zero"},
    {"an SSE exception unmasked", [](ProcessorState& s) { s.mxcsr = 0x1D80; },
     "left MXCSR 0x1D80 (was 0x1F80)", "exceptions unmasked: division by zero"},
    {"three values on the x87 stack", [](ProcessorState& s) { s.fpuTags = 0xFFC0; },
     "left 3 values on the x87 stack (was empty)",
     "a function of the protocol answers in EAX and returns with the x87 stack empty; what it "
     "leaves there overflows the host's floating-point code"},
    {"EDI alone", [](ProcessorState& s) { s.edi = 0; }, "left EDI 0x00000000 (was 0x1D1D1D1D)",
     "a register of the caller's, which a function saves before it uses it and restores before "
     "it returns"},
    {"the other flags", [](ProcessorState& s) { s.flags = 0x2D7; }, {}, {}},
};

class ProcessorMeaning : public testing::TestWithParam<MeaningCase> {};

TEST_P(ProcessorMeaning, SaysWhatTheDifferenceMeans) {
    const MeaningCase& c = GetParam();
    ProcessorState after = Kept();
    c.change(after);
    const std::vector<ProcessorChange> changes = ProcessorChanges(Kept(), after);
    if (c.left.empty()) {
        EXPECT_TRUE(changes.empty()) << changes.front().left;
        return;
    }
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].left, c.left);
    EXPECT_EQ(changes[0].meaning, c.meaning);
}

INSTANTIATE_TEST_SUITE_P(Differences, ProcessorMeaning, testing::ValuesIn(meaningCases),
                         test_helpers::CaseName);

// A handler that counts its calls and sleeps `sleepMilliseconds` on each.
int handlerCalls = 0;
DWORD sleepMilliseconds = 0;
int32_t __cdecl SleepingHandler(uint32_t, void*, void*) {
    ++handlerCalls;
    Sleep(sleepMilliseconds);
    return 0;
}

TEST(CallGuard, FailsALateAnswerInItsCheckAndSkipsOnlyASecond) {
    CallGuard guard;
    guard.SetTimeout(0.1);
    const size_t answers = CheckIndex("handler.answers");
    const size_t target = CheckIndex("handler.target");
    handlerCalls = 0;
    guard.BeginCheck(answers);
    sleepMilliseconds = 0;
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVrnd, nullptr, nullptr), 0);
    sleepMilliseconds = 300;
    guard.SetMessageNumber(4);
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVrnd, nullptr, nullptr), 0);
    const std::string late = guard.LateNote();
    EXPECT_EQ(late.rfind("the handler's \"vrnd\" (message 4 of the check) answered after 0.", 0),
              0u)
        << late;
    EXPECT_NE(late.find(" s (the time-out is 0.1 s)"), std::string::npos) << late;
    EXPECT_TRUE(guard.Stopped());
    EXPECT_TRUE(guard.SkipNote().empty());
    // The check sends nothing more; the next one sends it again, and it is fast there.
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVupd, nullptr, nullptr), ResultUnhandled);
    EXPECT_EQ(handlerCalls, 2);
    guard.BeginCheck(target);
    sleepMilliseconds = 0;
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVrnd, nullptr, nullptr), 0);
    EXPECT_TRUE(guard.LateNote().empty());
    EXPECT_FALSE(guard.Stopped());
    // Late in a second check: the checks after it skip it, and only it.
    sleepMilliseconds = 300;
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVrnd, nullptr, nullptr), 0);
    EXPECT_FALSE(guard.LateNote().empty());
    EXPECT_EQ(handlerCalls, 4);
    sleepMilliseconds = 0;
    guard.BeginCheck(CheckIndex("robust.two-instances"));
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVupd, nullptr, nullptr), 0);
    EXPECT_EQ(guard.CallHandler(SleepingHandler, CodeVrnd, nullptr, nullptr), ResultUnhandled);
    EXPECT_EQ(handlerCalls, 5);
    const std::string skipped = guard.SkipNote();
    EXPECT_EQ(skipped.rfind("skipped: it would send the handler \"vrnd\", which answered after the "
                            "time-out of 0.1 s in handler.answers (after 0.",
                            0),
              0u)
        << skipped;
    EXPECT_NE(skipped.find(" and again in handler.target (after 0."), std::string::npos) << skipped;
}

TEST(CallGuard, KeepsEachChangeOfTheProcessorOnceWithItsMessageAndCheck) {
    CallGuard guard;
    guard.BeginCheck(CheckIndex("resources.heap"));
    const auto clobbers = As<VisualHandlerProc>(cpu_test_ebx);
    guard.CallHandler(clobbers, CodeVrnd, nullptr, nullptr);
    guard.CallHandler(clobbers, CodeVrnd, nullptr, nullptr);
    guard.CallHandler(As<VisualHandlerProc>(cpu_test_restores), CodeVupd, nullptr, nullptr);
    guard.CallEntry(As<PluginMainProc>(cpu_test_direction), CodeClr, nullptr);
    guard.BeginCheck(CheckIndex("resources.gdi"));
    guard.CallHandler(clobbers, CodeShow, nullptr, nullptr);
    EXPECT_EQ(guard.CallsWatched(), 5u);
    EXPECT_EQ(guard.CallsThatChangedIt(), 4u);
    const std::vector<std::string> expected = {
        "the handler left EBX 0x00000000 (was 0x1B1B1B1B) after \"vrnd\" in resources.heap: a "
        "register of the caller's, which a function saves before it uses it and restores before "
        "it returns",
        "the entry left the direction flag set (was clear) after \"clr \" in resources.heap: the "
        "host's string instructions (memcpy, memset and the like) would run backwards",
        "the handler left EBX 0x00000000 (was 0x1B1B1B1B) after \"show\" in resources.gdi: a "
        "register of the caller's, which a function saves before it uses it and restores before "
        "it returns"};
    EXPECT_EQ(guard.ProcessorFindings(), expected);
}

// A module of this process, read from its headers.
struct Module {
    HMODULE handle;
    uint32_t base;
    uint32_t size;
};

Module ModuleOf(HMODULE handle) {
    const auto base = reinterpret_cast<const uint8_t*>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return {handle, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)),
            nt->OptionalHeader.SizeOfImage};
}

uint32_t AddressOf(FARPROC function) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

// The first place in `module`'s code where it calls `function` through its import address
// table (FF 15 and the slot that holds the function's address); 0 when it has none.
uint32_t CallThroughSlot(const Module& module, FARPROC function) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(module.handle);
    for (uint32_t at = 0x1000; at + 6 < module.size; ++at) {
        if (bytes[at] != 0xFF || bytes[at + 1] != 0x15) continue;
        uint32_t slot = 0;
        std::memcpy(&slot, bytes + at + 2, 4);
        if (slot < module.base || slot - module.base + 4 > module.size) continue;
        if (*reinterpret_cast<const uint32_t*>(slot) == AddressOf(function))
            return module.base + at;
    }
    return 0;
}

// The first direct call (E8) within the first bytes of `function`: the address it returns to.
uint32_t ReturnInside(FARPROC function) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(function);
    for (uint32_t at = 0; at < 0x300; ++at)
        if (bytes[at] == 0xE8) return AddressOf(function) + at + 5;
    return 0;
}

class CrashSiteTest : public testing::Test {
protected:
    void SetUp() override {
        loaded_ = LoadLibraryW(win32::PathBeside(L"tintvis.dll").c_str());
        ASSERT_NE(loaded_, nullptr);
        plugin_ = ModuleOf(loaded_);
        std::memset(&block_, 0, sizeof block_);
        block_.moduleBase = plugin_.base;
        block_.moduleSize = plugin_.size;
        std::strcpy(block_.moduleName, "tintvis.dll");
        entry_ = AddressOf(GetProcAddress(loaded_, "JukoraPluginMain"));
        ASSERT_NE(entry_, 0u);
    }
    void TearDown() override {
        if (loaded_) FreeLibrary(loaded_);
    }
    // The crash recorder's look at an access violation at `address`, with `stack` (return
    // addresses and anything else) where the stack pointer was; what the report says of it.
    std::string CrashAt(uint32_t address, const std::vector<uint32_t>& stack = {}) {
        // The scan reads the thread's own stack only: the words go there, zeros behind them.
        uint32_t words[16] = {};
        std::copy(stack.begin(), stack.end(), words);
        EXCEPTION_RECORD record{};
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record.ExceptionAddress = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
        CONTEXT context{};
        context.Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(words));
        EXCEPTION_POINTERS pointers{&record, &context};
        block_.exceptionAddress = address;
        FindCrashSite(pointers, block_);
        asm volatile("" : : "r"(words) : "memory");  // the words stay where the scan read them
        return CrashPlace(block_);
    }
    // The plug-in's call of one of its imports of user32.dll through its import address table:
    // its address, and the import's name in `name`.
    uint32_t PluginsCall(const char** name) const {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        for (const char* function : {"FillRect", "GetDC", "ReleaseDC"})
            if (const uint32_t call = CallThroughSlot(plugin_, GetProcAddress(user32, function))) {
                *name = function;
                return call;
            }
        return 0;
    }

    HMODULE loaded_ = nullptr;
    Module plugin_{};
    ProgressBlock block_{};
    uint32_t entry_ = 0;
};

TEST_F(CrashSiteTest, NamesThePluginsNearestExport) {
    EXPECT_EQ(CrashAt(entry_),
              "tintvis.dll+" + Hex(entry_ - plugin_.base, 4) + ", its export JukoraPluginMain");
    EXPECT_EQ(CrashAt(entry_ + 0x2C), "tintvis.dll+" + Hex(entry_ + 0x2C - plugin_.base, 4) +
                                          ", 0x2C past its export JukoraPluginMain");
    EXPECT_TRUE(HeapCorruptionText(block_).empty());
    // Below the export, in the headers' page: no export below it to name.
    EXPECT_EQ(CrashAt(plugin_.base + 0x10), "tintvis.dll+0x0010");
    EXPECT_EQ(CrashAt(0x10), "0x00000010");
}

TEST_F(CrashSiteTest, NamesTheSystemsFunctionAndThePluginsCallItCameUnder) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    ASSERT_NE(user32, nullptr);
    const Module system = ModuleOf(user32);
    const char* called = nullptr;
    const uint32_t call = PluginsCall(&called);
    ASSERT_NE(call, 0u) << "tintvis.dll calls none of its user32.dll imports through FF 15";
    const uint32_t fillRect = AddressOf(GetProcAddress(user32, "FillRect"));
    // Junk, a stack address, then the plug-in's return address: it came under that call.
    const std::string place = CrashAt(fillRect + 1, {7, 0x10000, call + 6});
    EXPECT_EQ(place, "user32.dll+" + Hex(fillRect + 1 - system.base, 4) +
                         ", 0x1 past its export FillRect, under the plug-in's call of " + called +
                         " at tintvis.dll+" + Hex(call - plugin_.base, 4));
    EXPECT_TRUE(HeapCorruptionText(block_).empty()) << HeapCorruptionText(block_);
}

TEST_F(CrashSiteTest, SaysTheHeapWasCorruptedInsideTheSystemsHeapFunctions) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    const FARPROC freeHeap = GetProcAddress(ntdll, "RtlFreeHeap");
    ASSERT_NE(freeHeap, nullptr);
    const char* called = nullptr;
    const uint32_t call = PluginsCall(&called);
    ASSERT_NE(call, 0u);
    // In the heap function itself.
    CrashAt(AddressOf(freeHeap) + 3, {call + 6});
    const std::string itself = HeapCorruptionText(block_);
    EXPECT_EQ(itself.rfind("the heap was corrupted", 0), 0u) << itself;
    EXPECT_NE(itself.find("inside the system's RtlFreeHeap"), std::string::npos) << itself;
    // In code it called, with its return address on the stack before the plug-in's.
    const uint32_t inside = ReturnInside(freeHeap);
    ASSERT_NE(inside, 0u);
    const uint32_t fillRect =
        AddressOf(GetProcAddress(GetModuleHandleW(L"user32.dll"), "FillRect"));
    CrashAt(fillRect + 1, {3, inside, 5, call + 6});
    const std::string under = HeapCorruptionText(block_);
    EXPECT_NE(under.find("inside the system's RtlFreeHeap"), std::string::npos) << under;
    // The same return address above the plug-in's is none of this crash's.
    CrashAt(fillRect + 1, {call + 6, inside});
    EXPECT_TRUE(HeapCorruptionText(block_).empty()) << HeapCorruptionText(block_);
}

}  // namespace
