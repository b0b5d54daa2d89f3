// A playback as the player runs it: the songs of a playlist sent to the plug-in frame by frame as
// their sound is heard, in the order of messages of message_order.h; what the user does to the
// window or asks with --actions in between; the pictures and logs it keeps (playback_recorder.h);
// and with a watch, each new build of the plug-in put in the old one's place. The songs follow
// each other without a gap: each is opened and read while the one before plays its last moments,
// its first sample heard right after the last of that one (playback_clock.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_window.h"
#include "player_actions.h"
#include "player_options.h"
#include "plugin_watch.h"
#include "result/result.h"
#include "tools/hostsim/songs/song_frames.h"
#include "tools/hostsim/sound/playback_clock.h"
#include "tools/hostsim/sound/warning_sink.h"

namespace hostsim {

struct Song {
    std::string source;  // the path, or what the test signal is called: the track record's text
    std::string name;    // what the title bar calls it
    std::unique_ptr<SongFrames> frames;
};

struct Playlist {
    size_t count = 0;
    Song first;  // opened already
    // Opens song `index` (from 1), printing its "audio:" line, or says why it cannot be played.
    std::function<result::Result<Song>(size_t index)> open;
};

struct PlayerSetup {
    const PlayerOptions& options;
    std::vector<PlayerAction> actions;  // in the order of their times
    HostWindow& window;
    PlaybackClock& clock;  // ignored with --fast, which goes by the frames sent
    PluginWatch* watch;    // none: the plug-in stays as it was loaded
    WarningSink warn;      // hears a song or a build that cannot play, as it happens
};

// How a playback failed: the exit status it calls for, 1 when the plug-in refused a message or
// left one unanswered, 2 when the pictures could not be saved, a song could not be played or the
// plug-in is of the wrong calling convention; and the lines that say why, in their order (none
// for a song left out or a build that hung while it played, whose line was said then).
struct PlayFailure {
    int status = 0;
    std::vector<std::string> lines;
};

// The exit status that a build's fault calls for, as PlayFailure's: 1 for a message it did not
// answer in time, 2 for an entry or a handler of the wrong calling convention, which is no plug-in
// of the protocol.
int FaultStatus(PluginFault fault);

// Plays the playlist to `plugin` (which a watch may replace) and saves the chosen frames of the
// first song. A song that cannot be played, or a new build that cannot, goes to the setup's
// warnings as it happens and the playback goes on.
result::Result<void, PlayFailure> PlayToPlugin(const PlayerSetup& setup, LoadedPlugin& plugin,
                                               Playlist& playlist);

}  // namespace hostsim
