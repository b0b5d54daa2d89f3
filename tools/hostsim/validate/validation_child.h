// The validator's child process: hostsim.exe started again with the hidden argument
// --validate-child (child_wire.h). It loads the plug-in and runs the checks of one strictness from
// a given one on, writing a line to a results file as each ends and marking every message in the
// shared progress block, so that when the plug-in crashes (or hangs, or ends the process: the
// traps of child_traps.h) the parent can fail the check that was running, name the message, and
// start a new child for the checks after it.
#pragma once

#include "child_wire.h"

namespace hostsim {

// Runs the checks; returns the exit status, one of child_wire.h's.
int RunValidationChild(const ChildArguments& arguments);

}  // namespace hostsim
