// Where hostsim's warnings go as they happen while it plays: a song that cannot be played, a new
// build that cannot, an audio output that cannot be had or was lost. Each is one line for the user,
// without the program's name or a line end; hostsim's main writes it to stderr, a test may keep it.
#pragma once

#include <functional>
#include <string>

namespace hostsim {

using WarningSink = std::function<void(const std::string& line)>;

}  // namespace hostsim
