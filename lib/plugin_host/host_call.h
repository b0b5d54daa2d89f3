// What the host procedure received in one call, and to whom a host sends its messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/host_interface.h"

namespace plugin_host {

// One call of the host procedure.
struct HostCall {
    uint32_t hostCookie = 0;              // as the plug-in passed it
    FourCharCode code = 0;                //
    const void* recordAddress = nullptr;  // as passed; the record is the plug-in's after the call
    bool hadRecord = false;               // recordAddress is not null
    bool duringEntryInit = false;         // it came while the entry's "init" ran
    uint32_t thread = 0;                  // the thread it came on
    uint32_t recordSize = 0;              // as the record's header says; 0 without a record
    // The record's bytes as far as that size reaches (at most 124), read during the call; zeros
    // behind.
    RegistrationMessage message{};
};

// Whether the call brought a record that reaches the registration's handler field.
constexpr bool ReachesHandler(const HostCall& call) {
    constexpr size_t HandlerEnd = offsetof(RegistrationMessage, registration) +
                                  offsetof(VisualRegistration, visualHandler) +
                                  sizeof(VisualHandlerProc);
    return call.hadRecord && call.recordSize >= HandlerEnd;
}

// Where a message of the host goes. Loading the library counts as one: its entry point, if it
// has one, runs then.
enum class Recipient {
    Library,  // LoadLibrary
    Entry,    // JukoraPluginMain
    Handler,  // the registered visual handler
};

}  // namespace plugin_host
