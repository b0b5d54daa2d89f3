#include "playback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation_recorder.h"
#include "bmp_file.h"
#include "frame_capture.h"
#include "png_file.h"
#include "render_frames.h"

namespace hostsim {

namespace {

// The host's descriptions are its own business; ours carry readable text at their start.
void DescribeTrack(const std::string& source, uint32_t sampleRate, const StreamLength& length,
                   TrackRecord& track, StreamRecord& stream) {
    std::memset(&track, 0, sizeof track);
    std::memset(&stream, 0, sizeof stream);
    std::snprintf(reinterpret_cast<char*>(track.bytes), sizeof track.bytes, "%s", source.c_str());
    if (length.kind == StreamLength::Kind::Unknown)
        std::snprintf(reinterpret_cast<char*>(stream.bytes), sizeof stream.bytes, "PCM, %u Hz",
                      static_cast<unsigned>(sampleRate));
    else
        std::snprintf(reinterpret_cast<char*>(stream.bytes), sizeof stream.bytes,
                      "PCM, %u Hz, %.2f s", static_cast<unsigned>(sampleRate),
                      static_cast<double>(length.frames) / sampleRate);
}

// The frames of the song where it says how many there are, else 0.
size_t KnownFrameCount(const StreamLength& length) {
    if (length.kind == StreamLength::Kind::Unknown) return 0;
    return static_cast<size_t>((length.frames + RenderSamples - 1) / RenderSamples);
}

std::string FrameLabel(size_t frame, size_t frameCount, const Audio& clock) {
    char text[96];
    if (frameCount)
        std::snprintf(text, sizeof text, "frame %u of %u   %.2f s", static_cast<unsigned>(frame),
                      static_cast<unsigned>(frameCount), FrameDueSeconds(clock, frame - 1));
    else
        std::snprintf(text, sizeof text, "frame %u   %.2f s", static_cast<unsigned>(frame),
                      FrameDueSeconds(clock, frame - 1));
    return text;
}

struct SavedFrame {
    size_t frame;
    RgbImage picture;
};

int SavePictures(const HostOptions& options, const std::vector<SavedFrame>& saved) {
    int status = 0;
    if (!options.framesDirectory.empty()) {
        for (const SavedFrame& one : saved) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04u.bmp", static_cast<unsigned>(one.frame));
            const std::string path = options.framesDirectory + "\\" + name;
            if (!SaveBmp(path, one.picture)) {
                std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
                status = 2;
            }
        }
        std::printf("saved %u frames in %s\n", static_cast<unsigned>(saved.size()),
                    options.framesDirectory.c_str());
    }
    if (!options.stripPath.empty()) {
        std::vector<RgbImage> pictures;
        for (const SavedFrame& one : saved) pictures.push_back(one.picture);
        if (!SavePng(options.stripPath, JoinSideBySide(pictures, 6, 0x181818))) {
            std::fprintf(stderr, "hostsim: cannot write %s\n", options.stripPath.c_str());
            status = 2;
        } else {
            std::printf("saved a strip of %u frames as %s\n", static_cast<unsigned>(saved.size()),
                        options.stripPath.c_str());
        }
    }
    return status;
}

}  // namespace

int PlayToPlugin(const HostOptions& options, PluginHost& host, HostWindow& window,
                 AudioStream& song, const std::string& source) {
    const uint32_t sampleRate = song.Format().sampleRate;
    const StreamLength length = song.Length();
    // Only the rate of the song's clock: the frames come a block at a time.
    Audio clock;
    clock.sampleRate = sampleRate;
    AnimationRecorder animation;
    const bool recording = !options.animationPath.empty();
    if (recording) {
        if (const auto opened =
                animation.Open(options.animationPath, options.animationFps, length.frames,
                               sampleRate, HostClientWidth, HostClientHeight);
            !opened) {
            std::fprintf(stderr, "hostsim: %s\n", opened.error().c_str());
            return 2;
        }
    }
    const ResultCode created = host.CreateInstance();
    if (created != ResultOk) {
        std::fprintf(stderr,
                     "hostsim: the plug-in refused to create an instance: its handler answered "
                     "\"init\" with %s\n",
                     AnswerText(created).c_str());
        return 1;
    }
    bool shown = false;
    window.onRepaint = [&] {
        if (shown && host.HasInstance()) host.SendToHandler(CodeVupd, nullptr, "(window repaint)");
    };

    WindowInfo target{};
    target.window = window.Handle();
    target.rect = window.TargetRect();
    host.SendToHandler(CodeShow, &target, "(WindowInfo)");
    shown = true;
    window.Pump();

    static TrackRecord track;
    static StreamRecord stream;
    DescribeTrack(source, sampleRate, length, track, stream);
    PlaybackInfo playback{&track, &stream};
    host.SendToHandler(CodeVply, &playback, "(PlaybackInfo)");

    const size_t frameCount = KnownFrameCount(length);
    const std::vector<size_t> chosen = options.framesDirectory.empty() && options.stripPath.empty()
                                           ? std::vector<size_t>{}
                                           : ChosenFrames(options.saveFrames, frameCount);
    std::vector<SavedFrame> saved;
    size_t nextChosen = 0;
    const bool showProgress = !options.quiet && !options.trace;
    const double knownSeconds = static_cast<double>(length.frames) / sampleRate;
    const LONGLONG frequency = PerformanceFrequency();
    const LONGLONG start = PerformanceNow();
    RenderData record;
    AudioBlock block;
    size_t sent = 0;
    uint64_t framesRead = 0;
    bool ended = false;
    int readStatus = 0;
    for (size_t frame = 1;; ++frame) {
        const auto read = song.Read(RenderSamples, block);
        if (const std::string warning = song.TakeWarning(); !warning.empty())
            std::fprintf(stderr, "hostsim: %s: %s\n", source.c_str(), warning.c_str());
        if (!read) {
            std::fprintf(stderr, "hostsim: %s: %s\n", source.c_str(), read.error().c_str());
            readStatus = 2;
            break;
        }
        if (*read == 0) {
            ended = true;
            break;
        }
        framesRead += *read;
        if (!options.fast)
            window.PumpUntil(start + static_cast<LONGLONG>(FrameDueSeconds(clock, frame - 1) *
                                                           static_cast<double>(frequency)));
        if (!window.Pump()) break;  // closed by the user
        FillRenderData(block.render, 0, record);
        RenderInfo render{&record, FrameStampMilliseconds(clock, frame - 1)};
        char detail[48];
        std::snprintf(detail, sizeof detail, "(frame %u, stamp %u)", static_cast<unsigned>(frame),
                      static_cast<unsigned>(render.renderStamp));
        host.SendToHandler(CodeVrnd, &render, detail);
        ++sent;
        window.SetLabel(FrameLabel(frame, frameCount, clock));
        if (nextChosen < chosen.size() && chosen[nextChosen] == frame) {
            window.Pump();
            saved.push_back({frame, CaptureClientArea(window.Handle())});
            ++nextChosen;
        }
        if (recording && animation.Wants(frame - 1)) {
            window.Pump();
            animation.Add(frame - 1, CaptureClientArea(window.Handle()));
        }
        host.SendToHandler(CodeNull, nullptr);
        if (showProgress && (frame % 8 == 0 || frame == frameCount)) {
            const double at = FrameDueSeconds(clock, frame);
            if (frameCount)
                std::fprintf(stderr, "\rhostsim: frame %u of %u, %.2f s of %.2f s",
                             static_cast<unsigned>(frame), static_cast<unsigned>(frameCount),
                             std::min(at, knownSeconds), knownSeconds);
            else
                std::fprintf(stderr, "\rhostsim: frame %u, %.2f s", static_cast<unsigned>(frame),
                             at);
        }
    }
    const double elapsed =
        static_cast<double>(PerformanceNow() - start) / static_cast<double>(frequency);
    if (showProgress) std::fprintf(stderr, "\n");

    host.SendToHandler(CodeVpau, nullptr);
    window.Pump();
    host.SendToHandler(CodeVunp, nullptr);
    host.SendToHandler(CodeVstp, nullptr);
    window.Pump();
    shown = false;
    host.SendToHandler(CodeHide, nullptr);
    host.SendToHandler(CodeClr, nullptr);
    window.onRepaint = nullptr;

    // Played to its end, the song's length is what was read; stopped early, what it said it was.
    const size_t totalFrames = ended ? sent : frameCount;
    const double totalSeconds =
        ended || !frameCount ? static_cast<double>(framesRead) / sampleRate : knownSeconds;
    if (totalFrames)
        std::printf("played %u of %u frames (%.2f s of audio) in %.2f s%s\n",
                    static_cast<unsigned>(sent), static_cast<unsigned>(totalFrames), totalSeconds,
                    elapsed, options.fast ? ", as fast as they went" : "");
    else
        std::printf("played %u frames (%.2f s of audio) in %.2f s%s\n", static_cast<unsigned>(sent),
                    totalSeconds, elapsed, options.fast ? ", as fast as they went" : "");
    int saveStatus = std::max(readStatus, SavePictures(options, saved));
    if (recording) {
        if (const auto finished = animation.Finish(); !finished) {
            std::fprintf(stderr, "hostsim: %s\n", finished.error().c_str());
            saveStatus = 2;
        } else {
            std::printf("saved an animation of %u frames at %u a second as %s\n",
                        static_cast<unsigned>(animation.FramesWritten()), options.animationFps,
                        options.animationPath.c_str());
        }
    }
    if (host.RefusedAnswers() > 0) {
        std::fprintf(stderr,
                     "hostsim: the plug-in answered %d messages with something other than ok (see "
                     "--trace)\n",
                     host.RefusedAnswers());
        return 1;
    }
    return saveStatus;
}

}  // namespace hostsim
