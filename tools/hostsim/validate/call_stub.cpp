#include "call_stub.h"

// What the stub keeps across the call: the plug-in may clobber every register, and a function
// of the wrong convention leaves the stack pointer elsewhere, so neither can hold them. One call
// at a time: the checks run on one thread, and the plug-in never calls back into a stub.
extern "C" {
uintptr_t hostsim_stub_expected_esp;  // the stack pointer a __cdecl function returns with
uintptr_t hostsim_stub_frame;         // the stub's own frame
hostsim::ProcessorState hostsim_stub_before;
hostsim::ProcessorState hostsim_stub_after;
uint8_t hostsim_stub_environment[28];  // what FNSTENV stores: control, status and tag words first

int32_t hostsim_call_watched(const void* function, const uint32_t* arguments, uint32_t count,
                             int32_t* removed);
}

// hostsim_call_watched(function, arguments, count, removed): saves the registers the caller may
// keep in them, aligns the stack, pushes the arguments from the last; notes the processor as the
// function gets it, with the marks in EBX, ESI and EDI and the direction flag clear; calls; notes
// the processor as the function left it, and measures how far the stack pointer moved against
// where a __cdecl function leaves it. Then it puts back the host's: the direction flag clear, an
// empty x87 stack with the host's control word, the host's MXCSR, its registers and its stack.
//
// FNSTENV masks every x87 exception after it stores; the FLDENV behind it puts the control word
// back. EAX, the answer, is not touched after the call.
asm(R"(
    .text
    .p2align 4
    .globl _hostsim_call_watched
    .def _hostsim_call_watched; .scl 2; .type 32; .endef
_hostsim_call_watched:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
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
    cld
    pushfl
    popl _hostsim_stub_before+16
    fnstenv _hostsim_stub_environment
    fldenv _hostsim_stub_environment
    movzwl _hostsim_stub_environment, %eax
    movl %eax, _hostsim_stub_before+20
    movzwl _hostsim_stub_environment+4, %eax
    movl %eax, _hostsim_stub_before+24
    movzwl _hostsim_stub_environment+8, %eax
    movl %eax, _hostsim_stub_before+28
    stmxcsr _hostsim_stub_before+32
    movl $0x1B1B1B1B, %ebx
    movl $0x15151515, %esi
    movl $0x1D1D1D1D, %edi
    movl %ebx, _hostsim_stub_before
    movl %esi, _hostsim_stub_before+4
    movl %edi, _hostsim_stub_before+8
    movl %ebp, _hostsim_stub_before+12
    movl %esp, _hostsim_stub_expected_esp
    movl %ebp, _hostsim_stub_frame
    call *8(%ebp)
    movl %ebx, _hostsim_stub_after
    movl %esi, _hostsim_stub_after+4
    movl %edi, _hostsim_stub_after+8
    movl %ebp, _hostsim_stub_after+12
    movl _hostsim_stub_frame, %ebp
    movl %esp, %ecx
    subl _hostsim_stub_expected_esp, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    pushfl
    popl _hostsim_stub_after+16
    cld
    fnstenv _hostsim_stub_environment
    movzwl _hostsim_stub_environment, %ecx
    movl %ecx, _hostsim_stub_after+20
    movzwl _hostsim_stub_environment+4, %ecx
    movl %ecx, _hostsim_stub_after+24
    movzwl _hostsim_stub_environment+8, %ecx
    movl %ecx, _hostsim_stub_after+28
    stmxcsr _hostsim_stub_after+32
    fninit
    fldcw _hostsim_stub_before+20
    ldmxcsr _hostsim_stub_before+32
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace hostsim {

static_assert(HostEbx == 0x1B1B1B1B && HostEsi == 0x15151515 && HostEdi == 0x1D1D1D1D,
              "the stub's assembly writes these marks");

int FpuStackDepth(uint32_t tags) {
    int depth = 0;
    for (int i = 0; i < 8; ++i) depth += ((tags >> (2 * i)) & 3) != 3 ? 1 : 0;
    return depth;
}

WatchedCall CallWatched(const void* function, std::initializer_list<uint32_t> arguments) {
    WatchedCall call{};
    call.answer = hostsim_call_watched(function, arguments.begin(),
                                       static_cast<uint32_t>(arguments.size()), &call.removed);
    call.before = hostsim_stub_before;
    call.after = hostsim_stub_after;
    return call;
}

}  // namespace hostsim
