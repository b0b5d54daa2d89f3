// Calls into the plug-in that watch the stack pointer. The protocol's entry and handler are
// __cdecl: the host pushes the arguments and takes them off again after the call. A function
// declared __stdcall (or with other arguments than the protocol's) takes them off itself as it
// returns, which leaves the host's stack pointer off by that many bytes; called plainly, the host
// then crashes somewhere later. Through this stub the stack is put back whatever the function
// did, and the bytes it took off are told.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace hostsim {

struct WatchedCall {
    int32_t answer;   // what the function returned in EAX
    int32_t removed;  // bytes of the stack it took off as it returned: 0 for __cdecl
};

// Calls `function` with `arguments` (32 bits each, pushed from the last), on a stack aligned to
// 16 bytes at the call.
WatchedCall CallWatched(const void* function, std::initializer_list<uint32_t> arguments);

}  // namespace hostsim
