// What the host received with "rvis" during the entry-level "init", checked against the
// registration record's layout and decoded field by field for people to read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

namespace plugin_host {

struct ReceivedRegistration {
    int calls = 0;           // calls of the host procedure during "init"
    FourCharCode code = 0;   // code of the first call
    bool hadRecord = false;  // the first call brought a record
    RegistrationMessage
        message{};  // its bytes, as far as its header's size allows (up to 124); zeros behind
};

// One line per fault of layout; none when the registration is sound.
std::vector<std::string> LayoutComplaints(const ReceivedRegistration& received);

// The fields of the record, one line each, for people.
std::vector<std::string> DescribeRegistration(const RegistrationMessage& message);

// "init" for 0x696E6974; a byte that is not printable ASCII shows as '?'. Between double quotes.
std::string QuotedCode(FourCharCode code);

// The display name as stored (length byte, at most 63 characters), with bytes outside printable
// ASCII written as \xNN.
std::string DisplayName(const VisualRegistration& registration);

}  // namespace plugin_host
