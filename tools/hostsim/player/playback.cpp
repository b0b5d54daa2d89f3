#include "playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "message_order.h"
#include "playback_recorder.h"
#include "player_channel.h"
#include "tools/hostsim/songs/frame_timing.h"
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

double Seconds(LONGLONG ticks) {
    return static_cast<double>(ticks) / static_cast<double>(PerformanceFrequency());
}

// One playback: the real-time loop that paces the frames by the clock, and what turns the
// user's doing, the playlist and a new build into the order's messages.
class Player {
public:
    Player(const PlayerSetup& setup, LoadedPlugin& plugin)
        : options_(setup.options),
          actions_(setup.actions),
          window_(setup.window),
          clock_(setup.clock),
          watch_(setup.watch),
          warn_(setup.warn),
          plugin_(plugin),
          channel_(plugin, setup.window),
          order_(channel_),
          recorder_(setup.options, setup.window) {}

    result::Result<void, PlayFailure> Play(Playlist& playlist);

private:
    PlayerHost& Host() { return *plugin_.host; }

    // The song's track and stream records, for "vply" and "ctrk".
    PlaybackInfo& Describe();
    // A warning on a line of its own.
    void Warn(const std::string& line);

    SongFrames& Frames() { return *song_.frames; }
    void PlaySong(size_t index);
    // Reads the song ahead of the frames by what the clock wants; false when it cannot go on.
    bool ReadAhead();
    void SendFrame();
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
    const WarningSink& warn_;
    LoadedPlugin& plugin_;
    PlayerChannel channel_;
    MessageOrder order_;
    PlaybackRecorder recorder_;

    // The song playing.
    Song song_;
    size_t frame_ = 0;       // the next frame to send, from 0
    bool holdable_ = false;  // in a pump from which StepWhileHeld may run
    TrackRecord track_{};
    StreamRecord stream_{};
    PlaybackInfo playback_{&track_, &stream_};

    bool skipping_ = false;
    bool closing_ = false;
    double songsBefore_ = 0;  // seconds played of the songs before this one
    LONGLONG pausedTicks_ = 0;
    LONGLONG pausedSince_ = 0;
    size_t nextAction_ = 0;
    LONGLONG lastWatch_ = 0;
    int refusedBefore_ = 0;  // answers refused by builds already unloaded
    bool songFailed_ = false;

    RenderData record_{};
    size_t sent_ = 0;
    size_t skipped_ = 0;
    size_t framesInAll_ = 0;
    double secondsInAll_ = 0;
};

PlaybackInfo& Player::Describe() {
    DescribeTrack(song_.source, Frames(), track_, stream_);
    return playback_;
}

void Player::Warn(const std::string& line) {
    recorder_.EndProgressLine();
    warn_(line);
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
    const LONGLONG paused = pausedTicks_ + (order_.Paused() ? PerformanceNow() - pausedSince_ : 0);
    return songsBefore_ + SongPosition() + Seconds(paused);
}

void Player::Pause() {
    if (order_.Paused()) return;
    if (!options_.fast) clock_.Pause();
    pausedSince_ = PerformanceNow();
    order_.Pause();
    ShowTitle();
}

void Player::Resume() {
    if (!order_.Paused()) return;
    pausedTicks_ += PerformanceNow() - pausedSince_;
    if (!options_.fast) clock_.Resume();
    order_.Resume();
    ShowTitle();
}

void Player::HandleEvent(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEventKind::Resized:
            order_.Resized();
            break;
        case WindowEventKind::Minimised:
            order_.Minimised();
            break;
        case WindowEventKind::Restored:
            order_.Restored();
            break;
        case WindowEventKind::PauseKey:
            order_.Paused() ? Resume() : Pause();
            break;
        case WindowEventKind::NextKey:
            skipping_ = true;
            break;
        case WindowEventKind::Close:
            closing_ = true;
            break;
        case WindowEventKind::Repaint:
            order_.Repaint();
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
    if (!order_.Paused() && !closing_ && !skipping_) {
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
        Warn("the new build of " + watch_->Path() + " cannot play: " + fresh.error() +
             "; the old one plays on");
        return;
    }
    order_.Stop();
    Host().SendEntryClear();
    refusedBefore_ += Host().RefusedAnswers();
    plugin_.Replace(std::move(*fresh));
    const std::string name = plugin_host::DisplayName(Host().Received().message.registration);
    recorder_.EndProgressLine();
    std::printf("reloaded %s: \"%s\" plays on at %s of %s\n", watch_->Path().c_str(), name.c_str(),
                ClockText(SongPosition()).c_str(), song_.name.c_str());
    std::fflush(stdout);
    // Without an instance the playback goes on, its frames unsent, until the next build.
    if (const auto started = order_.Start(Describe()); !started) Warn(started.error());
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
                                 Frames().LengthKnown() ? Frames().Seconds() : -1, order_.Paused(),
                                 plugin_host::DisplayName(Host().Received().message.registration)));
}

void Player::SendFrame() {
    const size_t frame = frame_ + 1;  // counted from 1 where people see it
    Frames().TakeFrame(record_);
    if (order_.Painting()) {
        RenderInfo render{&record_, FrameStampMilliseconds(Frames().SampleRate(), frame_)};
        char detail[48];
        std::snprintf(detail, sizeof detail, "(frame %u, stamp %u)", static_cast<unsigned>(frame),
                      static_cast<unsigned>(render.renderStamp));
        recorder_.Sending(frame, [this] { return Heard(); });
        order_.Frame(render, detail, [&] {
            window_.SetLabel(FrameLabel(frame, Frames()));
            recorder_.Painted(frame);
        });
        ++sent_;
    }
    ++frame_;
    recorder_.Passed(frame, Frames());
}

bool Player::ReadAhead() {
    const double lead = options_.fast ? 0 : clock_.Lead();
    const auto ahead = static_cast<size_t>(std::ceil(lead * Frames().SampleRate() / RenderSamples));
    const auto read = Frames().ReadAhead(1 + ahead, [&](std::span<const uint8_t> pcm) {
        if (!options_.fast) clock_.Play(pcm);
    });
    if (read) return true;
    Warn(song_.source + ": " + read.error());
    songFailed_ = true;
    return false;
}

void Player::PlaySong(size_t index) {
    frame_ = 0;
    skipping_ = false;
    recorder_.BeginSong(index);
    if (!options_.fast) {
        clock_.Start(Frames().Format());
        if (order_.Paused()) clock_.Pause();
    }
    ShowTitle();
    while (!closing_ && !skipping_) {
        HandleOutside();
        if (closing_ || skipping_) break;
        ShowTitle();
        if (order_.Paused()) {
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
                if (!recorder_.KeepsEveryFrame() &&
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
    recorder_.EndProgressLine();
}

result::Result<void, PlayFailure> Player::Play(Playlist& playlist) {
    song_ = std::move(playlist.first);
    if (const auto opened = recorder_.Open(Frames()); !opened)
        return result::Failure(PlayFailure{2, {opened.error()}});
    if (const auto started = order_.Start(Describe()); !started)
        return result::Failure(PlayFailure{1, {started.error()}});
    window_.onHeld = [this] { StepWhileHeld(); };

    const LONGLONG start = PerformanceNow();
    for (size_t index = 0; index < playlist.count && !closing_; ++index) {
        if (index > 0) {
            auto next = playlist.open(index);
            if (!next) {
                Warn(next.error());
                songFailed_ = true;
                continue;
            }
            song_ = std::move(*next);
            order_.NextSong(Describe());
        }
        PlaySong(index);
    }
    const double elapsed = Seconds(PerformanceNow() - start);

    window_.onHeld = nullptr;
    if (closing_)
        order_.Stop();
    else
        order_.PlayedOut();

    std::printf("played %u of %u frames (%.2f s of audio) in %.2f s%s",
                static_cast<unsigned>(sent_), static_cast<unsigned>(framesInAll_), secondsInAll_,
                elapsed, options_.fast ? ", as fast as they went" : "");
    if (skipped_ > 0)
        std::printf(", %u skipped as they fell behind the sound", static_cast<unsigned>(skipped_));
    std::printf("\n");
    std::vector<std::string> failures = recorder_.Finish();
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
