// Calls into the plug-in that harm nothing when the plug-in is wrong, for the player and the
// validator alike: a stub that watches the stack pointer and the rest of the processor, the line
// that says what a slip of the stack pointer means, and how long one call may take.
//
// The protocol's entry and handler are __cdecl: the host pushes the arguments and takes them off
// again after the call. A function declared __stdcall (or with other arguments than the
// protocol's) takes them off itself as it returns, which leaves the host's stack pointer off by
// that many bytes; called plainly, the host then crashes somewhere later. Through this stub the
// stack is put back whatever the function did, and the bytes it took off are told.
//
// The same holds for what else a function of the platform's calling convention finds and is to
// leave as it found it: EBX, ESI, EDI and EBP, the direction flag clear, the x87 control word
// and an empty x87 stack, and the control bits of MXCSR. The stub notes them before and after
// the call, and puts the host's back, so that the host goes on as if the function had kept them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "plugin/host_interface.h"

namespace plugin_host {

// How long one message may take, unless the user says otherwise: for the player, until the
// plug-in counts as hung; for the validator, until its answer is late.
constexpr double DefaultTimeoutSeconds = 10;

// What the processor held at the call into the plug-in, or at its return. The stub's assembly
// writes the fields at these offsets.
struct ProcessorState {
    uint32_t ebx;         // +0
    uint32_t esi;         // +4
    uint32_t edi;         // +8
    uint32_t ebp;         // +12
    uint32_t flags;       // +16 EFLAGS
    uint32_t fpuControl;  // +20 the x87 control word
    uint32_t fpuStatus;   // +24 the x87 status word
    uint32_t fpuTags;     // +28 the x87 tag word: 2 bits a register, 3 for an empty one
    uint32_t mxcsr;       // +32
};
static_assert(offsetof(ProcessorState, flags) == 16);
static_assert(offsetof(ProcessorState, fpuControl) == 20);
static_assert(offsetof(ProcessorState, fpuTags) == 28);
static_assert(offsetof(ProcessorState, mxcsr) == 32);
static_assert(sizeof(ProcessorState) == 36);

// What the function finds in the registers that are the caller's to keep: marks of the host's,
// so that a function that overwrites one cannot leave by chance the value it found.
constexpr uint32_t HostEbx = 0x1B1B1B1B;
constexpr uint32_t HostEsi = 0x15151515;
constexpr uint32_t HostEdi = 0x1D1D1D1D;

// The direction flag, in EFLAGS.
constexpr uint32_t EflagsDirection = 0x400;

// Values on the x87 stack, from its tag word.
int FpuStackDepth(uint32_t tags);

struct WatchedCall {
    int32_t answer;         // what the function returned in EAX
    int32_t removed;        // bytes of the stack it took off as it returned: 0 for __cdecl
    ProcessorState before;  // as the function got it
    ProcessorState after;   // as it left it, before the stub put the host's back
};

// Calls `function` with `arguments` (32 bits each, pushed from the last), on a stack aligned to
// 16 bytes at the call. Any thread may call through the stub at any time, a call on one thread
// unfinished while others come and go, and a call may be made within another.
WatchedCall CallWatched(const void* function, std::initializer_list<uint32_t> arguments);

// What a slip of the stack pointer says of the function's declaration: `who` ("the entry", "the
// handler") took `removed` bytes off as it returned from `code`, where the protocol has it
// __cdecl with `arguments` arguments of 4 bytes. One line, for the validator's finding and the
// player's refusal alike.
std::string SlipText(const char* who, FourCharCode code, int32_t removed, int arguments);

// The protocol's count of arguments: two for the entry, three for the handler.
constexpr int EntryArguments = 2;
constexpr int HandlerArguments = 3;

}  // namespace plugin_host
