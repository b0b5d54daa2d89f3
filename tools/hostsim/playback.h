// One run of the visual messages, in the order a player sends them: the handler's "init",
// "show" with the host's window, "vply" with a track and a stream record, one "vrnd" per frame
// of audio with a "null" after each, then "vpau", "vunp", "vstp", "hide" and the handler's "clr ".
#pragma once

#include <string>

#include "audio_stream.h"
#include "command_line.h"
#include "host_window.h"
#include "plugin_host.h"

namespace hostsim {

// Plays `song` (named `source` in the track record and in the lines about it), reading it a frame
// at a time, and saves the chosen frames; the song's length must be exact when frames are saved
// or an animation recorded (WithExactLength). Returns the exit status: 0, 1 when the plug-in
// refused a message, 2 when the song could not be read to its end or the pictures could not be
// saved.
int PlayToPlugin(const HostOptions& options, PluginHost& host, HostWindow& window,
                 AudioStream& song, const std::string& source);

}  // namespace hostsim
