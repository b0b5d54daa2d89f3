#include "playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "animation_recorder.h"
#include "imagefiles/bmp_file.h"
#include "frame_capture.h"
#include "imagefiles/png_file.h"
#include "tools/hostsim/songs/frame_timing.h"
#include "timing_log.h"
#include "window_title.h"

namespace hostsim {

namespace {

constexpr double WatchPollSeconds = 0.1;

// The host's descriptions are its own business; ours carry readable text at their start.
void DescribeTrack(const std::string& source, const SongFrames& song, TrackRecord& track,
                   StreamRecord& stream) {
    std::memset(&track, 0, sizeof track);
    std::memset(&stream, 0, sizeof stream);
    std::snprintf(reinterpret_cast<char*>(track.bytes), sizeof track.bytes, "%s", source.c_str());
    if (song.LengthKnown())
        std::snprintf(reinterpret_cast<char*>(stream.bytes), sizeof stream.bytes,
                      "PCM, %u Hz, %.2f s", static_cast<unsigned>(song.SampleRate()),
                      song.Seconds());
    else
        std::snprintf(reinterpret_cast<char*>(stream.bytes), sizeof stream.bytes, "PCM, %u Hz",
                      static_cast<unsigned>(song.SampleRate()));
}

std::string FrameLabel(size_t frame, const SongFrames& song) {
    char text[96];
    if (song.LengthKnown())
        std::snprintf(text, sizeof text, "frame %u of %u   %.2f s", static_cast<unsigned>(frame),
                      static_cast<unsigned>(song.FrameCount()),
                      FrameDueSeconds(song.SampleRate(), frame - 1));
    else
        std::snprintf(text, sizeof text, "frame %u   %.2f s", static_cast<unsigned>(frame),
                      FrameDueSeconds(song.SampleRate(), frame - 1));
    return text;
}

struct SavedFrame {
    size_t frame;
    RgbImage picture;
};

// Saves the chosen frames as --frames and --strip ask; a file that cannot be written leaves its
// line among the failure's and the others are still written.
result::Result<void, std::vector<std::string>> SavePictures(const PlayerOptions& options,
                                                            const std::vector<SavedFrame>& saved) {
    std::vector<std::string> failures;
    if (!options.framesDirectory.empty()) {
        for (const SavedFrame& one : saved) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04u.bmp", static_cast<unsigned>(one.frame));
            const std::string path = options.framesDirectory + "\\" + name;
            if (!SaveBmp(path, one.picture)) failures.push_back("cannot write " + path);
        }
        std::printf("saved %u frames in %s\n", static_cast<unsigned>(saved.size()),
                    options.framesDirectory.c_str());
    }
    if (!options.stripPath.empty()) {
        std::vector<RgbImage> pictures;
        for (const SavedFrame& one : saved) pictures.push_back(one.picture);
        if (!SavePng(options.stripPath, JoinSideBySide(pictures, 6, 0x181818))) {
            failures.push_back("cannot write " + options.stripPath);
        } else {
            std::printf("saved a strip of %u frames as %s\n", static_cast<unsigned>(saved.size()),
                        options.stripPath.c_str());
        }
    }
    if (!failures.empty()) return result::Failure(std::move(failures));
    return {};
}

double Seconds(LONGLONG ticks) {
    return static_cast<double>(ticks) / static_cast<double>(PerformanceFrequency());
}

// One playback: the player's state between the messages, and what turns the user's doing into
// them.
class Player {
public:
    Player(const PlayerSetup& setup, LoadedPlugin& plugin)
        : options_(setup.options),
          actions_(setup.actions),
          window_(setup.window),
          clock_(setup.clock),
          watch_(setup.watch),
          plugin_(plugin) {}

    result::Result<void, PlayFailure> Play(Playlist& playlist);

private:
    PlayerHost& Host() { return *plugin_.host; }
    ResultCode Send(FourCharCode code, void* record = nullptr, const char* detail = "") {
        return Host().SendToHandler(code, record, detail);
    }

    // The instance's messages from its "init" to the first frame, and back.
    result::Result<void> StartInstance(bool announce);
    void SendShow(FourCharCode code);
    void EndInstance();
    void Announce(FourCharCode code);

    SongFrames& Frames() { return *song_.frames; }
    void PlaySong(size_t index);
    // Reads the song ahead of the frames by what the clock wants; false when it cannot go on.
    bool ReadAhead();
    void SendFrame();
    bool ShowsProgress() const { return !options_.quiet && !options_.trace; }
    bool SavesPictures() const { return songIndex_ == 0 && (!chosen_.empty() || recording_); }
    void EndProgressLine();
    double SongPosition();
    // Frames of the song heard by now: for the timing log.
    uint64_t Heard();
    // The player's clock of --actions: audio played since the first song began, and time paused.
    double SessionSeconds();
    void Pause();
    void Resume();

    // Everything that is not a frame: the window's events, the actions due, a new build.
    void HandleOutside();
    void HandleEvents();
    void HandleEvent(const WindowEvent& event);
    // Pumps the window where the playback may go on from within (see StepWhileHeld).
    void PumpHoldable(DWORD milliseconds);
    // While the system holds the thread in its own loop (a drag of the window or its frame),
    // the frames due go out and the events are handled, from the window's timer.
    void StepWhileHeld();
    void Perform(const PlayerAction& action);
    void Reload();
    // Waits, pumping the window, at most `seconds` and no later than the next action or watch.
    void Wait(double seconds);
    void ShowTitle();

    const PlayerOptions& options_;
    const std::vector<PlayerAction>& actions_;
    HostWindow& window_;
    PlaybackClock& clock_;
    PluginWatch* watch_;
    LoadedPlugin& plugin_;

    // The song playing.
    Song song_;
    size_t songIndex_ = 0;
    size_t frame_ = 0;  // the next frame to send, from 0
    bool progressShown_ = false;
    bool holdable_ = false;  // in a pump from which StepWhileHeld may run
    TrackRecord track_{};
    StreamRecord stream_{};
    PlaybackInfo playback_{&track_, &stream_};

    bool live_ = false;   // the plug-in has an instance
    bool shown_ = false;  // it has the window: "show" sent, no "hide" since
    bool paused_ = false;
    bool skipping_ = false;
    bool closing_ = false;
    double songsBefore_ = 0;  // seconds played of the songs before this one
    LONGLONG pausedTicks_ = 0;
    LONGLONG pausedSince_ = 0;
    size_t nextAction_ = 0;
    LONGLONG lastWatch_ = 0;
    int refusedBefore_ = 0;  // answers refused by builds already unloaded
    bool songFailed_ = false;

    // The pictures, of the first song.
    AnimationRecorder animation_;
    bool recording_ = false;
    std::vector<size_t> chosen_;
    std::vector<SavedFrame> saved_;
    size_t nextChosen_ = 0;

    RenderData record_{};
    size_t sent_ = 0;
    size_t skipped_ = 0;
    TimingLog timing_;
    size_t framesInAll_ = 0;
    double secondsInAll_ = 0;
};

result::Result<void> Player::StartInstance(bool announce) {
    const ResultCode created = Host().CreateInstance();
    if (created != ResultOk)
        return result::Failure(
            "the plug-in refused to create an instance: its handler answered \"init\" with " +
            plugin_host::AnswerText(created));
    live_ = true;
    if (!window_.Minimised()) SendShow(CodeShow);
    window_.Pump();
    if (announce) Announce(CodeVply);
    if (paused_) Send(CodeVpau);
    return {};
}

void Player::SendShow(FourCharCode code) {
    WindowInfo target{};
    target.window = window_.Handle();
    target.rect = window_.TargetRect();
    char detail[96] = "(WindowInfo)";
    if (code == CodeSwin)
        std::snprintf(detail, sizeof detail, "(WindowInfo, client area %d x %d, rect %d %d %d %d)",
                      window_.ClientWidth(), window_.ClientHeight(), target.rect.top,
                      target.rect.left, target.rect.bottom, target.rect.right);
    Send(code, &target, detail);
    shown_ = true;
}

void Player::Announce(FourCharCode code) {
    DescribeTrack(song_.source, Frames(), track_, stream_);
    Send(code, &playback_, "(PlaybackInfo)");
}

void Player::EndInstance() {
    if (!live_) return;
    Send(CodeVstp);
    window_.Pump();
    if (shown_) Send(CodeHide);
    shown_ = false;
    Send(CodeClr);
    live_ = false;
}

double Player::SongPosition() {
    if (options_.fast) {
        const double due = FrameDueSeconds(Frames().SampleRate(), frame_);
        return Frames().Ended() ? std::min(due, Frames().Seconds()) : due;
    }
    return clock_.Position();
}

uint64_t Player::Heard() {
    if (options_.fast) return uint64_t{frame_} * RenderSamples;
    return static_cast<uint64_t>(std::llround(clock_.Position() * Frames().SampleRate()));
}

double Player::SessionSeconds() {
    const LONGLONG paused = pausedTicks_ + (paused_ ? PerformanceNow() - pausedSince_ : 0);
    return songsBefore_ + SongPosition() + Seconds(paused);
}

void Player::Pause() {
    if (paused_) return;
    if (!options_.fast) clock_.Pause();
    paused_ = true;
    pausedSince_ = PerformanceNow();
    if (live_) Send(CodeVpau);
    ShowTitle();
}

void Player::Resume() {
    if (!paused_) return;
    pausedTicks_ += PerformanceNow() - pausedSince_;
    paused_ = false;
    if (!options_.fast) clock_.Resume();
    if (live_) Send(CodeVunp);
    ShowTitle();
}

void Player::HandleEvent(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEventKind::Resized:
            if (live_ && shown_) SendShow(CodeSwin);
            break;
        case WindowEventKind::Minimised:
            if (live_ && shown_) Send(CodeHide);
            shown_ = false;
            break;
        case WindowEventKind::Restored:
            if (live_ && !shown_) SendShow(CodeShow);
            break;
        case WindowEventKind::PauseKey:
            paused_ ? Resume() : Pause();
            break;
        case WindowEventKind::NextKey:
            skipping_ = true;
            break;
        case WindowEventKind::Close:
            closing_ = true;
            break;
        case WindowEventKind::Repaint:
            if (live_ && shown_) Send(CodeVupd, nullptr, "(window repaint)");
            break;
    }
}

void Player::Perform(const PlayerAction& action) {
    if (options_.trace) {
        std::printf("trace: action  %s at %.2f s\n", ActionName(action).c_str(), action.seconds);
        std::fflush(stdout);
    }
    switch (action.kind) {
        case ActionKind::Pause:
            Pause();
            break;
        case ActionKind::Resume:
            Resume();
            break;
        case ActionKind::Size:
            window_.SetClientSize(action.width, action.height);
            break;
        case ActionKind::Minimise:
            window_.Minimise();
            break;
        case ActionKind::Restore:
            window_.Restore();
            break;
        case ActionKind::Next:
            skipping_ = true;
            break;
        case ActionKind::Close:
            closing_ = true;
            break;
    }
}

void Player::HandleEvents() {
    const std::vector<WindowEvent> events = window_.TakeEvents();
    // A frame dragged to a new size reports each size on the way; the last one counts.
    for (size_t i = 0; i < events.size(); ++i) {
        const bool superseded = events[i].kind == WindowEventKind::Resized &&
                                i + 1 < events.size() &&
                                events[i + 1].kind == WindowEventKind::Resized;
        if (!superseded) HandleEvent(events[i]);
    }
}

void Player::PumpHoldable(DWORD milliseconds) {
    holdable_ = true;
    window_.PumpFor(milliseconds);
    holdable_ = false;
}

void Player::StepWhileHeld() {
    if (!holdable_ || options_.fast) return;
    holdable_ = false;  // no step within a step
    HandleEvents();
    if (!paused_ && !closing_ && !skipping_) {
        if (!ReadAhead()) {
            skipping_ = true;  // the song ends here, as when the loop's own read fails
        } else {
            while (Frames().HasFrame() &&
                   FrameDueSeconds(Frames().SampleRate(), frame_) <= clock_.Position())
                SendFrame();
        }
    }
    ShowTitle();
    holdable_ = true;
}

void Player::HandleOutside() {
    PumpHoldable(0);
    for (;;) {
        HandleEvents();
        if (closing_ || skipping_ || nextAction_ == actions_.size() ||
            actions_[nextAction_].seconds > SessionSeconds())
            break;
        Perform(actions_[nextAction_++]);  // what it does to the window comes back as events
    }
    if (watch_ && !closing_ && Seconds(PerformanceNow() - lastWatch_) >= WatchPollSeconds) {
        lastWatch_ = PerformanceNow();
        if (watch_->Changed()) Reload();
    }
}

void Player::Reload() {
    auto fresh = watch_->LoadNewBuild(options_.trace);
    if (!fresh) {
        EndProgressLine();
        std::fprintf(stderr, "hostsim: the new build of %s cannot play: %s; the old one plays on\n",
                     watch_->Path().c_str(), fresh.error().c_str());
        std::fflush(stderr);
        return;
    }
    EndInstance();
    Host().SendEntryClear();
    refusedBefore_ += Host().RefusedAnswers();
    plugin_.Replace(std::move(*fresh));
    const std::string name = plugin_host::DisplayName(Host().Received().message.registration);
    EndProgressLine();
    std::printf("reloaded %s: \"%s\" plays on at %s of %s\n", watch_->Path().c_str(), name.c_str(),
                ClockText(SongPosition()).c_str(), song_.name.c_str());
    std::fflush(stdout);
    // Without an instance the playback goes on, its frames unsent, until the next build.
    if (const auto started = StartInstance(true); !started)
        std::fprintf(stderr, "hostsim: %s\n", started.error().c_str());
}

void Player::Wait(double seconds) {
    if (!actions_.empty() && nextAction_ < actions_.size())
        seconds = std::min(seconds, actions_[nextAction_].seconds - SessionSeconds());
    if (watch_) seconds = std::min(seconds, WatchPollSeconds);
    const double milliseconds = std::ceil(std::max(seconds, 0.0) * 1000);
    PumpHoldable(static_cast<DWORD>(std::min(milliseconds, 1000.0)));
}

void Player::ShowTitle() {
    window_.SetTitle(WindowTitle(song_.name, SongPosition(),
                                 Frames().LengthKnown() ? Frames().Seconds() : -1, paused_,
                                 plugin_host::DisplayName(Host().Received().message.registration)));
}

void Player::SendFrame() {
    const size_t frame = frame_ + 1;  // counted from 1 where people see it
    const bool pictures = songIndex_ == 0;
    Frames().TakeFrame(record_);
    if (live_ && shown_) {
        RenderInfo render{&record_, FrameStampMilliseconds(Frames().SampleRate(), frame_)};
        char detail[48];
        std::snprintf(detail, sizeof detail, "(frame %u, stamp %u)", static_cast<unsigned>(frame),
                      static_cast<unsigned>(render.renderStamp));
        if (timing_.IsOpen()) timing_.Frame(songIndex_ + 1, frame, PerformanceNow(), Heard());
        Send(CodeVrnd, &render, detail);
        ++sent_;
        window_.SetLabel(FrameLabel(frame, Frames()));
        if (pictures && nextChosen_ < chosen_.size() && chosen_[nextChosen_] == frame) {
            window_.Pump();
            saved_.push_back({frame, CaptureClientArea(window_.Handle())});
        }
        if (pictures && recording_ && animation_.Wants(frame_)) {
            window_.Pump();
            animation_.Add(frame_, CaptureClientArea(window_.Handle()));
        }
        Send(CodeNull);
    }
    if (pictures && nextChosen_ < chosen_.size() && chosen_[nextChosen_] == frame) ++nextChosen_;
    ++frame_;
    if (ShowsProgress() && (frame % 8 == 0 || (Frames().Ended() && !Frames().HasFrame()))) {
        const double at = FrameDueSeconds(Frames().SampleRate(), frame);
        progressShown_ = true;
        if (Frames().LengthKnown())
            std::fprintf(stderr, "\rhostsim: frame %u of %u, %.2f s of %.2f s",
                         static_cast<unsigned>(frame), static_cast<unsigned>(Frames().FrameCount()),
                         std::min(at, Frames().Seconds()), Frames().Seconds());
        else
            std::fprintf(stderr, "\rhostsim: frame %u, %.2f s", static_cast<unsigned>(frame), at);
    }
}

void Player::EndProgressLine() {
    if (progressShown_) std::fprintf(stderr, "\n");
    progressShown_ = false;
}

bool Player::ReadAhead() {
    const double lead = options_.fast ? 0 : clock_.Lead();
    const auto ahead = static_cast<size_t>(std::ceil(lead * Frames().SampleRate() / RenderSamples));
    const auto read = Frames().ReadAhead(1 + ahead, [&](std::span<const uint8_t> pcm) {
        if (!options_.fast) clock_.Play(pcm);
    });
    if (read) return true;
    EndProgressLine();
    std::fprintf(stderr, "hostsim: %s: %s\n", song_.source.c_str(), read.error().c_str());
    songFailed_ = true;
    return false;
}

void Player::PlaySong(size_t index) {
    songIndex_ = index;
    frame_ = 0;
    skipping_ = false;
    if (!options_.fast) {
        clock_.Start(Frames().Format());
        if (paused_) clock_.Pause();
    }
    ShowTitle();
    while (!closing_ && !skipping_) {
        HandleOutside();
        if (closing_ || skipping_) break;
        ShowTitle();
        if (paused_) {
            Wait(1.0);
            continue;
        }
        if (!ReadAhead()) break;
        if (Frames().HasFrame()) {
            if (!options_.fast) {
                const double position = clock_.Position();
                const double early = FrameDueSeconds(Frames().SampleRate(), frame_) - position;
                if (early > 0) {
                    Wait(early);
                    continue;
                }
                // A frame whose samples have all been heard already is behind the sound: a
                // player skips it and paints the one being heard. Not where pictures are saved,
                // which name frames.
                if (!SavesPictures() &&
                    position >= FrameDueSeconds(Frames().SampleRate(), frame_ + 1)) {
                    Frames().TakeFrame(record_);
                    ++frame_;
                    ++skipped_;
                    continue;
                }
            }
            SendFrame();
            continue;
        }
        // Every frame is out; the song ends when its last sample has played.
        const double left = options_.fast ? 0 : Frames().Seconds() - clock_.Position();
        if (left <= 0) break;
        Wait(left);
    }
    songsBefore_ += SongPosition();
    framesInAll_ += Frames().FrameCount();
    secondsInAll_ += Frames().Seconds();
    if (!options_.fast) clock_.Stop();
    EndProgressLine();
}

result::Result<void, PlayFailure> Player::Play(Playlist& playlist) {
    song_ = std::move(playlist.first);
    recording_ = !options_.animationPath.empty();
    if (recording_) {
        if (const auto opened = animation_.Open(options_.animationPath, options_.animationFps,
                                                Frames().SampleFrames(), Frames().SampleRate(),
                                                window_.ClientWidth(), window_.ClientHeight());
            !opened)
            return result::Failure(PlayFailure{2, {opened.error()}});
    }
    if (!options_.timingPath.empty()) {
        if (const auto opened = timing_.Open(options_.timingPath); !opened)
            return result::Failure(PlayFailure{2, {opened.error()}});
    }
    if (const auto started = StartInstance(false); !started)
        return result::Failure(PlayFailure{1, {started.error()}});
    window_.onHeld = [this] { StepWhileHeld(); };
    Announce(CodeVply);

    if (!options_.framesDirectory.empty() || !options_.stripPath.empty())
        chosen_ = ChosenFrames(options_.saveFrames, Frames().FrameCount());
    const LONGLONG start = PerformanceNow();
    for (size_t index = 0; index < playlist.count && !closing_; ++index) {
        if (index > 0) {
            auto next = playlist.open(index);
            if (!next) {
                EndProgressLine();
                std::fprintf(stderr, "hostsim: %s\n", next.error().c_str());
                songFailed_ = true;
                continue;
            }
            song_ = std::move(*next);
            Announce(CodeCtrk);
        }
        PlaySong(index);
    }
    const double elapsed = Seconds(PerformanceNow() - start);

    window_.onHeld = nullptr;
    if (closing_) {
        EndInstance();
    } else if (live_) {
        Send(CodeVpau);
        window_.Pump();
        Send(CodeVunp);
        EndInstance();
    }

    std::printf("played %u of %u frames (%.2f s of audio) in %.2f s%s",
                static_cast<unsigned>(sent_), static_cast<unsigned>(framesInAll_), secondsInAll_,
                elapsed, options_.fast ? ", as fast as they went" : "");
    if (skipped_ > 0)
        std::printf(", %u skipped as they fell behind the sound", static_cast<unsigned>(skipped_));
    std::printf("\n");
    std::vector<std::string> failures;
    if (auto pictures = SavePictures(options_, saved_); !pictures)
        failures = std::move(pictures).error();
    if (recording_) {
        if (const auto finished = animation_.Finish(); !finished) {
            failures.push_back(finished.error());
        } else {
            std::printf("saved an animation of %u frames at %u a second as %s\n",
                        static_cast<unsigned>(animation_.FramesWritten()), options_.animationFps,
                        options_.animationPath.c_str());
        }
    }
    const int refused = refusedBefore_ + Host().RefusedAnswers();
    if (refused > 0) {
        failures.push_back("the plug-in answered " + std::to_string(refused) +
                           " messages with something other than ok (see --trace)");
        return result::Failure(PlayFailure{1, std::move(failures)});
    }
    if (songFailed_ || !failures.empty())
        return result::Failure(PlayFailure{2, std::move(failures)});
    return {};
}

}  // namespace

result::Result<void, PlayFailure> PlayToPlugin(const PlayerSetup& setup, LoadedPlugin& plugin,
                                               Playlist& playlist) {
    return Player(setup, plugin).Play(playlist);
}

}  // namespace hostsim
