#include "playlist.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "playlist_text.h"
#include "owner/unique_file.h"
#include "win32/paths.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr int MostNesting = 8;  // playlists within playlists, so that one naming itself ends

std::vector<std::string> SongsInFolder(const std::string& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(win32::Wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsSongName(win32::Utf8(found.cFileName)))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> paths;
    for (const std::wstring& name : names) paths.push_back(folder + "\\" + win32::Utf8(name));
    return paths;
}

bool ReadText(const std::string& path, std::string& text) {
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return false;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) text.append(block, got);
    return true;
}

// A .m3u playlist is in the system's code page, as the players that write them have it.
std::string FromCodePage(const std::string& text) {
    const int wide =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return text;
    std::wstring buffer(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), buffer.data(), wide);
    return win32::Utf8(buffer);
}

result::Result<void> Expand(const std::string& path, int depth, std::vector<std::string>& songs) {
    if (win32::IsFolder(path)) {
        const std::vector<std::string> found = SongsInFolder(path);
        if (found.empty()) return Failure(path + ": the folder holds no songs");
        songs.insert(songs.end(), found.begin(), found.end());
        return {};
    }
    if (!IsPlaylistName(path)) {
        songs.push_back(path);  // a song, or what cannot be played: its reader says which
        return {};
    }
    if (depth >= MostNesting)
        return Failure(path + ": playlists nested more than " + std::to_string(MostNesting) +
                       " deep");
    std::string text;
    if (!ReadText(path, text)) return Failure(path + ": cannot be opened");
    // A .m3u8 playlist is UTF-8, as names are inside hostsim; so is one that begins with the mark.
    const bool utf8 =
        (path.size() >= 5 && lstrcmpiA(path.c_str() + path.size() - 5, ".m3u8") == 0) ||
        text.rfind("\xEF\xBB\xBF", 0) == 0;
    // A playlist named without a folder lies in the current one: its entries stay as they are.
    const std::vector<std::string> entries =
        PlaylistEntries(utf8 ? text : FromCodePage(text), win32::FolderOf(path));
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
