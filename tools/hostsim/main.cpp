// hostsim: the host's side of the visual plug-in protocol, for trying a plug-in without the
// player. See HostsimUsage() for what it does and its exit statuses.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/hostsim/songs/audio_file.h"
#include "tools/hostsim/songs/audio_stream.h"
#include "command_line.h"
#include "tools/hostsim/player/host_window.h"
#include "tools/hostsim/player/playback.h"
#include "tools/hostsim/sound/playback_clock.h"
#include "tools/hostsim/player/player_actions.h"
#include "tools/hostsim/player/player_options.h"
#include "tools/hostsim/songs/playlist.h"
#include "tools/hostsim/player/player_host.h"
#include "tools/hostsim/player/plugin_watch.h"
#include "win32/paths.h"
#include "win32/program_folder.h"
#include "plugin_host/registration_report.h"
#include "plugin_host/registration_rules.h"
#include "tools/hostsim/sound/sound_clock.h"
#include "tools/hostsim/sound/warning_sink.h"
#include "tools/hostsim/songs/song_frames.h"
#include "tools/hostsim/songs/test_signal.h"
#include "owner/unique_file.h"
#include "win32/utf8.h"
#include "tools/hostsim/validate/validation_child.h"
#include "tools/hostsim/validate/validator.h"

namespace hostsim {

namespace {

// Status 2 is for a run that cannot go ahead, such as bad options, a song that will not open or a
// window the system refuses. Status 1 is for a plug-in that answers with a refusal. A fault in the
// plug-in takes its status from FaultStatus instead.
constexpr int ExitBadInput = 2;
constexpr int ExitRefused = 1;

std::string DefaultPluginPath() { return win32::PathBeside("tintvis.dll"); }

// Hands `status` back unchanged, so that a caller can report and leave in one statement: return
// Fail(...).
int Fail(int status, const std::string& line) {
    std::fprintf(stderr, "hostsim: %s\n", line.c_str());
    return status;
}

// "3.00 s" where the length is known, "about 3.00 s" from a container's duration.
std::string LengthText(const StreamLength& length, uint32_t sampleRate) {
    // The unknown length is dealt with first, since `frames` has no use then. Otherwise the cast
    // to double keeps the fraction: 132300 frames at 44100 Hz give "3.00 s", and 110250 give "2.50
    // s".
    if (length.kind == StreamLength::Kind::Unknown) return "of a length not known before its end";
    char text[48];
    std::snprintf(text, sizeof text, "%s%.2f s",
                  length.kind == StreamLength::Kind::Estimated ? "about " : "",
                  static_cast<double>(length.frames) / sampleRate);
    return text;
}

// The returned function keeps its own copy of `source`. SongFrames holds on to the function while
// the song plays, by which time the string passed here may be gone.
std::function<void(const std::string&)> WarnAbout(const std::string& source) {
    return [source](const std::string& warning) {
        std::fprintf(stderr, "hostsim: %s: %s\n", source.c_str(), warning.c_str());
    };
}

// The song at `path`, its "audio:" line printed, or the line that says why it cannot be played.
// `whole`: with its length exact before it plays, for pictures that need it; a song that does not
// know its length (a pipe, the system's decoder) is read to its end first.
result::Result<Song> OpenSong(const std::string& path, bool whole) {
    auto opened = OpenAudioFile(path);
    if (!opened) return result::Failure(path + ": " + opened.error());
    AudioStreamPointer stream = std::move(*opened);
    // The stream is moved into WithExactLength and comes back only on success, so a failure has to
    // end the opening here. This stands before the "audio:" line so that the length printed there
    // is the exact one.
    if (whole) {
        auto exact = WithExactLength(std::move(stream));
        if (!exact) return result::Failure(path + ": " + exact.error());
        stream = std::move(*exact);
    }
    std::printf("audio: %s, %s, %s\n", path.c_str(), stream->Description().c_str(),
                LengthText(stream->Length(), stream->Format().sampleRate).c_str());
    // Standard output may be buffered when it goes to a file or pipe. Flushing it here keeps this
    // line ahead of a warning about the same song on standard error.
    std::fflush(stdout);
    if (const std::string warning = stream->TakeWarning(); !warning.empty())
        WarnAbout(path)(warning);
    // The stream is given away last: its description, length and warning have to be read before
    // the move leaves `stream` empty. `source` keeps the whole path, while `name` is the short
    // form for display.
    return Song{path, path == StandardInputName ? "standard input" : win32::FileNameOf(path),
                std::make_unique<SongFrames>(std::move(stream), WarnAbout(path))};
}

// --actions: the text itself, or the name of a file that holds it.
result::Result<std::vector<PlayerAction>> ReadActions(const std::string& value) {
    // The value is tried as a file name first, so an existing file wins over reading the same text
    // as actions.
    const owner::UniqueFile file(win32::OpenFile(value, "rb"));
    if (!file) {
        auto actions = ParsePlayerActions(value);
        // A value without a colon was probably meant as a file name, so the message speaks of both
        // readings. If the parser refuses "moves.txt", the user is told that there is no such
        // file; if it refuses "2.5:paus", the parser's own error is passed on.
        if (!actions && value.find(':') == std::string::npos)
            return result::Failure("no file " + value + ", and no actions such as 2.5:pause");
        return actions;
    }
    std::string text;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) text.append(block, got);
    // Errors in a file's text are prefixed with the file's name, which the parser does not know.
    auto actions = ParsePlayerActions(text);
    if (!actions) return result::Failure(value + ": " + actions.error());
    return actions;
}

}  // namespace

// `arguments` in UTF-8, as everything of hostsim's is inside; names go to the console in UTF-8.
int Main(const std::vector<std::string>& arguments) {
    // The validator runs its checks in children of this program, started with a hidden argument.
    if (!arguments.empty() && arguments[0] == ValidateChildArgument) {
        // The hidden argument itself is dropped and only what follows it is parsed. This stands
        // ahead of ParseCommandLine, so a child's arguments are not held against the ordinary
        // options.
        const auto child = ParseChildArguments({arguments.begin() + 1, arguments.end()});
        if (!child) return Fail(static_cast<int>(ChildBadArguments), child.error());
        return RunValidationChild(*child);
    }
    const auto parsed = ParseCommandLine(arguments);
    if (!parsed) return Fail(ExitBadInput, parsed.error() + " (hostsim --help shows the options)");
    // A copy that can be changed, because `pluginPath` is replaced by a full path further down.
    HostOptions options = *parsed;
    if (options.help) {
        std::fputs(HostsimUsage().c_str(), stdout);
        return 0;
    }
    if (options.validate) {
        // The file the user named, from the current folder: the checks' children start elsewhere.
        const std::string named =
            options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath;
        // Both forms of the path are passed: the name as the user gave it, and the full path,
        // which still holds in a child that starts in another folder.
        const auto validated =
            Validate({named, win32::FullPath(named), options.strictness, options.seed,
                      options.reportPath, options.junitPath, options.timeoutSeconds});
        if (!validated) return Fail(ExitBadInput, validated.error());
        // The validator's result is itself the exit status. Nothing below runs in this mode, so no
        // song is opened and no host window is made here.
        return *validated;
    }

    // The actions are read before any song or plug-in is opened, so a mistake in them ends the run
    // early.
    std::vector<PlayerAction> actions;
    if (!options.actions.empty()) {
        auto read = ReadActions(options.actions);
        if (!read) return Fail(ExitBadInput, "--actions: " + read.error());
        actions = std::move(*read);
    }
    // True when at least one kind of picture is asked for. It decides which actions are refused,
    // whether the first song's length is made exact before playing, and a flag given to the
    // window's Create.
    const bool pictures = !options.framesDirectory.empty() || !options.stripPath.empty() ||
                          !options.animationPath.empty();
    for (const PlayerAction& action : actions) {
        if (!pictures) break;
        if (action.kind == ActionKind::Size)
            return Fail(ExitBadInput,
                        "--actions: " + ActionName(action) +
                            " cannot go with --frames, --strip or --animation, whose pictures "
                            "keep the window's first size");
        // Kinds that would move about in the songs or change the window, while pictures are
        // numbered from the song's start and share one size. The first such action in the list
        // ends the run; a new kind with either effect belongs here too.
        static constexpr ActionKind Moving[] = {ActionKind::Previous, ActionKind::Seek,
                                                ActionKind::Loop,     ActionKind::MarkA,
                                                ActionKind::MarkB,    ActionKind::FullScreen};
        if (std::find(std::begin(Moving), std::end(Moving), action.kind) != std::end(Moving))
            return Fail(ExitBadInput,
                        "--actions: " + ActionName(action) +
                            " cannot go with --frames, --strip or --animation, whose pictures "
                            "follow the song from its start in the window's first size");
    }

    std::vector<std::string> songs;
    Playlist playlist;
    if (!options.audioPaths.empty()) {
        auto expanded = ExpandSongs(options.audioPaths);
        if (!expanded) return Fail(ExitBadInput, expanded.error());
        songs = std::move(*expanded);
        // A song that cannot be played is left out with its line; one alone ends the run.
        while (!songs.empty()) {
            // With three songs of which the first fails, its line is printed, it is erased and the
            // second is tried. If the last one left fails as well, the run ends with that song's
            // error.
            auto first = OpenSong(songs.front(), pictures);
            if (first) {
                playlist.first = std::move(*first);
                break;
            }
            if (songs.size() == 1) return Fail(ExitBadInput, first.error());
            std::fprintf(stderr, "hostsim: %s\n", first.error().c_str());
            songs.erase(songs.begin());
        }
        // Counted after the erasures, so that index 0 is the song already opened and every index
        // below `count` fits `songs`.
        playlist.count = songs.size();
        // Holds `songs` by reference, so the vector must stay alive and unchanged while the
        // playlist is in use. Later songs are opened without forcing an exact length, because the
        // pictures are of the first song only.
        playlist.open = [&songs](size_t index) { return OpenSong(songs[index], false); };
    } else {
        Audio signal = MakeTestSignal(options.signalSeconds);
        // Printed before the signal is moved into its stream below, after which its length and
        // rate can no longer be read from `signal`.
        std::printf(
            "audio: the test signal, %.2f s at %u Hz (channel 0 swells, channel 1 swells and fades "
            "twice)\n",
            signal.Seconds(), static_cast<unsigned>(signal.sampleRate));
        playlist.first.source = "hostsim test signal";
        playlist.first.name = "test signal";
        playlist.first.frames = std::make_unique<SongFrames>(
            MakeMemoryStream(std::move(signal), "the test signal"), WarnAbout("the test signal"));
        playlist.count = 1;
    }
    // The pictures are of the first song, whose length is known by now.
    if (const auto within = CheckRequestedFrames(
            options.saveFrames, playlist.first.frames->FrameCount(),
            options.audioPaths.empty() ? "the test signal" : playlist.first.name);
        !within)
        return Fail(ExitBadInput, within.error());
    // The folder is made only once the requested frames have passed their check, so a refused
    // request does not leave a new folder behind.
    if (!options.framesDirectory.empty())
        if (const auto made = win32::MakeFolder(options.framesDirectory); !made)
            return Fail(ExitBadInput, made.error());

    // The file the user named, from the current folder, not wherever the loader would look.
    options.pluginPath =
        options.pluginPath.empty() ? DefaultPluginPath() : win32::FullPath(options.pluginPath);
    // Declared before `plugin`, so it is destroyed after it. It stays empty unless watching was
    // asked for, and is then handed on as a null pointer.
    std::optional<PluginWatch> watch;
    LoadedPlugin plugin;
    if (options.watch) {
        watch.emplace(options.pluginPath);
        auto loaded = watch->LoadFirstBuild(options.trace, options.timeoutSeconds);
        if (!loaded) return Fail(ExitBadInput, loaded.error());
        plugin = std::move(*loaded);
    } else {
        plugin.host = std::make_unique<PlayerHost>();
        // Trace and time limit are set before Load, so that they are in force from the first
        // contact with the plug-in.
        plugin.host->SetTrace(options.trace);
        plugin.host->SetTimeout(options.timeoutSeconds);
        if (const auto loaded = plugin.host->Load(options.pluginPath); !loaded)
            return Fail(ExitBadInput, loaded.error());
    }
    // Refers to the host that `plugin` owns at this moment, as does `received` below. When
    // watching, playing can put a new build in its place, so code after PlayToPlugin must go
    // through `plugin.host` again.
    PlayerHost& host = *plugin.host;
    std::printf("plug-in: %s%s\n", options.pluginPath.c_str(),
                options.watch ? " (watched: each new build is loaded in its place)" : "");
    std::fflush(stdout);

    const ResultCode initAnswer = host.SendEntryInit();
    const plugin_host::HostCall& received = host.Received();
    // Printed before the fault is looked at, so a plug-in that registers and then faults still
    // shows what it registered.
    if (received.hadRecord)
        for (const std::string& line : plugin_host::DescribeRegistration(received.message))
            std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // A fault goes before the rules: it has its own line and status, and the answer is not judged
    // after one.
    if (host.Fault() != PluginFault::None) return Fail(FaultStatus(host.Fault()), host.FaultLine());
    const std::vector<plugin_host::BrokenRule> broken =
        plugin_host::BrokenRules(host.Seen(initAnswer), plugin_host::Judge::Player);
    // Every broken rule is printed, but the first alone sets the status. If the first is one for
    // which a player refuses the answer, the status is 1, whatever the later ones are; otherwise
    // it is 2.
    for (const plugin_host::BrokenRule& rule : broken)
        std::fprintf(stderr, "hostsim: %s\n", rule.line.c_str());
    if (!broken.empty())
        return broken.front().rule->player == plugin_host::ForPlayer::RefusesAnswer ? ExitRefused
                                                                                    : ExitBadInput;

    HostWindow window;
    // A width or height of 0 means that none was given. Each falls back separately, so a width on
    // its own goes with the default height.
    if (const auto created =
            window.Create("hostsim: " + plugin_host::DisplayName(received.message.registration),
                          !pictures, options.windowWidth ? options.windowWidth : HostClientWidth,
                          options.windowHeight ? options.windowHeight : HostClientHeight);
        !created)
        return Fail(ExitBadInput, created.error());
    const HostRect target = window.TargetRect();
    std::printf(
        "window: client area %d x %d, drawing rectangle top %d left %d bottom %d right %d\n",
        window.ClientWidth(), window.ClientHeight(), target.top, target.left, target.bottom,
        target.right);
    std::fflush(stdout);

    // Muting wins over a named output. Any name other than the two tested here, the empty one
    // included, leaves the choice open as Any.
    const OutputChoice output = options.mute                       ? OutputChoice::Mute
                                : options.audioOutput == "wasapi"  ? OutputChoice::Wasapi
                                : options.audioOutput == "waveout" ? OutputChoice::WaveOut
                                                                   : OutputChoice::Any;
    const WarningSink warn = [](const std::string& line) {
        std::fprintf(stderr, "hostsim: %s\n", line.c_str());
        std::fflush(stderr);
    };
    SoundClock clock(output, options.trace, warn);
    // The actions are moved into the setup, so `actions` must not be read after this.
    const PlayerSetup setup{options, std::move(actions),        window,
                            clock,   watch ? &*watch : nullptr, warn};
    const auto played = PlayToPlugin(setup, plugin, playlist);
    if (!played)
        for (const std::string& line : played.error().lines)
            std::fprintf(stderr, "hostsim: %s\n", line.c_str());
    // The entry's "clr " is sent even when playing failed, so that the plug-in is still told to
    // clean up; the playing error is returned only afterwards. The host is reached through
    // `plugin`, as it may be a newer build than the one first loaded.
    const ResultCode clearAnswer = plugin.host->SendEntryClear();
    if (!played) return played.error().status;
    // Order of precedence for the exit status: a failure while playing, then a fault, then a
    // refused "clr ", then 0. A plug-in that faults in "clr " is therefore reported as faulting,
    // not as refusing.
    if (plugin.host->Fault() != PluginFault::None)
        return Fail(FaultStatus(plugin.host->Fault()), plugin.host->FaultLine());
    if (clearAnswer != ResultOk)
        return Fail(ExitRefused, "the plug-in answered the entry \"clr \" with " +
                                     plugin_host::AnswerText(clearAnswer));
    return 0;
}

}  // namespace hostsim

int main() {
    // Done before anything is printed, because the program's messages and file names are UTF-8 and
    // the console would otherwise read them in its own code page.
    SetConsoleOutputCP(CP_UTF8);
    // The arguments come from win32::Utf8Arguments rather than from parameters of main, which on
    // Windows would arrive in the active code page and could lose characters from file names.
    return hostsim::Main(win32::Utf8Arguments());
}
