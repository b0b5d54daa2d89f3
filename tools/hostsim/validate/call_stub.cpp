#include "call_stub.h"

// What the stub keeps across the call: the plug-in may clobber every register, and a function
// of the wrong convention leaves the stack pointer elsewhere, so neither can hold them. One call
// at a time: the checks run on one thread, and the plug-in never calls back into a stub.
extern "C" {
uintptr_t hostsim_stub_expected_esp;  // the stack pointer a __cdecl function returns with
uintptr_t hostsim_stub_frame;         // the stub's own frame

int32_t hostsim_call_watched(const void* function, const uint32_t* arguments, uint32_t count,
                             int32_t* removed);
}

// hostsim_call_watched(function, arguments, count, removed): saves the registers the caller may
// keep in them, aligns the stack, pushes the arguments from the last, calls, and measures how far
// the stack pointer moved against where a __cdecl function leaves it.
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
    movl %esp, _hostsim_stub_expected_esp
    movl %ebp, _hostsim_stub_frame
    call *8(%ebp)
    movl _hostsim_stub_frame, %ebp
    movl %esp, %ecx
    subl _hostsim_stub_expected_esp, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace hostsim {

WatchedCall CallWatched(const void* function, std::initializer_list<uint32_t> arguments) {
    WatchedCall call{0, 0};
    call.answer = hostsim_call_watched(function, arguments.begin(),
                                       static_cast<uint32_t>(arguments.size()), &call.removed);
    return call;
}

}  // namespace hostsim
