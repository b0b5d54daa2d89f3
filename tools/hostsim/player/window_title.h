// The text of the player window's title bar: the song, where playback is in it and its length,
// then the plug-in's name. "levels.wav  0:01 / 0:03 - hostsim: Tinctorama"; "(paused)" after the
// length while paused. Times are minutes and seconds, hours too from an hour on, rounded down; a
// length below 0 is one not known before the song's end, "--:--".
#pragma once

#include <string>

namespace hostsim {

std::string WindowTitle(const std::string& song, double position, double length, bool paused,
                        const std::string& pluginName);

// "0:07", "12:34", "1:02:03"; a negative time is 0:00.
std::string ClockText(double seconds);

}  // namespace hostsim
