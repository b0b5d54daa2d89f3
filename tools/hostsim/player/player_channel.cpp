/*
 * Reads the window's state afresh on each call; no size is cached here.
 */
#include "player_channel.h"

namespace hostsim {

TargetWindow PlayerChannel::Window() const {
    return {window_.Handle(), window_.TargetRect(), window_.ClientWidth(), window_.ClientHeight(),
            window_.Minimised()};
}

}  // namespace hostsim
