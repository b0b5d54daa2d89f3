// What the validator makes of a child that ended before its "done" line (child_run.h), from its
// progress block, its exit code and its stderr: what the plug-in did to end it (a crash, a hang,
// abort(), an end of the process or of the checks' thread), and what follows for the run.
//
// A new kind of ending is told apart here: the mark the child leaves for it in the progress block
// (child_traps.h), its words in DescribeEnd, and in JudgeEnd what follows from it; a row of
// tests/child_end_test.cpp, and docs/validate.md, which lists the endings for plug-in authors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "check_table.h"
#include "child_run.h"
#include "progress_block.h"

namespace hostsim {

struct EndJudgement {
    enum class Next {
        CannotRun,     // the child could not open what it shares with the validator: stop
        FreshProcess,  // it asked for a fresh process: the next child starts at the same check
        CannotLoad,    // the DLL cannot be loaded: stop
        NextCheck,     // the next child starts after the check it ended in
    };
    Next next = Next::NextCheck;
    std::string why;                     // for CannotRun and CannotLoad
    std::optional<CheckOutcome> failed;  // the outcome of the check the child ended in
    std::optional<HungMessage> hung;     // the message it hung on, for later children to skip
};

// `check` is the check the child ended in (its position in AllChecks()): the first of the
// child's run without a result. `gaveResults`: the child wrote a result before it ended. `seed`
// replays the check, when it is one that follows the seed.
EndJudgement JudgeEnd(const ProgressBlock& block, const ChildEnd& end, size_t check,
                      bool gaveResults, uint32_t seed);

// Why the check ended without a result, as its report says it: "crashed on the handler's
// \"vunp\" (message 3 of the check): an access violation ...".
std::string DescribeEnd(const ProgressBlock& block, const ChildEnd& end);

}  // namespace hostsim
