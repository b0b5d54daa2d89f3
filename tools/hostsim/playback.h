// One run of the visual messages, in the order a player sends them: the handler's "init",
// "show" with the host's window, "vply" with a track and a stream record, one "vrnd" per frame
// of audio with a "null" after each, then "vpau", "vunp", "vstp", "hide" and the handler's "clr ".
#pragma once

#include <string>

#include "audio.h"
#include "command_line.h"
#include "host_window.h"
#include "pcm_source.h"
#include "plugin_host.h"

namespace hostsim {

// Plays `audio` (named `source` in the track record and the window's label) and saves the
// chosen frames. In real time `pcm`, the same song at its own resolution, plays aloud and paces
// the frames. Returns the exit status: 0, 1 when the plug-in refused a message, 2 when the
// pictures could not be saved.
int PlayToPlugin(const HostOptions& options, PluginHost& host, HostWindow& window,
                 const Audio& audio, const SourcePcm& pcm, const std::string& source);

}  // namespace hostsim
