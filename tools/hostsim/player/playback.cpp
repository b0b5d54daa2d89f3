#include "playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "message_order.h"
#include "playback_recorder.h"
#include "player_channel.h"
#include "tools/hostsim/songs/frame_timing.h"
#include "window_title.h"

namespace hostsim {

namespace {

constexpr double WatchPollSeconds = 0.1;
constexpr double SeekStepSeconds = 5;  // Ctrl+Left and Ctrl+Right
constexpr int VolumeStep = 10;         // percent, Up and Down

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

    // The listener's controls. A seek goes to the frame that holds `seconds` of the song: the
    // frames go on from there and the sound starts again there; past the end the song is over.
    void SeekTo(double seconds);
    // Goes to frame `frame` (from 0) of the song; false when the song cannot go there.
    bool MoveTo(size_t frame);
    // The song has played to its end, or a seek went past it: it starts again when it loops,
    // else the next one follows.
    void SongOver();
    // The loop of a marked passage has reached its end.
    bool AtPassageEnd() const { return loop_ == Loop::Passage && frame_ >= passageTo_; }
    // Back to the passage's start; a song that cannot go there ends the loop.
    void LoopPassage();
    void Previous();
    void ToggleLoop();
    void Mark(bool start);
    void SetVolume(int percent, bool muted);
    void SwitchVisualizer(bool on);
    void ToggleFullScreen();
    // Whether a control that moves the song or the window's size can be used: not while pictures
    // are saved, which follow the song from its start at the first size; else one line.
    bool Movable(const char* control);
    // The frame being heard, from 0.
    size_t FrameHeard();
    // The loop and the volume, for the window's label: empty while as they start.
    std::string StateText() const;
    void TracePlayer(const std::string& line);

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
    bool back_ = false;  // skipping goes to the song before
    bool closing_ = false;
    size_t index_ = 0;         // of the song in the playlist
    double startSeconds_ = 0;  // of the song, where the clock began: 0, or where a seek went
    double songsBefore_ = 0;   // seconds played of the songs before this one (and before seeks)

    enum class Loop { None, Song, Passage };
    Loop loop_ = Loop::None;
    std::optional<size_t> markA_;  // the frame where A marked a passage, from 0
    size_t passageFrom_ = 0;       // the passage that loops: its first frame
    size_t passageTo_ = 0;         // and the one after its last
    int volume_ = 100;             // percent
    bool muted_ = false;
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
    return startSeconds_ + clock_.Position();
}

uint64_t Player::Heard() {
    if (options_.fast) return uint64_t{frame_} * RenderSamples;
    return static_cast<uint64_t>(std::llround(SongPosition() * Frames().SampleRate()));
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

void Player::TracePlayer(const std::string& line) {
    if (!options_.trace) return;
    std::printf("trace: player  %s\n", line.c_str());
    std::fflush(stdout);
}

bool Player::Movable(const char* control) {
    if (options_.framesDirectory.empty() && options_.stripPath.empty() &&
        options_.animationPath.empty())
        return true;
    Warn(std::string(control) +
         " cannot go with --frames, --strip or --animation, whose pictures follow the song from "
         "its start in the window's first size");
    return false;
}

size_t Player::FrameHeard() {
    if (options_.fast) return frame_;
    return static_cast<size_t>(SongPosition() * Frames().SampleRate() / RenderSamples);
}

bool Player::MoveTo(size_t frame) {
    const double before = SongPosition();
    if (const auto sought = Frames().Seek(uint64_t{frame} * RenderSamples); !sought) {
        Warn(song_.source + " cannot seek: " + sought.error());
        return false;
    }
    frame_ = frame;
    startSeconds_ = FrameDueSeconds(Frames().SampleRate(), frame);
    if (!options_.fast) {
        clock_.Start(Frames().Format());  // what the output holds of the old place goes
        if (order_.Paused()) clock_.Pause();
    }
    // The clock of --actions counts what was played, wherever the song went.
    songsBefore_ += before - SongPosition();
    char line[96];
    std::snprintf(line, sizeof line, "seek to %.2f s (frame %u)", startSeconds_,
                  static_cast<unsigned>(frame + 1));
    TracePlayer(line);
    ShowTitle();
    return true;
}

void Player::SeekTo(double seconds) {
    if (skipping_ || closing_ || !Movable("a seek")) return;
    const auto frame =
        static_cast<size_t>(std::max(seconds, 0.0) * Frames().SampleRate() / RenderSamples);
    if (Frames().LengthKnown() && frame >= Frames().FrameCount()) {
        TracePlayer("seek past the end of the song");
        SongOver();
        return;
    }
    MoveTo(frame);
}

void Player::SongOver() {
    if (loop_ == Loop::Song && MoveTo(0)) return;
    skipping_ = true;
}

void Player::Previous() {
    if (!Movable("the previous song")) return;
    if (index_ == 0) {  // the first song starts again
        SeekTo(0);
        return;
    }
    back_ = skipping_ = true;
}

void Player::ToggleLoop() {
    if (!Movable("a loop")) return;
    loop_ = loop_ == Loop::None ? Loop::Song : Loop::None;
    markA_.reset();
    TracePlayer(loop_ == Loop::Song ? "loop the song" : "loop off");
    window_.SetLabel(FrameLabel(std::max<size_t>(frame_, 1), Frames()) + StateText());
}

void Player::Mark(bool start) {
    if (!Movable("a loop")) return;
    const size_t heard = FrameHeard();
    char line[96];
    if (start) {
        markA_ = heard;
        if (loop_ == Loop::Passage) loop_ = Loop::None;
        std::snprintf(line, sizeof line, "mark A at %.2f s (frame %u)",
                      FrameDueSeconds(Frames().SampleRate(), heard),
                      static_cast<unsigned>(heard + 1));
        TracePlayer(line);
        return;
    }
    const size_t from = markA_.value_or(0);
    if (heard <= from) {
        Warn("B marks the end of the passage to loop, and comes after A, its start");
        return;
    }
    loop_ = Loop::Passage;
    passageFrom_ = from;
    passageTo_ = heard;
    std::snprintf(line, sizeof line, "loop the passage from %.2f s to %.2f s (frames %u to %u)",
                  FrameDueSeconds(Frames().SampleRate(), from),
                  FrameDueSeconds(Frames().SampleRate(), heard), static_cast<unsigned>(from + 1),
                  static_cast<unsigned>(heard));
    TracePlayer(line);
    LoopPassage();
}

void Player::LoopPassage() {
    if (!MoveTo(passageFrom_)) loop_ = Loop::None;  // a song that cannot go back plays on
}

void Player::SetVolume(int percent, bool muted) {
    volume_ = std::clamp(percent, 0, 100);
    muted_ = muted;
    clock_.SetVolume(muted_ ? 0 : volume_ / 100.0);
    TracePlayer("volume " + std::to_string(volume_) + " %" + (muted_ ? ", muted" : ""));
    window_.SetLabel(FrameLabel(std::max<size_t>(frame_, 1), Frames()) + StateText());
}

void Player::SwitchVisualizer(bool on) {
    if (on) {
        window_.SetVisualizerOn(true);
        order_.SwitchOn();
    } else {
        order_.SwitchOff();
        window_.SetVisualizerOn(false);
    }
}

void Player::ToggleFullScreen() {
    if (Movable("full screen")) window_.ToggleFullScreen();
}

std::string Player::StateText() const {
    std::string text;
    if (loop_ == Loop::Song) text += "   loop";
    if (loop_ == Loop::Passage) text += "   loop A-B";
    if (muted_)
        text += "   muted";
    else if (volume_ != 100)
        text += "   volume " + std::to_string(volume_) + " %";
    return text;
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
        case WindowEventKind::SeekBack:
            SeekTo(SongPosition() - SeekStepSeconds);
            break;
        case WindowEventKind::SeekForward:
            SeekTo(SongPosition() + SeekStepSeconds);
            break;
        case WindowEventKind::PreviousKey:
            Previous();
            break;
        case WindowEventKind::LoopKey:
            ToggleLoop();
            break;
        case WindowEventKind::MarkA:
        case WindowEventKind::MarkB:
            Mark(event.kind == WindowEventKind::MarkA);
            break;
        case WindowEventKind::VolumeUp:
        case WindowEventKind::VolumeDown:
            SetVolume(
                volume_ + (event.kind == WindowEventKind::VolumeUp ? VolumeStep : -VolumeStep),
                muted_);
            break;
        case WindowEventKind::MuteKey:
            SetVolume(volume_, !muted_);
            break;
        case WindowEventKind::FullScreenKey:
            ToggleFullScreen();
            break;
        case WindowEventKind::HelpKey:
            recorder_.EndProgressLine();
            std::printf("%s\n", KeysLine());
            std::fflush(stdout);
            break;
        case WindowEventKind::SettingsChosen:
            order_.Settings();
            break;
        case WindowEventKind::SwitchChosen:
            SwitchVisualizer(!order_.On());
            break;
        case WindowEventKind::Forwarded:
            order_.Event(event.event);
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
        case ActionKind::Previous:
            Previous();
            break;
        case ActionKind::Seek:
            SeekTo(action.relative ? SongPosition() + action.seek : action.seek);
            break;
        case ActionKind::Loop:
            ToggleLoop();
            break;
        case ActionKind::MarkA:
        case ActionKind::MarkB:
            Mark(action.kind == ActionKind::MarkA);
            break;
        case ActionKind::Volume:
            SetVolume(action.volume, muted_);
            break;
        case ActionKind::Mute:
            SetVolume(volume_, !muted_);
            break;
        case ActionKind::FullScreen:
            ToggleFullScreen();
            break;
        case ActionKind::Help:
            HandleEvent({WindowEventKind::HelpKey});
            break;
        case ActionKind::Settings:
            order_.Settings();
            break;
        case ActionKind::Off:
        case ActionKind::On:
            SwitchVisualizer(action.kind == ActionKind::On);
            break;
        case ActionKind::Key:
            window_.PressKey(action.key);  // what it does comes back as events
            break;
        case ActionKind::Click:
            window_.Click(action.x, action.y);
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
    if (AtPassageEnd()) LoopPassage();
    if (!order_.Paused() && !closing_ && !skipping_) {
        if (!ReadAhead()) {
            skipping_ = true;  // the song ends here, as when the loop's own read fails
        } else {
            while (Frames().HasFrame() &&
                   FrameDueSeconds(Frames().SampleRate(), frame_) <= SongPosition())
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
            window_.SetLabel(FrameLabel(frame, Frames()) + StateText());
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
    index_ = index;
    startSeconds_ = 0;
    skipping_ = false;
    if (loop_ == Loop::Passage) loop_ = Loop::None;  // a passage is of its song
    markA_.reset();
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
        if (AtPassageEnd()) {
            LoopPassage();
            continue;
        }
        if (!ReadAhead()) break;
        if (Frames().HasFrame()) {
            if (!options_.fast) {
                const double position = SongPosition();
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
        // (Counted in samples: after a seek the position is a sum of seconds, which may fall a
        // hair short of the length.)
        const double left = options_.fast ? 0 : Frames().Seconds() - SongPosition();
        if (left <= 0 || Heard() >= Frames().SampleFrames()) {
            SongOver();
            continue;
        }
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
    bool opened = true;  // song_ holds song `index`
    bool back = false;   // going to the songs before, with P
    for (size_t index = 0; index < playlist.count && !closing_;) {
        if (!opened) {
            auto next = playlist.open(index);
            if (!next) {
                Warn(next.error());
                songFailed_ = true;
                if (back && index > 0) {
                    --index;
                } else {
                    back = false;
                    ++index;
                }
                continue;
            }
            song_ = std::move(*next);
            order_.NextSong(Describe());
        }
        PlaySong(index);
        opened = false;
        back = std::exchange(back_, false);
        if (back)
            --index;  // never below the first: P there starts it again
        else
            ++index;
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
