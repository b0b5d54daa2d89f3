/*
 * Builds the title by joining the song, two clock texts and the plug-in's name.
 */
#include "window_title.h"

#include <cstdio>

namespace hostsim {

std::string ClockText(double seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    // 3723 seconds: 3723 / 3600 is 1, 62 % 60 is 2, 3723 % 60 is 3, giving 1:02:03.
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string WindowTitle(const std::string& song, double position, double length, bool paused,
                        const std::string& pluginName) {
    return song + "  " + ClockText(position) + " / " + (length < 0 ? "--:--" : ClockText(length)) +
           (paused ? " (paused)" : "") + " - hostsim: " + pluginName;
}

}  // namespace hostsim
