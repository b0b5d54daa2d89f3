// What a call into the plug-in changed of the processor that the platform's calling convention
// has it leave as it found it (plugin_host/call_stub.h), told as the plug-in's author would look for it: the
// register and its value before and after, and what the difference means for the host.
#pragma once

#include <string>
#include <vector>

#include "plugin_host/call_stub.h"

namespace hostsim {

enum class ProcessorPart {
    Registers,      // EBX, ESI, EDI, EBP
    DirectionFlag,  // DF in EFLAGS
    FpuControl,     // the x87 control word
    FpuStack,       // values left on the x87 stack
    Mxcsr,          // the control bits of MXCSR (its exception flags are anyone's)
};

struct ProcessorChange {
    ProcessorPart part;
    std::string left;     // "left the x87 control word 0x007F (was 0x037F)"
    std::string meaning;  // "single precision (24 bits)"
};

// The parts of `after` that differ from `before`, in the order of ProcessorPart; none when the
// function kept them all.
std::vector<ProcessorChange> ProcessorChanges(const plugin_host::ProcessorState& before,
                                              const plugin_host::ProcessorState& after);

}  // namespace hostsim
