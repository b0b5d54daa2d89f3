// The songs that the command line names: a song file is itself, a folder gives its songs in the
// order of their names (not those of its sub-folders), and a playlist file (.m3u, .m3u8; see
// playlist_text.h) the songs it lists, folders and playlists among them taken the same way.
#pragma once

#include <string>
#include <vector>

#include "result/result.h"

namespace hostsim {

// The songs, in order, or one line naming the folder or playlist that gives none.
result::Result<std::vector<std::string>> ExpandSongs(const std::vector<std::string>& arguments);

}  // namespace hostsim
