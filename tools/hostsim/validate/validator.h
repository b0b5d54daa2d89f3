// hostsim --validate: runs the checks of one strictness against a plug-in, in child processes of
// hostsim.exe itself so that a crash or a hang of the plug-in fails the check that caused it and
// the checks after it still run; prints the table as the checks end, a summary line, and the
// same as JSON when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check_table.h"
#include "plugin_host/call_stub.h"
#include "result/result.h"

namespace hostsim {

// How long one message may take before its answer is late, unless told (child_run.h: a hang is
// no answer in twice that); the player's time-out too.
using plugin_host::DefaultTimeoutSeconds;

struct ValidationOptions {
    std::string pluginPath;      // as the user named it, in UTF-8
    std::string pluginFullPath;  // made full against the current folder: the file checked
    int strictness = DefaultStrictness;
    std::optional<uint32_t> seed;  // of the random sequence; none: one of the clock's
    std::string reportPath;        // the JSON report; empty: none
    std::string junitPath;         // the JUnit XML report; empty: none
    double timeoutSeconds = DefaultTimeoutSeconds;  // how long one message may take
};

struct CheckReport {
    size_t check = 0;  // position in AllChecks()
    CheckOutcome outcome;
};

struct ValidationReport {
    std::string pluginPath;  // as named
    std::string pluginFullPath;
    Strictness settings{};
    uint32_t seed = 0;
    double timeoutSeconds = DefaultTimeoutSeconds;
    std::vector<CheckReport> checks;  // those of the strictness, in the order of the table
    std::string cannotLoad;           // why the DLL could not be loaded; empty when it was
    std::string cannotRun;            // why the checks' process could not run; empty when it ran
    double seconds = 0;

    size_t Count(Verdict verdict) const;
    // 0 when every check passed; 2 when the file is no 32-bit DLL (file.format failed) or the
    // checks could not run; 1 otherwise, a DLL that does not load among them.
    int ExitStatus() const;
};

// Runs the checks in children of `program` (hostsim.exe); `onCheck` hears of each check as it
// ends, in the order of the table.
ValidationReport RunValidation(const ValidationOptions& options, const std::string& program,
                               const std::function<void(const CheckReport&)>& onCheck);

// The whole of hostsim --validate: the table on standard output as the checks end, the summary,
// the JSON report. Returns the exit status the verdicts call for (ValidationReport::ExitStatus),
// or the line that says why a report cannot be written.
result::Result<int> Validate(const ValidationOptions& options);

}  // namespace hostsim
