// The songs of a playlist file (.m3u, .m3u8): one path a line; blank lines and lines that begin
// with '#' (the extended format's #EXTM3U and #EXTINF) name none. A relative path is taken from
// the playlist's own folder. Calls nothing of the platform.
#pragma once

#include <string>
#include <vector>

namespace hostsim {

// Whether `path` names a playlist by its extension (.m3u or .m3u8, in any case).
bool IsPlaylistName(const std::string& path);

// Whether `path` names a song that a folder's listing takes, by its extension.
bool IsSongName(const std::string& path);

// The paths that `text` lists, each relative one joined to `folder` with '\'. A byte-order mark
// at the start is skipped; line ends may be LF or CR LF.
std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& folder);

}  // namespace hostsim
