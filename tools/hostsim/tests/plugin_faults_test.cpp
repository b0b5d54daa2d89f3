// The shipped hostsim.exe playing plug-ins whose calls go wrong: an entry or a handler declared
// __stdcall is refused with the validator's line before it crashes anything, and a message that
// never answers is one line naming the message and the plug-in after the time-out, the song
// playing on without it to its end, with exit status 1. The time-outs are the shortest that the
// fixtures' hangs need.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "run_hostsim.h"
#include "testing/test_helpers.h"

namespace {

struct FaultCase {
    const char* name;
    const char* fixture;
    std::vector<std::string> arguments;  // before the plug-in
    unsigned long exitCode;
    std::string line;      // the one line on stderr, after "hostsim: " and the plug-in's path
    const char* lastSent;  // the trace of the last message the plug-in was sent
    bool played;           // the song played to its end, its last line printed
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// The plug-in's path, as hostsim names it: made full from the current folder.
std::string PathOf(const char* fixture) { return Joined(BinFolder(), fixture); }

const FaultCase FaultCases[] = {
    {"a __stdcall entry",
     "hostsim_broken_stdcall_entry.dll",
     {"--fast", "--seconds", "0.2"},
     2,
     "the entry took 8 bytes off the stack as it returned from \"init\": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 2 arguments that the host takes off "
     "itself",
     "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
     false},
    {"a __stdcall handler",
     "hostsim_broken_stdcall_handler.dll",
     {"--fast", "--seconds", "0.2"},
     2,
     "the handler took 12 bytes off the stack as it returned from \"init\": it is declared "
     "__stdcall, where the protocol calls it __cdecl, with 3 arguments that the host takes off "
     "itself",
     "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
     false},
    {"a hang in the entry's init",
     "hostsim_broken_hangs_on_entry_init.dll",
     {"--mute", "--seconds", "1", "--timeout", "0.2"},
     1,
     "@ has not answered the entry's \"init\" within 0.2 s: it hangs",
     "trace: entry   \"init\" (PluginInitInfo) -> no answer within 0.2 s",
     false},
    {"a hang in a vrnd, in real time",
     "hostsim_broken_hangs_on_render.dll",
     {"--mute", "--seconds", "1", "--timeout", "0.2"},
     1,
     "\"Broken C fixture\" (@) has not answered the handler's \"vrnd\" within 0.2 s: it hangs; "
     "the song plays on without it",
     "trace: handler \"vrnd\" (frame 1, stamp 0) -> no answer within 0.2 s",
     true},
    {"a hang in a vrnd, as fast as they go",
     "hostsim_broken_hangs_on_render.dll",
     {"--fast", "--seconds", "1", "--timeout", "0.2"},
     1,
     "\"Broken C fixture\" (@) has not answered the handler's \"vrnd\" within 0.2 s: it hangs; "
     "the song plays on without it",
     "trace: handler \"vrnd\" (frame 1, stamp 0) -> no answer within 0.2 s",
     true},
};

class PluginFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(PluginFaults, EndTheRunWithOneLineAndNothingMoreSent) {
    const FaultCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--quiet", "--trace", c.fixture});
    const HostsimRun run = RunHostsim(arguments);
    ASSERT_TRUE(run.finished) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    std::string line = c.line;
    if (const size_t at = line.find('@'); at != std::string::npos)
        line.replace(at, 1, PathOf(c.fixture));
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"hostsim: " + line});

    // After the message that went wrong, nothing more reached the plug-in.
    const std::vector<std::string> output = Lines(run.output);
    const auto last = std::find(output.begin(), output.end(), c.lastSent);
    ASSERT_NE(last, output.end()) << run.output;
    for (auto after = last + 1; after != output.end(); ++after)
        EXPECT_EQ(after->rfind("trace: ", 0), std::string::npos) << *after;
    EXPECT_EQ(output.back().rfind("played 1 of 87 frames (1.00 s of audio) in ", 0) == 0, c.played)
        << output.back();
}

INSTANTIATE_TEST_SUITE_P(EachFault, PluginFaults, testing::ValuesIn(FaultCases),
                         test_helpers::CaseName);

}  // namespace
