#include "plugin_watch.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "win32/paths.h"
#include "plugin_host/registration_rules.h"
#include "win32/system_message.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

PluginCopy& PluginCopy::operator=(PluginCopy&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) DeleteFileW(win32::Wide(path_).c_str());
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PluginCopy::~PluginCopy() {
    if (!path_.empty()) DeleteFileW(win32::Wide(path_).c_str());
}

void LoadedPlugin::Replace(LoadedPlugin&& other) {
    host.reset();  // the library goes before its file can
    copy = std::move(other.copy);
    host = std::move(other.host);
}

bool PluginWatch::Stamp::operator==(const Stamp& other) const {
    return present == other.present && size == other.size &&
           CompareFileTime(&written, &other.written) == 0;
}

PluginWatch::Stamp PluginWatch::Look() const {
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win32::Wide(path_).c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.present = true;
    stamp.written = data.ftLastWriteTime;
    stamp.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return stamp;
}

namespace {

constexpr wchar_t CopiesFolderPrefix[] = L"hostsim-watch-";

// Deletes the files in `folder`, then the folder.
void DeleteFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// The copies that earlier runs left in `temp`: a build that hung stays loaded to the end of its
// process, so its copy outlives it. Each run has a folder named after its process; one of a
// process that has ended goes, and so does one that an ended process left under our own number.
void DeleteLeftCopies(const std::wstring& temp) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((temp + CopiesFolderPrefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const size_t prefix = std::size(CopiesFolderPrefix) - 1;
    do {
        const std::wstring name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= prefix ||
            name.find_first_not_of(L"0123456789", prefix) != std::wstring::npos ||
            name.size() - prefix > 9)
            continue;
        const auto id = static_cast<DWORD>(std::stoul(name.substr(prefix)));
        if (id != GetCurrentProcessId()) {
            // A process of that number may have ended and still be held by another's handle.
            const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
            const bool running = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
            const bool gone = process ? !running : GetLastError() == ERROR_INVALID_PARAMETER;
            if (process) CloseHandle(process);
            if (!gone) continue;  // running, or not ours to look at: its copies are its own
        }
        DeleteFolder(temp + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string PluginWatch::Folder() {
    if (!folder_.empty()) return folder_;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return "";
    DeleteLeftCopies(std::wstring(temp, length));
    const std::string folder = win32::Utf8(std::wstring_view(temp, length)) +
                               win32::Utf8(CopiesFolderPrefix) +
                               std::to_string(GetCurrentProcessId());
    if (!win32::MakeFolder(folder)) return "";
    folder_ = folder;
    return folder_;
}

PluginWatch::~PluginWatch() {
    // Empty once the copies have gone with their libraries.
    if (!folder_.empty()) RemoveDirectoryW(win32::Wide(folder_).c_str());
}

result::Result<PluginCopy> PluginWatch::TakeCopy() {
    const std::string folder = Folder();
    if (folder.empty())
        return Failure(std::string("cannot make a folder for the plug-in's copies"));
    const Stamp before = Look();
    // The copy has a name of its own, so that the system never takes it for a build already loaded.
    const std::string name = win32::FileNameOf(path_);
    const size_t dot = std::min(name.find_last_of('.'), name.size());
    const std::string copy =
        folder + "\\" + name.substr(0, dot) + "." + std::to_string(++copies_) + name.substr(dot);
    if (!CopyFileW(win32::Wide(path_).c_str(), win32::Wide(copy).c_str(), FALSE))
        return Failure("cannot copy " + path_ + ": " + win32::SystemErrorText(GetLastError()));
    taken_ = before;
    seen_.reset();
    return PluginCopy(copy);
}

bool PluginWatch::Changed() {
    const Stamp now = Look();
    if (!now.present || now == taken_) {
        seen_.reset();
        return false;
    }
    const bool settled = seen_ && *seen_ == now;
    seen_ = now;
    return settled;
}

result::Result<LoadedPlugin> PluginWatch::LoadCopy(bool trace, double timeoutSeconds) {
    auto copy = TakeCopy();
    if (!copy) return Failure(copy.error());
    LoadedPlugin plugin{std::move(*copy), std::make_unique<PlayerHost>()};
    plugin.host->SetTrace(trace);
    plugin.host->SetTimeout(timeoutSeconds);
    if (auto loaded = plugin.host->Load(plugin.copy.Path(), path_); !loaded) {
        std::string why = loaded.error();
        // Name the file the user built, not our copy of it.
        for (size_t at; (at = why.find(plugin.copy.Path())) != std::string::npos;)
            why.replace(at, plugin.copy.Path().size(), path_);
        return Failure(why);
    }
    return plugin;
}

result::Result<LoadedPlugin> PluginWatch::LoadFirstBuild(bool trace, double timeoutSeconds) {
    const DWORD attributes = GetFileAttributesW(win32::Wide(path_).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("no plug-in at " + path_);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Failure(path_ + " is a folder, not a plug-in");
    return LoadCopy(trace, timeoutSeconds);
}

result::Result<LoadedPlugin> PluginWatch::LoadNewBuild(bool trace, double timeoutSeconds) {
    auto plugin = LoadCopy(trace, timeoutSeconds);
    if (!plugin) return plugin;
    const ResultCode answer = plugin->host->SendEntryInit();
    if (plugin->host->Fault() != PluginFault::None) return Failure(plugin->host->FaultLine());
    const std::vector<plugin_host::BrokenRule> broken =
        plugin_host::BrokenRules(plugin->host->Seen(answer), plugin_host::Judge::Player);
    if (!broken.empty()) {
        plugin->host->SendEntryClear();
        return Failure(broken.front().line);
    }
    return plugin;
}

}  // namespace hostsim
