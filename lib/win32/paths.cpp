/*
 * Cuts paths at their last separator and asks the file system what lies at one. FolderOf and
 * FileNameOf work on the text alone, the narrow and wide FolderOf through one template. IsFile,
 * IsFolder and MakeFolder widen their UTF-8 path for the system, and MakeFolder turns to IsFolder
 * when creation fails.
 */
#include "paths.h"

#include <windows.h>

#include "system_message.h"
#include "utf8.h"

namespace win32 {
namespace {

template <typename Char>
std::size_t LastSeparator(std::basic_string_view<Char> path) {
    // The closing Char{} is the NUL at which find_last_of stops reading the set.
    constexpr Char separators[] = {Char('\\'), Char('/'), Char{}};
    return path.find_last_of(separators);
}

template <typename Char>
std::basic_string<Char> Before(std::basic_string_view<Char> path) {
    const std::size_t slash = LastSeparator(path);
    if (slash == std::basic_string_view<Char>::npos) return {};
    return std::basic_string<Char>(path.substr(0, slash));
}

// The attributes of what is at `path`; INVALID_FILE_ATTRIBUTES where nothing is.
DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesW(win32::Wide(path).c_str());
}

}  // namespace

std::string FolderOf(std::string_view path) { return Before(path); }
std::wstring FolderOf(std::wstring_view path) { return Before(path); }

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = LastSeparator(path);
    // After a trailing separator, slash + 1 equals the size, for which substr gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsFile(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

result::Result<void> MakeFolder(const std::string& path) {
    if (CreateDirectoryW(win32::Wide(path).c_str(), nullptr)) return {};
    // Kept before IsFolder, whose own system call may replace the last error.
    const DWORD error = GetLastError();
    if (IsFolder(path)) return {};
    return result::Failure("cannot make the folder " + path + ": " + win32::SystemErrorText(error));
}

}  // namespace win32
