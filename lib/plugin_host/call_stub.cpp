#include "call_stub.h"

#include <cstddef>

#include "text_format/text_format.h"

// What the stub keeps across the call: the plug-in may clobber every register, and a function of
// the wrong convention leaves the stack pointer elsewhere, so neither can hold it. A record in the
// stub's own frame, far above the arguments, holds it, and a slot of the calling thread's own
// points to the record: a call left hanging on one thread is not disturbed by the calls of
// another, and calls nested on one thread each find their own record again. What the stub notes
// of the processor goes to its caller's memory, named in the record's frame.
extern "C" {
struct PluginHostStubRecord {
    uintptr_t expectedEsp;  // the stack pointer a __cdecl function returns with
    uintptr_t frame;        // the stub's own frame pointer
    PluginHostStubRecord* previous;
};

// The calling thread's slot: its innermost record, or null.
__attribute__((used)) PluginHostStubRecord** plugin_host_stub_slot() {
    static thread_local PluginHostStubRecord* current = nullptr;
    return &current;
}

int32_t plugin_host_call_watched(const void* function, const uint32_t* arguments, uint32_t count,
                                 int32_t* removed, void* states);
}

namespace {

// The processor before and after the call, and room for FNSTENV. The stub's assembly writes the
// fields at these offsets.
struct StubStates {
    plugin_host::ProcessorState before;  // +0
    plugin_host::ProcessorState after;   // +36
    uint8_t environment[28];             // +72: control, status and tag words first
};
static_assert(offsetof(StubStates, after) == 36);
static_assert(offsetof(StubStates, environment) == 72);

}  // namespace

// plugin_host_call_watched(function, arguments, count, removed, states): saves the registers the
// caller may keep in them, links its record into the thread's slot, leaves 256 bytes of room below
// the record (a function that takes more off the stack than it was given, and what the stub
// pushes after it, write there and no further up), aligns the stack, pushes the arguments from the
// last; notes the processor as the function gets it, with the marks in EBX, ESI and EDI and the
// direction flag clear; calls; pushes the processor as the function left it (its flags first,
// before anything of the stub's changes them), finds its record again through the slot and
// measures how far the stack pointer moved against where a __cdecl function leaves it. Then it
// puts back the host's: the direction flag clear, an empty x87 stack with the host's control
// word, the host's MXCSR, its registers and its stack.
//
// FNSTENV masks every x87 exception after it stores; the FLDENV behind the first puts the control
// word back.
asm(R"(
    .text
    .p2align 4
    .globl _plugin_host_call_watched
    .def _plugin_host_call_watched; .scl 2; .type 32; .endef
_plugin_host_call_watched:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $16, %esp
    call _plugin_host_stub_slot
    movl (%eax), %ecx
    movl %ecx, -16(%ebp)
    movl %ebp, -20(%ebp)
    leal -24(%ebp), %ecx
    movl %ecx, (%eax)
    subl $256, %esp
    movl 16(%ebp), %ecx
    andl $-16, %esp
    leal (,%ecx,4), %eax
    negl %eax
    andl $15, %eax
    subl %eax, %esp
    movl 12(%ebp), %edx
1:
    testl %ecx, %ecx
    jz 2f
    pushl -4(%edx,%ecx,4)
    decl %ecx
    jmp 1b
2:
    movl 24(%ebp), %edx
    cld
    pushfl
    popl 16(%edx)
    fnstenv 72(%edx)
    fldenv 72(%edx)
    movzwl 72(%edx), %eax
    movl %eax, 20(%edx)
    movzwl 76(%edx), %eax
    movl %eax, 24(%edx)
    movzwl 80(%edx), %eax
    movl %eax, 28(%edx)
    stmxcsr 32(%edx)
    movl $0x1B1B1B1B, %ebx
    movl $0x15151515, %esi
    movl $0x1D1D1D1D, %edi
    movl %ebx, (%edx)
    movl %esi, 4(%edx)
    movl %edi, 8(%edx)
    movl %ebp, 12(%edx)
    movl %esp, -24(%ebp)
    call *8(%ebp)
    pushfl
    cld
    pushl %ebp
    pushl %edi
    pushl %esi
    pushl %ebx
    pushl %eax
    subl $32, %esp
    fnstenv (%esp)
    stmxcsr 28(%esp)
    leal 56(%esp), %esi
    call _plugin_host_stub_slot
    movl (%eax), %edx
    movl 4(%edx), %ebp
    movl 8(%edx), %ecx
    movl %ecx, (%eax)
    subl (%edx), %esi
    movl 20(%ebp), %edx
    movl %esi, (%edx)
    movl 24(%ebp), %edx
    movzwl (%esp), %ecx
    movl %ecx, 56(%edx)
    movzwl 4(%esp), %ecx
    movl %ecx, 60(%edx)
    movzwl 8(%esp), %ecx
    movl %ecx, 64(%edx)
    movl 28(%esp), %ecx
    movl %ecx, 68(%edx)
    movl 32(%esp), %ecx
    movl %ecx, -28(%ebp)
    movl 36(%esp), %ecx
    movl %ecx, 36(%edx)
    movl 40(%esp), %ecx
    movl %ecx, 40(%edx)
    movl 44(%esp), %ecx
    movl %ecx, 44(%edx)
    movl 48(%esp), %ecx
    movl %ecx, 48(%edx)
    movl 52(%esp), %ecx
    movl %ecx, 52(%edx)
    fninit
    fldcw 20(%edx)
    ldmxcsr 32(%edx)
    movl -28(%ebp), %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace plugin_host {

static_assert(HostEbx == 0x1B1B1B1B && HostEsi == 0x15151515 && HostEdi == 0x1D1D1D1D,
              "the stub's assembly writes these marks");

int FpuStackDepth(uint32_t tags) {
    int depth = 0;
    for (int i = 0; i < 8; ++i) depth += ((tags >> (2 * i)) & 3) != 3 ? 1 : 0;
    return depth;
}

WatchedCall CallWatched(const void* function, std::initializer_list<uint32_t> arguments) {
    WatchedCall call{};
    StubStates states{};
    call.answer =
        plugin_host_call_watched(function, arguments.begin(),
                                 static_cast<uint32_t>(arguments.size()), &call.removed, &states);
    call.before = states.before;
    call.after = states.after;
    return call;
}

std::string SlipText(const char* who, FourCharCode code, int32_t removed, int arguments) {
    const std::string quoted = text_format::Quoted(code);
    if (removed < 0)
        return std::string(who) + " returned from " + quoted + " with " + std::to_string(-removed) +
               " bytes more on the stack than it was called with";
    const std::string taken = std::string(who) + " took " + std::to_string(removed) +
                              " bytes off the stack as it returned from " + quoted +
                              ": it is declared ";
    const std::string cure = ", where the protocol calls it __cdecl, with " +
                             std::to_string(arguments) +
                             " arguments that the host takes off itself";
    if (removed == 4 * arguments) return taken + "__stdcall" + cure;
    return taken + "__stdcall with " + std::to_string(removed) + " bytes of arguments instead of " +
           std::to_string(4 * arguments) + cure;
}

}  // namespace plugin_host
