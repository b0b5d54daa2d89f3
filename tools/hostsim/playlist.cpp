/*
 * Turns a list of paths into one flat list of songs, in the order given and with duplicates kept.
 * Expand sorts each path by kind: a folder adds the songs found in it, a playlist is read and its
 * entries go through Expand again one level deeper, and any other path is added as it stands. The
 * first failure ends the whole expansion, and the songs gathered so far are not returned.
 */
#include "playlist.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "playlist_text.h"
#include "unique_handle.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr int MostNesting = 8;  // playlists within playlists, so that one naming itself ends

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The failure value has every bit set, the directory bit too, so it must be ruled out first or
    // a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Subfolders are skipped, not searched. A folder that cannot be listed gives an empty list, as one
// without songs does.
std::vector<std::string> SongsInFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsSongName(found.cFileName))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search promises no order, so the names are sorted, ignoring case, to give a steady
    // playing order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    for (std::string& name : names) name = folder + "\\" + name;
    return names;
}

bool ReadText(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    std::fclose(file);
    return true;
}

// A .m3u8 playlist is UTF-8; the paths go to the system's narrow calls in its code page.
std::string FromUtf8(const std::string& text) {
    // Each conversion runs twice: once without a buffer to learn the length, then to fill one of
    // that size. Empty text measures 0 and comes back unchanged.
    const int wide =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return text;
    std::wstring buffer(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer.data(),
                        wide);
    const int narrow =
        WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return text;
    std::string converted(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, converted.data(), narrow, nullptr, nullptr);
    return converted;
}

result::Result<void> Expand(const std::string& path, int depth, std::vector<std::string>& songs) {
    if (IsFolder(path)) {
        const std::vector<std::string> found = SongsInFolder(path);
        if (found.empty()) return Failure(path + ": the folder holds no songs");
        songs.insert(songs.end(), found.begin(), found.end());
        return {};
    }
    if (!IsPlaylistName(path)) {
        songs.push_back(path);  // a song, or what cannot be played: its reader says which
        return {};
    }
    // Arguments start at depth 0, so playlists at depths 0 to 7 are read and one at depth 8 fails.
    // Songs and folders at depth 8 were already handled above.
    if (depth >= MostNesting)
        return Failure(path + ": playlists nested more than " + std::to_string(MostNesting) +
                       " deep");
    std::string text;
    if (!ReadText(path, text)) return Failure(path + ": cannot be opened");
    // The length is tested first, so that the pointer to the last five characters stays inside the
    // path.
    const bool utf8 = path.size() >= 5 && lstrcmpiA(path.c_str() + path.size() - 5, ".m3u8") == 0;
    if (utf8 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // no character of a path
    const std::vector<std::string> entries =
        PlaylistEntries(utf8 ? FromUtf8(text) : text, FolderOf(path));
    if (entries.empty()) return Failure(path + ": the playlist names no songs");
    for (const std::string& entry : entries)
        if (auto expanded = Expand(entry, depth + 1, songs); !expanded) return expanded;
    return {};
}

}  // namespace

result::Result<std::vector<std::string>> ExpandSongs(const std::vector<std::string>& arguments) {
    std::vector<std::string> songs;
    for (const std::string& argument : arguments)
        if (auto expanded = Expand(argument, 0, songs); !expanded) return Failure(expanded.error());
    return songs;
}

}  // namespace hostsim
