// Where a crash came, named for the plug-in's author: the module and the offset in it, the
// nearest export below it where the module has one, and for a crash in the system's code the
// call of the plug-in's it came under, found on the stack. A crash inside the system's heap
// functions is told as what it nearly always is: a heap that the plug-in broke before (a write
// past the end of a block, a block freed twice or one never allocated).
//
// The child finds it in its unhandled-exception filter, in a process that may be broken: it reads
// memory and asks VirtualQuery, and nothing else, so it needs no heap and takes no lock of the
// loader's. The parent words it from the progress block.
#pragma once

#include <windows.h>

#include <string>

#include "progress_block.h"

namespace hostsim {

// In the child: fills block.crash for the exception of `pointers`, with block.moduleBase and
// block.moduleSize saying where the plug-in lies.
void FindCrashSite(const EXCEPTION_POINTERS& pointers, ProgressBlock& block);

// In the parent: where the exception of the block came, "ntdll.dll+0x26925, 0x1345 past its
// export RtlIsValidIndexHandle, under the plug-in's call of HeapFree at plug.dll+0x1234"; the
// plug-in by the name it was loaded under; the bare address in no module.
std::string CrashPlace(const ProgressBlock& block);

// What a crash in the system's heap functions says ("the heap was corrupted: ..."); empty for
// any other.
std::string HeapCorruptionText(const ProgressBlock& block);

}  // namespace hostsim
