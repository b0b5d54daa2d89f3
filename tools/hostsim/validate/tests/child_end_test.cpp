// How the validator judges a child that ended before its "done" line: each kind of ending, as the
// child's progress block, its exit code and its stderr show it, said in the report's words, and
// what follows for the run (the check failed, the DLL that cannot be loaded, a fresh process, a
// message later children skip).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "plugin/host_interface.h"
#include "tools/hostsim/validate/check_table.h"
#include "tools/hostsim/validate/child_end.h"
#include "tools/hostsim/validate/child_wire.h"

namespace {

using namespace hostsim;
using Next = EndJudgement::Next;

constexpr uint32_t ModuleBase = 0x10000000;

// A child inside the handler's "vunp", its third message of the check, when it ended; a plug-in
// plug.dll of 0x8000 bytes at ModuleBase.
struct Ending {
    ProgressBlock block{};
    ChildEnd end{0, false, 3, 0, {}, {}};
    Ending() {
        ResetProgress(block);
        block.target = static_cast<uint32_t>(MessageTarget::Handler);
        block.code = CodeVunp;
        block.number = 3;
        block.inside = 1;
        block.moduleBase = ModuleBase;
        block.moduleSize = 0x8000;
        std::snprintf(block.moduleName, sizeof block.moduleName, "plug.dll");
    }
};

struct EndCase {
    const char* name;
    std::function<void(Ending&)> make;
    const char* check;  // the check the child ended in
    bool gaveResults;   // the child wrote a result before it ended
    Next next;
    std::string why;   // for CannotRun and CannotLoad
    std::string seen;  // what the failed check's report says; empty: it gets no verdict
    bool hung;         // a message for later children to skip
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

const std::string OnVunp = "on the handler's \"vunp\" (message 3 of the check)";
const std::string AfterVunp = "after the handler's \"vunp\" (message 3 of the check) had answered";

const EndCase endCases[] = {
    {"the child could not open the block or the file",
     [](Ending& e) {
         e.end.exitCode = ChildBadArguments;
         ResetProgress(e.block);
     },
     "file.format", false, Next::CannotRun,
     "their process could not open the memory and the file it shares with this one", "", false},
    {"a fresh process asked for", [](Ending& e) { e.end.exitCode = ChildWantsFreshProcess; },
     "handler.target", true, Next::FreshProcess, "", "", false},
    {"an access violation reading in the plug-in",
     [](Ending& e) {
         e.block.exceptionCode = 0xC0000005;
         e.block.exceptionAddress = ModuleBase + 0x1A20;
         e.block.accessKind = 0;
         e.block.accessAddress = 0;
         e.end.exitCode = 0xC0000005;
     },
     "handler.answers", true, Next::NextCheck, "",
     "crashed " + OnVunp +
         ": an access violation (0xC0000005) reading 0x00000000 at plug.dll+0x1A20",
     false},
    {"an access violation writing, outside the plug-in",
     [](Ending& e) {
         e.block.exceptionCode = 0xC0000005;
         e.block.exceptionAddress = 0x7BC30000;
         e.block.accessKind = 1;
         e.block.accessAddress = 0x00400000;
     },
     "handler.answers", true, Next::NextCheck, "",
     "crashed " + OnVunp + ": an access violation (0xC0000005) writing 0x00400000 at 0x7BC30000",
     false},
    {"an exception after the plug-in answered",
     [](Ending& e) {
         e.block.inside = 0;
         e.block.exceptionCode = 0xC0000094;
         e.block.exceptionAddress = ModuleBase + 0x10;
     },
     "handler.answers", true, Next::NextCheck, "",
     "crashed " + AfterVunp + ": an integer division by zero (0xC0000094) at plug.dll+0x0010",
     false},
    {"an exception of no name", [](Ending& e) { e.block.exceptionCode = 0xE0000001; },
     "handler.answers", true, Next::NextCheck, "",
     "crashed " + OnVunp + ": the exception (0xE0000001) at 0x00000000", false},
    {"no answer in time",
     [](Ending& e) {
         e.block.target = static_cast<uint32_t>(MessageTarget::Entry);
         e.block.code = CodeInit;
         e.block.number = 1;
         e.end.hung = true;
     },
     "entry.init", false, Next::NextCheck, "",
     "no answer within 3 s: it hung on the entry's \"init\" (message 1 of the check), nor in the "
     "3 s more that a late answer is waited for",
     true},
    {"no answer in time, with a message box open",
     [](Ending& e) {
         e.block.code = CodeVrnd;
         e.end.hung = true;
         e.end.windows = {"a message box \"Plug\" that says \"No samples.\" (OK)"};
     },
     "handler.answers", true, Next::NextCheck, "",
     "no answer within 3 s: it hung on the handler's \"vrnd\" (message 3 of the check), nor in "
     "the 3 s more that a late answer is waited for, with a window of its own open, which may "
     "wait for the user: a message box \"Plug\" that says \"No samples.\" (OK)",
     true},
    {"no progress after an answer, with two windows open",
     [](Ending& e) {
         e.block.inside = 0;
         e.end.hung = true;
         e.end.windows = {"a dialog \"Settings\"", "a window \"Scope\" of the class \"Scope\""};
     },
     "handler.answers", true, Next::NextCheck, "",
     "no progress within 30 s after the handler's \"vunp\" (message 3 of the check) had answered, "
     "with windows of its own open, which may wait for the user: a dialog \"Settings\"; a window "
     "\"Scope\" of the class \"Scope\"",
     false},
    {"no progress after an answer",
     [](Ending& e) {
         e.block.inside = 0;
         e.end.hung = true;
     },
     "handler.answers", true, Next::NextCheck, "",
     "no progress within 30 s after the handler's \"vunp\" (message 3 of the check) had answered",
     false},
    {"a failed assert",
     [](Ending& e) {
         e.block.endKind = static_cast<uint32_t>(EndKind::Abort);
         e.end.errors = "Assertion failed: playing, file visual.c, line 40\r\n";
         e.end.exitCode = 3;
     },
     "handler.answers", true, Next::NextCheck, "",
     "failed an assert " + OnVunp +
         " (\"playing, file visual.c, line 40\"), and abort() ended the process",
     false},
    {"a C++ exception nobody caught",
     [](Ending& e) {
         e.block.endKind = static_cast<uint32_t>(EndKind::Abort);
         e.end.errors =
             "terminate called after throwing an instance of 'std::runtime_error'\n"
             "  what():  no frames\n";
     },
     "handler.answers", true, Next::NextCheck, "",
     "let a C++ exception out " + OnVunp +
         ", of type 'std::runtime_error' (what(): \"no frames\"), which nobody caught: the C++ "
         "runtime ended the process (std::terminate, then abort())",
     false},
    {"abort() of another runtime, through ExitProcess with 3",
     [](Ending& e) {
         e.block.endKind = static_cast<uint32_t>(EndKind::ExitProcess);
         e.block.exitCode = 3;
         e.end.errors = "terminate called without an active exception\n";
     },
     "handler.answers", true, Next::NextCheck, "",
     "called std::terminate " + OnVunp + ", which ended the process through abort()", false},
    {"abort() with nothing said",
     [](Ending& e) { e.block.endKind = static_cast<uint32_t>(EndKind::Abort); }, "handler.answers",
     true, Next::NextCheck, "", "called abort() " + OnVunp + ", which ended the process", false},
    {"ExitProcess with 3 and no word of abort()",
     [](Ending& e) {
         e.block.endKind = static_cast<uint32_t>(EndKind::ExitProcess);
         e.block.exitCode = 3;
     },
     "handler.answers", true, Next::NextCheck, "",
     "ended the process " + OnVunp + ": it called ExitProcess (or exit) with 3", false},
    {"the checks' thread ended",
     [](Ending& e) {
         e.block.endKind = static_cast<uint32_t>(EndKind::ThreadEnded);
         e.block.exitCode = 7;
         e.end.exitCode = ChildPluginEnded;
     },
     "handler.answers", true, Next::NextCheck, "",
     "ended the thread that called it " + OnVunp +
         ": it called ExitThread (or an end of its runtime's) with 7, and the host's thread "
         "never came back",
     false},
    {"an exception's exit code with nothing in the block",
     [](Ending& e) { e.end.exitCode = 0xC00000FD; }, "handler.answers", true, Next::NextCheck, "",
     "crashed " + OnVunp + ": a stack overflow (0xC00000FD)", false},
    {"another exit code with nothing in the block", [](Ending& e) { e.end.exitCode = 5; },
     "handler.answers", true, Next::NextCheck, "",
     "the process ended " + OnVunp +
         " with exit code 5, without an exception: the plug-in ended it (TerminateProcess, or "
         "the like)",
     false},
    {"bad arguments of a child that gave results",
     [](Ending& e) {
         e.end.exitCode = ChildBadArguments;
         e.block.check = -1;
     },
     "handler.answers", true, Next::NextCheck, "",
     "the process ended " + OnVunp +
         " with exit code 1213595650, without an exception: the "
         "plug-in ended it (TerminateProcess, or the like)",
     false},
    {"a crash loading the DLL again for a later check",
     [](Ending& e) {
         e.block.target = static_cast<uint32_t>(MessageTarget::Loading);
         e.block.exceptionCode = 0xC0000005;
     },
     "handler.answers", false, Next::CannotLoad,
     "crashed on loading the DLL (its entry point runs then): an access violation (0xC0000005) "
     "reading 0x00000000 at 0x00000000",
     "", false},
    {"a crash in file.load",
     [](Ending& e) {
         e.block.target = static_cast<uint32_t>(MessageTarget::Loading);
         e.block.exceptionCode = 0xC0000005;
     },
     "file.load", false, Next::CannotLoad,
     "crashed on loading the DLL (its entry point runs then): an access violation (0xC0000005) "
     "reading 0x00000000 at 0x00000000",
     "crashed on loading the DLL (its entry point runs then): an access violation (0xC0000005) "
     "reading 0x00000000 at 0x00000000",
     false},
    {"a DLL that hangs as file.load lets it go",
     [](Ending& e) {
         e.block.target = static_cast<uint32_t>(MessageTarget::Unloading);
         e.end.hung = true;
     },
     "file.load", true, Next::NextCheck, "",
     "no answer within 3 s: it hung on unloading the DLL (its entry point runs then)", false},
    {"a crash in a check that follows the seed",
     [](Ending& e) { e.block.exceptionCode = 0xC000001D; }, "robust.random-messages", true,
     Next::NextCheck, "",
     "crashed " + OnVunp +
         ": an illegal instruction (0xC000001D) at 0x00000000; --seed 42 replays it",
     false},
};

class JudgeEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(JudgeEndTest, SaysWhatEndedTheChildAndWhatFollows) {
    const EndCase& c = GetParam();
    Ending ending;
    c.make(ending);
    const size_t check = CheckIndex(c.check);
    ASSERT_LT(check, AllChecks().size()) << c.check;
    const EndJudgement judgement = JudgeEnd(ending.block, ending.end, check, c.gaveResults, 42);
    EXPECT_EQ(judgement.next, c.next);
    EXPECT_EQ(judgement.why, c.why);
    if (c.seen.empty()) {
        EXPECT_FALSE(judgement.failed) << judgement.failed->seen;
    } else {
        ASSERT_TRUE(judgement.failed);
        EXPECT_EQ(judgement.failed->verdict, Verdict::Fail);
        EXPECT_EQ(judgement.failed->seen, c.seen);
    }
    ASSERT_EQ(judgement.hung.has_value(), c.hung);
    if (c.hung) {
        EXPECT_EQ(judgement.hung->target, static_cast<MessageTarget>(ending.block.target));
        EXPECT_EQ(judgement.hung->code, ending.block.code);
        EXPECT_EQ(judgement.hung->check, check);
    }
}

INSTANTIATE_TEST_SUITE_P(EachEnding, JudgeEndTest, testing::ValuesIn(endCases));

TEST(JudgeEnd, TimesTheCheckOnlyWhenTheBlockIsOnIt) {
    Ending ending;
    ending.block.exceptionCode = 0xC0000005;
    ending.end.checkMilliseconds = 250;
    const size_t check = CheckIndex("handler.answers");
    ending.block.check = static_cast<LONG>(check);
    const EndJudgement on = JudgeEnd(ending.block, ending.end, check, true, 0);
    ASSERT_TRUE(on.failed);
    EXPECT_DOUBLE_EQ(on.failed->milliseconds, 250);
    // The child ended between two checks: the one without a result had not begun.
    ending.block.check = static_cast<LONG>(check - 1);
    const EndJudgement before = JudgeEnd(ending.block, ending.end, check, true, 0);
    ASSERT_TRUE(before.failed);
    EXPECT_DOUBLE_EQ(before.failed->milliseconds, 0);
}

}  // namespace
