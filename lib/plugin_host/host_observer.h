// What a program adds to the host side of the protocol: a trace, marks of progress, a record of
// the calls, answers of its own. Each hook has an empty default; the host calls them on the
// thread that sends the message (or, for Called, the thread on which the plug-in called).
#pragma once

#include "plugin/host_interface.h"
#include "host_call.h"

namespace plugin_host {

class HostObserver {
public:
    virtual ~HostObserver() = default;

    // Just before the plug-in gets a message (or the library is loaded, with code 0).
    virtual void Sending(Recipient /*to*/, FourCharCode /*code*/) {}
    // Once it has answered; `detail` is what the sender said of the record, for people. Loading
    // the library answers ResultOk when it loaded, ResultUnhandled when not.
    virtual void Answered(Recipient /*to*/, FourCharCode /*code*/, const char* /*detail*/,
                          ResultCode /*answer*/) {}
    // A call of the host procedure. `answer` holds what the host is about to answer (during the
    // entry's "init" the answer its sender chose, otherwise ResultUnhandled); the observer may
    // change it. During the entry's "init" the call is already among Host::EntryInitCalls().
    virtual void Called(const HostCall& /*call*/, ResultCode& /*answer*/) {}
};

}  // namespace plugin_host
