// The stub through which player and validator call the plug-in: functions declared rightly and
// wrongly, the stack put back after each and the bytes they took off told; a call that waits on
// one thread while others call, and a call within a call; and the line a slip is told in.
#include "plugin_host/call_stub.h"

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_helpers.h"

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
// Reads a fourth argument that the host never pushed and takes 16 bytes off for three.
int32_t __stdcall StdcallFour(uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    return static_cast<int32_t>(a * 100 + b * 10 + c);
}
// Returns 5 with every register the caller may keep its values in overwritten.
int32_t plugin_host_test_clobbers(uint32_t, uint32_t);
}

asm(R"(
    .text
    .globl _plugin_host_test_clobbers
_plugin_host_test_clobbers:
    movl $0x0BADF00D, %ebx
    movl $0x0BADF00D, %esi
    movl $0x0BADF00D, %edi
    movl $0x0BADF00D, %ebp
    movl $5, %eax
    ret
)");

namespace plugin_host {
namespace {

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

WatchedCall CallWith(const void* function, const std::vector<uint32_t>& a) {
    return a.empty()       ? CallWatched(function, {})
           : a.size() == 2 ? CallWatched(function, {a[0], a[1]})
                           : CallWatched(function, {a[0], a[1], a[2]});
}

const StubCase stubCases[] = {
    {"cdecl without arguments", Address(CdeclNone), {}, 7, 0},
    {"cdecl with two", Address(CdeclTwo), {10, 3}, 7, 0},
    {"cdecl with three", Address(CdeclThree), {1, 2, 3}, 123, 0},
    {"stdcall with two", Address(StdcallTwo), {10, 3}, 7, 8},
    {"stdcall with three", Address(StdcallThree), {1, 2, 3}, 123, 12},
    {"stdcall of one called with three", Address(StdcallOne), {9, 2, 3}, 9, 4},
    {"stdcall of four called with three", Address(StdcallFour), {1, 2, 3}, 123, 16},
    {"cdecl that overwrites the caller's registers",
     Address(plugin_host_test_clobbers),
     {1, 2},
     5,
     0},
};

class CallStub : public testing::TestWithParam<StubCase> {};

TEST_P(CallStub, TellsTheBytesTakenOffAndPutsTheStackBack) {
    const StubCase& c = GetParam();
    // Values the caller keeps across the call, in registers or on the stack as the compiler likes.
    volatile uint32_t kept[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    for (int round = 0; round < 3; ++round) {
        const WatchedCall call = CallWith(c.function, c.arguments);
        EXPECT_EQ(call.answer, c.answer);
        EXPECT_EQ(call.removed, c.removed);
    }
    EXPECT_EQ(kept[0] + kept[1] + kept[2] + kept[3], 0xAAAAAAAAu);
}

INSTANTIATE_TEST_SUITE_P(Functions, CallStub, testing::ValuesIn(stubCases), test_helpers::CaseName);

// A plug-in's function that waits inside the call until it is let go, as one that hangs does.
struct Held {
    HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Held() {
        CloseHandle(inside);
        CloseHandle(release);
    }
};

extern "C" int32_t __cdecl WaitsUntilReleased(uint32_t held, uint32_t answer) {
    const auto* waits = reinterpret_cast<const Held*>(static_cast<uintptr_t>(held));
    SetEvent(waits->inside);
    WaitForSingleObject(waits->release, INFINITE);
    return static_cast<int32_t>(answer);
}

struct HeldCall {
    Held* held;
    WatchedCall call{0, -1, {}, {}};
};

DWORD WINAPI CallHeld(void* parameter) {
    auto* run = static_cast<HeldCall*>(parameter);
    run->call = CallWatched(reinterpret_cast<const void*>(&WaitsUntilReleased),
                            {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run->held)), 42});
    return 0;
}

// The player leaves a call that hangs on the plug-in's thread and goes on calling a new build on
// another: when the first comes back, late, it returns to its own caller with its own answer.
TEST(CallStubThreads, ACallHeldOnOneThreadComesBackWhateverTheOthersCalled) {
    Held held;
    HeldCall run{&held};
    const HANDLE thread = CreateThread(nullptr, 0, &CallHeld, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(held.inside, 10000), WAIT_OBJECT_0);
    for (const StubCase& c : stubCases) {
        const WatchedCall call = CallWith(c.function, c.arguments);
        EXPECT_EQ(call.answer, c.answer) << c.name;
        EXPECT_EQ(call.removed, c.removed) << c.name;
    }
    SetEvent(held.release);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(run.call.answer, 42);
    EXPECT_EQ(run.call.removed, 0);
}

// A function that calls through the stub itself, as a host procedure might that sends a message.
extern "C" int32_t __stdcall CallsTheStubAgain(uint32_t a, uint32_t b) {
    const WatchedCall inner = CallWatched(reinterpret_cast<const void*>(&StdcallTwo), {a, b});
    return inner.answer * 10 + inner.removed;
}

TEST(CallStubThreads, ACallWithinACallFindsItsOwnStackAgain) {
    const WatchedCall outer =
        CallWatched(reinterpret_cast<const void*>(&CallsTheStubAgain), {10, 3});
    EXPECT_EQ(outer.answer, 7 * 10 + 8);
    EXPECT_EQ(outer.removed, 8);
}

struct SlipCase {
    const char* name;
    const char* who;
    FourCharCode code;
    int32_t removed;
    int arguments;
    const char* line;
};

void PrintTo(const SlipCase& c, std::ostream* out) { *out << c.name; }

// The lines as a reader of the validator's table and of the player's refusal gets them.
const SlipCase slipCases[] = {
    {"a __stdcall entry", "the entry", CodeClr, 8, EntryArguments,
     "the entry took 8 bytes off the stack as it returned from \"clr \": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 2 arguments that the host takes off "
     "itself"},
    {"a __stdcall handler", "the handler", CodeInit, 12, HandlerArguments,
     "the handler took 12 bytes off the stack as it returned from \"init\": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 3 arguments that the host takes off "
     "itself"},
    {"a __stdcall handler of one argument", "the handler", CodeVrnd, 4, HandlerArguments,
     "the handler took 4 bytes off the stack as it returned from \"vrnd\": it is declared "
     "__stdcall with 4 bytes of arguments instead of 12, where the protocol calls it __cdecl, "
     "with 3 arguments that the host takes off itself"},
    {"a function that leaves bytes behind", "the entry", CodeInit, -4, EntryArguments,
     "the entry returned from \"init\" with 4 bytes more on the stack than it was called with"},
};

class SlipLine : public testing::TestWithParam<SlipCase> {};

TEST_P(SlipLine, SaysWhatTheDeclarationIs) {
    const SlipCase& c = GetParam();
    EXPECT_EQ(SlipText(c.who, c.code, c.removed, c.arguments), c.line);
}

INSTANTIATE_TEST_SUITE_P(Slips, SlipLine, testing::ValuesIn(slipCases), test_helpers::CaseName);

}  // namespace
}  // namespace plugin_host
