/*
 * Plays one song to a plug-in by sending it a render record frame after frame, and gathers
 * pictures, an animation and a timing log on the way if they are asked for. PlayToPlugin runs the
 * whole course, while the helpers above it fill the descriptions, make the label, wait on the
 * clock and write the pictures. With a sound clock each frame waits for its place in the song, and
 * late ones may be dropped; in fast mode there is no clock and no frame is dropped. Closing the
 * window only ends the loop early: the closing messages and the saving follow either way.
 */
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
#include "sound_clock.h"
#include "timing_log.h"

namespace hostsim {

namespace {

// The host's descriptions are its own business; ours carry readable text at their start.
void DescribeTrack(const std::string& source, const Audio& audio, TrackRecord& track,
                   StreamRecord& stream) {
    // Both records are cleared first, so that the bytes after the text are zero and nothing of an
    // earlier song is left. The text is cut to fit its record, with its ending zero, if the
    // source's name is too long.
    std::memset(&track, 0, sizeof track);
    std::memset(&stream, 0, sizeof stream);
    std::snprintf(reinterpret_cast<char*>(track.bytes), sizeof track.bytes, "%s", source.c_str());
    std::snprintf(reinterpret_cast<char*>(stream.bytes), sizeof stream.bytes, "PCM, %u Hz, %.2f s",
                  static_cast<unsigned>(audio.sampleRate), audio.Seconds());
}

// `frame` counts from 1 but due times count from 0, hence the subtraction. At 44100 Hz, frame 87
// is due after 86 x 512 samples, which is 0.998 s and reads "1.00 s".
std::string FrameLabel(size_t frame, size_t frameCount, const Audio& audio) {
    char text[96];
    std::snprintf(text, sizeof text, "frame %u of %u   %.2f s", static_cast<unsigned>(frame),
                  static_cast<unsigned>(frameCount), FrameDueSeconds(audio, frame - 1));
    return text;
}

struct SavedFrame {
    size_t frame;
    RgbImage picture;
};

int SavePictures(const HostOptions& options, const std::vector<SavedFrame>& saved) {
    // A picture that cannot be written sets the status to 2 and the others are still tried; no
    // later success sets it back to 0.
    int status = 0;
    if (!options.framesDirectory.empty()) {
        for (const SavedFrame& one : saved) {
            char name[32];
            // Four digits with leading zeros keep the files in order when sorted by name: frame 7
            // becomes frame_0007.bmp. Larger numbers simply grow longer and still fit the buffer.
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

// Pumps the window's messages until the clock has reached `seconds` of the song, or the window
// has closed (false).
bool WaitForPosition(HostWindow& window, SoundClock& clock, double seconds) {
    for (;;) {
        // Messages are handled before the clock is read, so a closed window is noticed even when
        // the position has already been reached.
        if (!window.Pump()) return false;
        const double left = seconds - clock.Position();
        // With 10 ms left the wait is 4 ms, and with 0.3 ms left it is 1 ms. Without the lower
        // limit the cast would make it 0, and the loop would spin without resting.
        if (left <= 0) return true;
        // Short waits: the clock is asked again within a few milliseconds whatever comes.
        const DWORD milliseconds = static_cast<DWORD>(std::clamp(left * 1000.0, 1.0, 4.0));
        // With no handles to wait for, this returns when a message arrives or the time is up, so
        // the window stays responsive during the wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    }
}

// Pumps the window's messages until the whole song has been heard, the window has closed, or
// the output has stood still for longer than the rest of the song could take.
void WaitForEnd(HostWindow& window, SoundClock& clock) {
    const LONGLONG frequency = PerformanceFrequency();
    // Three seconds from now, in counter ticks. An output that stops advancing can therefore hold
    // up the end of the run only that long.
    const LONGLONG giveUp = PerformanceNow() + 3 * frequency;
    while (!clock.Finished() && window.Pump() && PerformanceNow() < giveUp)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 4, QS_ALLINPUT);
}

}  // namespace

int PlayToPlugin(const HostOptions& options, PluginHost& host, HostWindow& window,
                 const Audio& audio, const SourcePcm& pcm, const std::string& source) {
    AnimationRecorder animation;
    const bool recording = !options.animationPath.empty();
    // The animation file is opened before the instance is created, so a bad path ends the run
    // before the plug-in has been asked for anything.
    if (recording) {
        if (const auto opened = animation.Open(options.animationPath, options.animationFps, audio,
                                               HostClientWidth, HostClientHeight);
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
    // Holds back repaint requests outside the time between "show" and "hide". Handling messages
    // can ask for a repaint at any moment, and a "vupd" must not reach a plug-in that has no
    // window yet or has given it up.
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

    // Static, because the plug-in is given pointers to these records and they stay valid after
    // this function returns. The next call fills the same two records again.
    static TrackRecord track;
    static StreamRecord stream;
    DescribeTrack(source, audio, track, stream);
    PlaybackInfo playback{&track, &stream};
    host.SendToHandler(CodeVply, &playback, "(PlaybackInfo)");

    const size_t frameCount = FrameCount(audio);
    // Without a folder or a strip to save to, no frames are chosen, whatever `saveFrames` says.
    const std::vector<size_t> chosen = options.framesDirectory.empty() && options.stripPath.empty()
                                           ? std::vector<size_t>{}
                                           : ChosenFrames(options.saveFrames, frameCount);
    std::vector<SavedFrame> saved;
    size_t nextChosen = 0;
    // The progress line rewrites itself in place with a carriage return, which would get mixed up
    // with trace lines.
    const bool showProgress = !options.quiet && !options.trace;
    TimingLog timing;
    if (!options.timingPath.empty()) {
        if (const auto opened = timing.Open(options.timingPath, pcm.format.sampleRate); !opened) {
            std::fprintf(stderr, "hostsim: %s\n", opened.error().c_str());
            return 2;
        }
    }
    // In real time the song plays aloud (or, muted, silently) and its clock paces the frames.
    std::unique_ptr<SoundClock> clock;
    if (!options.fast) {
        clock = std::make_unique<SoundClock>(pcm, options.mute);
        if (!clock->FallbackNote().empty()) {
            std::fprintf(stderr,
                         "hostsim: no audio output: playing silently, paced by the clock\n");
            if (options.trace)
                std::fprintf(stderr, "hostsim: (%s)\n", clock->FallbackNote().c_str());
        }
    }
    const LONGLONG frequency = PerformanceFrequency();
    const LONGLONG start = PerformanceNow();
    RenderData record;
    size_t sent = 0;
    size_t skipped = 0;
    // Also true for an animation. It turns off skipping in the loop below, so a picture that was
    // asked for is not lost because the plug-in draws slowly.
    const bool savingPictures = !chosen.empty() || recording;
    for (size_t frame = 1; frame <= frameCount; ++frame) {
        if (clock && !WaitForPosition(window, *clock, FrameDueSeconds(audio, frame - 1)))
            break;  // closed by the user
        // A frame whose samples have all been heard already is behind the sound: a player skips
        // it and paints the one being heard. Not when pictures are saved, which name frames.
        if (clock && !savingPictures && frame < frameCount &&
            clock->Position() >= FrameDueSeconds(audio, frame)) {
            // At 44100 Hz, frame 10 covers 0.104 s to 0.116 s, so it is skipped if the clock
            // already stands at 0.12 s. The last frame is exempt, so the song's final picture is
            // still sent. Skipped frames are counted so that a full run can be told from one cut
            // short.
            ++skipped;
            continue;
        }
        // In fast mode this is where the loop learns that the window was closed, since there is no
        // waiting on a clock.
        if (!window.Pump()) break;  // closed by the user
        FillRenderData(audio, frame - 1, record);
        // The stamp comes from the frame's place in the audio, not from the time of sending, so
        // late or fast sending does not alter it.
        RenderInfo render{&record, FrameStampMilliseconds(audio, frame - 1)};
        char detail[48];
        std::snprintf(detail, sizeof detail, "(frame %u, stamp %u)", static_cast<unsigned>(frame),
                      static_cast<unsigned>(render.renderStamp));
        // Noted before the message is sent, so the plug-in's own drawing time is not part of it.
        // Without a clock the played count is given as 0.
        if (timing.IsOpen())
            timing.Frame(frame, PerformanceNow(), clock ? clock->PlayedFrames() : 0);
        host.SendToHandler(CodeVrnd, &render, detail);
        ++sent;
        window.SetLabel(FrameLabel(frame, frameCount, audio));
        // One index is enough because `chosen` is walked in step with the loop. It relies on
        // ascending numbers without repeats: after {1, 50, 50} the second 50 would never match and
        // would block all that follow.
        if (nextChosen < chosen.size() && chosen[nextChosen] == frame) {
            // Painting still waiting in the queue is done before the client area is captured, so
            // that the picture shows the window up to date.
            window.Pump();
            saved.push_back({frame, CaptureClientArea(window.Handle())});
            ++nextChosen;
        }
        // The recorder counts render frames from 0, unlike `chosen`, which counts from 1.
        if (recording && animation.Wants(frame - 1)) {
            window.Pump();
            animation.Add(frame - 1, CaptureClientArea(window.Handle()));
        }
        host.SendToHandler(CodeNull, nullptr);
        if (showProgress && (frame % 8 == 0 || frame == frameCount)) {
            // The end of the last frame can lie past the end of the audio, so the time shown is
            // capped at the song's length.
            std::fprintf(stderr, "\rhostsim: frame %u of %u, %.2f s of %.2f s",
                         static_cast<unsigned>(frame), static_cast<unsigned>(frameCount),
                         std::min(FrameDueSeconds(audio, frame), audio.Seconds()), audio.Seconds());
        }
    }
    // Sent and skipped frames add up to the total only when the loop ran to its end. If the user
    // closes the window at frame 40 of 100 the sum falls short, and the sound stops at once
    // instead of playing out.
    if (clock) {
        // The song's last samples, after the last frame's, are heard before it stops.
        if (sent + skipped == frameCount) WaitForEnd(window, *clock);
        clock->Stop();
        if (!clock->LostNote().empty())
            std::fprintf(stderr, "hostsim: %s\n", clock->LostNote().c_str());
    }
    // Taken before the closing messages, so it covers the frames and the wait for the last samples
    // but not the plug-in's shutting down.
    const double elapsed =
        static_cast<double>(PerformanceNow() - start) / static_cast<double>(frequency);
    if (showProgress) std::fprintf(stderr, "\n");

    host.SendToHandler(CodeVpau, nullptr);
    window.Pump();
    host.SendToHandler(CodeVunp, nullptr);
    host.SendToHandler(CodeVstp, nullptr);
    window.Pump();
    // Cleared before "hide" is sent, so a repaint that arrives from here on is not passed to the
    // plug-in.
    shown = false;
    host.SendToHandler(CodeHide, nullptr);
    host.SendToHandler(CodeClr, nullptr);
    // The callback refers to local variables of this function, which end with it, so it is taken
    // off the window here.
    window.onRepaint = nullptr;

    std::printf("played %u of %u frames (%.2f s of audio) in %.2f s%s", static_cast<unsigned>(sent),
                static_cast<unsigned>(frameCount), audio.Seconds(), elapsed,
                options.fast ? ", as fast as they went" : "");
    if (skipped > 0)
        std::printf(", %u skipped as they fell behind the sound", static_cast<unsigned>(skipped));
    std::printf("\n");
    // The pictures were kept in memory until now, so that writing files does not hold up frames
    // while the song plays.
    int saveStatus = SavePictures(options, saved);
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
    // Refused messages outweigh trouble with saving: the status is 1 even if a picture could not
    // be written, though the line about that picture has been printed.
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
