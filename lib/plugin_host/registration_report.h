// What the host received with "rvis" during the entry-level "init", decoded field by field for
// people to read. Whether it can be used is for registration_rules.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

namespace plugin_host {

// The fields of the record, one line each, for people.
std::vector<std::string> DescribeRegistration(const RegistrationMessage& message);

// "init" for 0x696E6974; a byte that is not printable ASCII shows as '?'. Between double quotes.
std::string QuotedCode(FourCharCode code);

// The display name as stored (length byte, at most 63 characters), with bytes outside printable
// ASCII written as \xNN.
std::string DisplayName(const VisualRegistration& registration);

}  // namespace plugin_host
