/*
 * Classifies paths by the extension after their last dot and splits a playlist's text into paths.
 * The extension is lower-cased before it is compared, so case does not matter. Nothing here opens
 * a file: an entry is returned whether or not it exists.
 */
#include "playlist_text.h"

#include <cctype>

namespace hostsim {

namespace {

// A dot in a folder's name starts no extension: "a.b\song" gives the empty string, since its last
// dot lies before its last slash.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A drive letter is enough, even with no slash after it, so "C:song.mp3" is not joined to the
// folder.
bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
           (path.size() >= 2 && path[1] == ':');
}

}  // namespace

bool IsPlaylistName(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == "m3u" || extension == "m3u8";
}

bool IsSongName(const std::string& path) {
    static const char* const Extensions[] = {"wav", "wave", "mp3", "m4a", "aac",  "flac", "ogg",
                                             "oga", "opus", "wma", "aif", "aiff", "mp2"};
    const std::string extension = LowerExtension(path);
    for (const char* known : Extensions)
        if (extension == known) return true;
    return false;
}

std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& folder) {
    std::vector<std::string> entries;
    size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // For a last line without a line feed this lands past the text's end, which stops the
        // loop.
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        entries.push_back(IsAbsolute(line) || folder.empty() ? line : folder + "\\" + line);
    }
    return entries;
}

}  // namespace hostsim
