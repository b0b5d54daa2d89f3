// The actions that --actions replays: what a user does to the player's window, each at a time of
// the player's clock (seconds of audio played since the first song began, plus the time spent
// paused, so that "2.5:pause,3:resume" holds the music for half a second; a seek or a loop moves
// the song, not this clock).
//
// The text is items TIME:ACTION separated by commas or line ends; blank lines and lines that
// begin with '#' say nothing. TIME is seconds in decimal ("2", "2.5"); ACTION is one of
//   pause  resume  size=WxH (the client area, in pixels)  minimise  restore  next  close
//   previous  seek=S (to S seconds of the song; +S and -S: so far on or back)  loop  mark-a
//   mark-b  volume=N (0 to 100 %)  mute  fullscreen  help
//   settings  off  on (the menu's)  key=K (a key pressed in the window)  click=X,Y
// The actions are replayed in the order of their times; those of the same time in the order given.
#pragma once

#include <string>
#include <vector>

#include "result/result.h"

namespace hostsim {

enum class ActionKind {
    Pause,
    Resume,
    Size,
    Minimise,
    Restore,
    Next,
    Close,
    Previous,
    Seek,
    Loop,
    MarkA,
    MarkB,
    Volume,
    Mute,
    FullScreen,
    Help,
    Settings,
    Off,
    On,
    Key,
    Click,
};

struct PlayerAction {
    double seconds = 0;  // on the player's clock
    ActionKind kind = ActionKind::Pause;
    int width = 0;  // of the client area, with ActionKind::Size
    int height = 0;
    double seek = 0;        // with Seek: seconds of the song, or so far on (back when below 0)
    bool relative = false;  // with Seek: from where the song is
    int volume = 0;         // with Volume: percent
    unsigned key = 0;       // with Key: the virtual-key code
    int x = 0;              // with Click: in client coordinates
    int y = 0;
};

// The smallest and the largest client area that size= may ask for.
constexpr int MinClientSide = 64;
constexpr int MaxClientSide = 4096;

// The actions in the order of their times, or one line that says which item is wrong and how.
result::Result<std::vector<PlayerAction>> ParsePlayerActions(const std::string& text);

// How an action is written, as ParsePlayerActions reads it ("pause", "size=640x200").
std::string ActionName(const PlayerAction& action);

}  // namespace hostsim
