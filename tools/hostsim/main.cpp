// hostsim: the host's side of the visual plug-in protocol, for trying a plug-in without the
// player. See HostsimUsage() for what it does and its exit statuses.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_file.h"
#include "command_line.h"
#include "host_window.h"
#include "playback.h"
#include "plugin_host.h"
#include "program_folder.h"
#include "registration_report.h"
#include "test_signal.h"
#include "validation_child.h"
#include "validator.h"

namespace hostsim {

namespace {

constexpr int ExitBadInput = 2;
constexpr int ExitRefused = 1;

std::string DefaultPluginPath() { return win32::PathBeside("tintvis.dll"); }

bool MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int Fail(int status, const std::string& line) {
    std::fprintf(stderr, "hostsim: %s\n", line.c_str());
    return status;
}

}  // namespace

int Main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The validator runs its checks in children of this program, started with a hidden argument.
    if (!arguments.empty() && arguments[0] == ValidateChildArgument) {
        const auto child = ParseChildArguments({arguments.begin() + 1, arguments.end()});
        if (!child) return Fail(static_cast<int>(ChildBadArguments), child.error());
        return RunValidationChild(*child);
    }
    const auto parsed = ParseCommandLine(arguments);
    if (!parsed) return Fail(ExitBadInput, parsed.error() + " (hostsim --help shows the options)");
    HostOptions options = *parsed;
    if (options.help) {
        std::fputs(HostsimUsage().c_str(), stdout);
        return 0;
    }
    if (options.validate) {
        if (options.pluginPath.empty()) options.pluginPath = DefaultPluginPath();
        return Validate({options.pluginPath, options.strictness, options.seed, options.reportPath});
    }

    Audio audio;
    SourcePcm pcm;  // the song at its own resolution, for the audio output
    std::string source;
    if (!options.audioPath.empty()) {
        auto file = ReadAudioFile(options.audioPath);
        if (!file) return Fail(ExitBadInput, options.audioPath + ": " + file.error());
        audio = std::move(file->audio);
        pcm = std::move(file->pcm);
        source = options.audioPath;
        std::printf("audio: %s, %s, %.2f s\n", source.c_str(), file->description.c_str(),
                    audio.Seconds());
    } else {
        audio = MakeTestSignal(options.signalSeconds);
        source = "hostsim test signal";
        std::printf(
            "audio: the test signal, %.2f s at %u Hz (channel 0 swells, channel 1 swells and fades "
            "twice)\n",
            audio.Seconds(), static_cast<unsigned>(audio.sampleRate));
    }
    if (pcm.frames.empty()) pcm = PcmOfAudio(audio);
    if (!options.framesDirectory.empty() && !MakeFolder(options.framesDirectory))
        return Fail(ExitBadInput, "cannot make the folder " + options.framesDirectory);

    if (options.pluginPath.empty()) options.pluginPath = DefaultPluginPath();
    PluginHost host;
    host.SetTrace(options.trace);
    if (const auto loaded = host.Load(options.pluginPath); !loaded)
        return Fail(ExitBadInput, loaded.error());
    std::printf("plug-in: %s\n", options.pluginPath.c_str());
    std::fflush(stdout);

    const ResultCode initAnswer = host.SendEntryInit();
    const ReceivedRegistration& received = host.Received();
    if (received.calls > 0 && received.hadRecord)
        for (const std::string& line : DescribeRegistration(received.message))
            std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    const std::vector<std::string> complaints = LayoutComplaints(received);
    for (const std::string& complaint : complaints)
        std::fprintf(stderr, "hostsim: %s\n", complaint.c_str());
    if (!complaints.empty()) return ExitBadInput;
    if (!host.HandlerLiesInLibrary())
        return Fail(ExitBadInput,
                    "the registered handler address does not lie in the plug-in's code");
    if (initAnswer != ResultOk)
        return Fail(ExitRefused,
                    "the plug-in answered the entry \"init\" with " + AnswerText(initAnswer));

    HostWindow window;
    if (const auto created =
            window.Create("hostsim: " + DisplayName(received.message.registration));
        !created)
        return Fail(ExitBadInput, created.error());
    const HostRect target = window.TargetRect();
    std::printf(
        "window: client area %d x %d, drawing rectangle top %d left %d bottom %d right %d\n",
        HostClientWidth, HostClientHeight, target.top, target.left, target.bottom, target.right);
    std::fflush(stdout);

    const int status = PlayToPlugin(options, host, window, audio, pcm, source);
    const ResultCode clearAnswer = host.SendEntryClear();
    if (clearAnswer != ResultOk && status == 0)
        return Fail(ExitRefused,
                    "the plug-in answered the entry \"clr \" with " + AnswerText(clearAnswer));
    return status;
}

}  // namespace hostsim

int main(int argc, char** argv) { return hostsim::Main(argc, argv); }
