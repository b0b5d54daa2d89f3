// How hostsim shows a result code a plug-in answered: the number, and its name where it has one.
#pragma once

#include <string>

#include "plugin/host_interface.h"

namespace plugin_host {

// "0 (ok)", "-4 (unhandled)", "-108 (no memory)" or the bare number.
std::string AnswerText(ResultCode answer);

}  // namespace plugin_host
