// The validator's child process, as the plug-in may end it: every way out that the plug-in can
// take while it has a call leaves its mark in the progress block before the process goes, for the
// parent to tell (child_end.h) what ended it.
//
//   an exception nobody handles   its code and address, and for an access violation what was
//                                 touched and how; the process ends with the exception's code
//   abort() of our C runtime      EndKind::Abort (a failed assert, std::terminate), exit code 3
//   ExitProcess, exit()           EndKind::ExitProcess with the plug-in's exit code: the first
//                                 bytes of ExitProcess and RtlExitUserProcess jump here, and
//                                 never run again in this process
//   the checks' thread ended      EndKind::ThreadEnded, marked by the child itself (MarkEnd)
//
// The child itself ends with TerminateProcess only, which none of these traps.
#pragma once

#include <cstdint>

#include "progress_block.h"

namespace hostsim {

// Sets the traps, once in the child, with `block` the progress block they mark.
void TrapProcessEnds(ProgressBlock* block);

// Marks an end that no trap sees; the first mark stands.
void MarkEnd(EndKind kind, uint32_t exitCode);

}  // namespace hostsim
