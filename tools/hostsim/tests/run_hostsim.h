// Runs the shipped hostsim.exe (beside the test program) as a user would, with its output
// caught, and gives back its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

#include "win32/program_folder.h"
#include "testing/program_run.h"

using HostsimRun = ProgramRun;

inline HostsimRun RunHostsim(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {}) {
    return RunProgram("hostsim.exe", arguments, environment);
}

// The folder of the running test program, which holds hostsim.exe, the plug-ins and fixtures.
inline std::string BinFolder() { return win32::ProgramFolder(); }
