// A plug-in loaded for playing, and with --watch the file that it was built as, watched for a new
// build. Watched, the library is loaded from a private copy, so that a build can replace the file
// while the copy plays; each copy is deleted once its library is unloaded (that of a build that
// hung, which stays loaded, by the next run that watches).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "player_host.h"
#include "result/result.h"

namespace hostsim {

// A private copy of a plug-in's file, deleted when it goes.
class PluginCopy {
public:
    PluginCopy() = default;
    explicit PluginCopy(std::string path) : path_(std::move(path)) {}
    PluginCopy(PluginCopy&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PluginCopy& operator=(PluginCopy&& other) noexcept;
    PluginCopy(const PluginCopy&) = delete;
    PluginCopy& operator=(const PluginCopy&) = delete;
    ~PluginCopy();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A loaded plug-in: the host's side of it, and the copy it was loaded from (none when loaded
// from its own file).
struct LoadedPlugin {
    PluginCopy copy;  // before the host: the library is unloaded before its file is deleted
    std::unique_ptr<PlayerHost> host;

    // Unloads this one, then deletes its copy, then takes `other`'s place.
    void Replace(LoadedPlugin&& other);
};

class PluginWatch {
public:
    explicit PluginWatch(std::string path) : path_(std::move(path)) {}
    PluginWatch(const PluginWatch&) = delete;
    PluginWatch& operator=(const PluginWatch&) = delete;
    ~PluginWatch();

    const std::string& Path() const { return path_; }

    // The watched file, loaded from a private copy: not yet sent anything. Or one line why not,
    // naming the watched file. Its host traces with `trace` and waits `timeoutSeconds` at most
    // for each answer; so do the builds after it.
    result::Result<LoadedPlugin> LoadFirstBuild(bool trace, double timeoutSeconds);

    // A fresh private copy of the watched file as it stands; the build it holds is the one that
    // Changed() compares with from then on. Or one line why the copy cannot be made.
    result::Result<PluginCopy> TakeCopy();

    // Whether the file now differs from the build last taken, and has stayed as it is since the
    // last call (a build still being written is not taken half-way). Call it every tenth of a
    // second or so.
    bool Changed();

    // Copies and loads the new build and sends it the entry "init"; the loaded plug-in,
    // registered, or one line that says why it cannot play (the line that the same file would
    // get at the start).
    result::Result<LoadedPlugin> LoadNewBuild(bool trace, double timeoutSeconds);

private:
    struct Stamp {
        FILETIME written{};
        ULONGLONG size = 0;
        bool present = false;
        bool operator==(const Stamp& other) const;
    };
    Stamp Look() const;
    result::Result<LoadedPlugin> LoadCopy(bool trace, double timeoutSeconds);
    std::string Folder();

    std::string path_;
    std::string folder_;  // the private copies' folder; empty until the first copy
    unsigned copies_ = 0;
    Stamp taken_;                // the build last taken
    std::optional<Stamp> seen_;  // a different one, seen at the last call
};

}  // namespace hostsim
