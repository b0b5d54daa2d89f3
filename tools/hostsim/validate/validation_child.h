// The validator's child process: hostsim.exe started again with the hidden argument
// --validate-child. It loads the plug-in and runs the checks of one strictness from a given one
// on, writing a line to a results file as each ends and marking every message in the shared
// progress block, so that when the plug-in crashes (or hangs) the parent can fail the check that
// was running, name the message, and start a new child for the checks after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_table.h"
#include "progress_block.h"
#include "result/result.h"

namespace hostsim {

constexpr char ValidateChildArgument[] = "--validate-child";

// How the child ends by itself. A plug-in does not produce these by accident: they are neither the
// small numbers of exit() and abort() nor the 0xC0000000 and up of an exception.
constexpr unsigned long ChildFinished = 0x48560000;    // every check ran; the "done" line says so
constexpr unsigned long ChildCannotLoad = 0x48560001;  // the DLL cannot be loaded; a line says why
constexpr unsigned long ChildBadArguments = 0x48560002;  // its arguments, its block or its file
constexpr unsigned long ChildPluginEnded = 0x48560003;   // the plug-in ended the checks' thread
// The checks so far have their results, but the plug-in left the process short of GDI handles:
// the next check is to run in a fresh process.
constexpr unsigned long ChildWantsFreshProcess = 0x48560004;

struct ChildArguments {
    std::string pluginPath;
    int strictness = DefaultStrictness;
    uint64_t seed = 0;
    size_t first = 0;  // position in ChecksAt(strictness) of the first check to run
    std::string progressName;
    std::string resultsPath;
    std::vector<HungMessage> hung;
};

// The child's command line after the program, --validate-child first.
std::vector<std::string> ChildCommandLine(const ChildArguments& arguments);
// The arguments after --validate-child, or which of them does not fit.
result::Result<ChildArguments> ParseChildArguments(const std::vector<std::string>& arguments);

// Runs the checks; returns the exit status.
int RunValidationChild(const ChildArguments& arguments);

// A line of the results file: a check's outcome, why the DLL could not be loaded, or the end.
struct ChildLine {
    enum class Kind { Result, CannotLoad, Done };
    Kind kind = Kind::Result;
    size_t check = 0;      // position in AllChecks(), for a result
    CheckOutcome outcome;  // for a result
    std::string why;       // for a DLL that cannot be loaded
};

std::string ResultLine(size_t check, const CheckOutcome& outcome);
std::string CannotLoadLine(const std::string& why);
std::string DoneLine();
std::optional<ChildLine> ParseChildLine(const std::string& line);

}  // namespace hostsim
