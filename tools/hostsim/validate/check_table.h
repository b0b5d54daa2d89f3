// The validator's checks, from cheap to thorough, and what each strictness runs. The table
// (check_table.cpp) says for each check its name, the lowest strictness that runs it and the rule
// it checks, in one sentence for the plug-in's author, and names the file of its function; the
// checks themselves run in the child process (validation_child.h), one after another in the order
// of the table, each with a CheckContext (check_context.h).
//
// A new check is a row of the table and a function `CheckOutcome CheckSomething(CheckContext&)`,
// declared in checks.h and defined in the checks_*.cpp of its kind (or a new one, listed in
// CMakeLists.txt). Nothing else in the code names it: the child runs the table's rows in order,
// the parent reports them, and a crash, a hang or an end of the process in it fails it
// (child_end.h). docs/validate.md shows a run of the table and counts its checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostsim {

constexpr int LowestStrictness = 1;
constexpr int HighestStrictness = 10;
constexpr int DefaultStrictness = 5;

// How long the checks that repeat run at one strictness.
struct Strictness {
    int level;
    size_t soakFrames;      // frames of playback in the soaks of the resource checks
    size_t timedFrames;     // "vrnd" messages timed by the cost check
    size_t randomMessages;  // length of the random sequence
    size_t instanceCycles;  // "init" and "clr " pairs of the instance memory check
};

// `level` from LowestStrictness to HighestStrictness.
Strictness StrictnessAt(int level);

enum class Verdict { Pass, Fail, NotRun };

struct CheckOutcome {
    CheckOutcome() = default;
    CheckOutcome(Verdict v, std::string what, double ms = 0)
        : verdict(v), seen(std::move(what)), milliseconds(ms) {}

    Verdict verdict = Verdict::NotRun;
    std::string seen;         // what was seen, one line
    double milliseconds = 0;  // how long the check took
    // Advice for the author about what the check saw, one line each: a way the plug-in is made
    // that the protocol allows but that costs a host something, or may one day. Notes never
    // change the verdict.
    std::vector<std::string> notes;
};

CheckOutcome Passed(std::string seen);
CheckOutcome Failed(std::string seen);
CheckOutcome NotRun(std::string why);
// `outcome` with `note` among its notes.
CheckOutcome WithNote(CheckOutcome outcome, std::string note);

struct CheckContext;  // what a running check works with: check_context.h
using CheckRun = CheckOutcome (*)(CheckContext& context);

struct CheckRow {
    const char* name;
    int level;         // the lowest strictness that runs it
    const char* rule;  // the rule it checks, one sentence
    bool seeded;       // its messages follow the seed, so a failure replays with --seed
    CheckRun run;
};

// Every check, in the order they run.
std::span<const CheckRow> AllChecks();

// The position in AllChecks() of the check named `name`; AllChecks().size() when there is none.
size_t CheckIndex(std::string_view name);

// The positions in AllChecks() of the checks that `strictness` runs.
std::vector<size_t> ChecksAt(int strictness);

}  // namespace hostsim
