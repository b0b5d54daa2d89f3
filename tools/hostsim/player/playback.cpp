#include "playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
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
// How often a song from a pipe is looked at while its next frame has not come.
constexpr double PipePollSeconds = 0.005;
constexpr uint64_t FrameSamples = static_cast<uint64_t>(RenderSamples);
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

// A song of the playlist as the loop holds it: the one playing, and those opened after it ahead
// of their time, whose sound goes on the clock's stream right after the last of the one before.
struct QueuedSong {
    Song song;
    size_t index = 0;       // in the playlist, from 0
    bool streamed = false;  // its PCM goes on the clock's stream, from `start` on
    uint64_t start = 0;     // the stream's frame that is its sample `from`
    uint64_t from = 0;  // of the song, the sample the stream began with: 0, or where a seek went
    // Its PCM handed to the stream before it began to play, for a new stream to be given again
    // (one that a skip starts).
    std::vector<uint8_t> handed;
};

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

    // The song playing.
    QueuedSong& Playing() { return songs_.front(); }
    SongFrames& Frames() { return *songs_.front().song.frames; }
    // Does what is due now: reads ahead, sends the frame that is due or passes one the sound has
    // left behind, loops the passage, or ends the song once its last sample has been heard.
    // Answers the seconds for which nothing more is due; 0: look again at once.
    double Step();
    // Reads the song playing, and the songs after it on the same stream, ahead of the sound by
    // what the clock wants, opening the next songs as their time comes (not while one loops).
    void ReadAhead();
    // Puts the songs after the one playing on the stream, each right after the last sample of
    // the one before, as far as those before have been read to their ends and the stream takes
    // them; a song the stream does not take has the stream finish before it.
    void StreamFollowing();
    // Opens song `index` of the playlist onto the end of the queue; false, with its line, when it
    // cannot be played.
    bool OpenAt(size_t index);
    // Opens the next song of the playlist that can be played onto the end of the queue; false
    // when none is left.
    bool OpenNext();
    // The song playing is over, heard to its end or skipped: the next one takes its place.
    void EndSong(bool skipped);
    // The song before the one playing takes its place; those opened after it are let go, to be
    // opened again in their turn.
    void GoBack();
    // Of the song playing, what the last line and the player's clock count once it is over.
    void CountSong();
    // The song at the queue's front begins (with "ctrk"), on a new stream unless `streamed`.
    void BeginSong(bool streamed);
    // Starts a new stream on the clock with the song playing, from where it stands, and hands it
    // again what the songs after it had handed the stream before.
    void RestartStream();
    void SendFrame();
    double SongPosition();
    // Sample frames of the song playing heard by now.
    uint64_t Heard();
    double SecondsOfFrames(uint64_t frames) const;
    // The player's clock of --actions: audio played since the first song began, and time paused.
    double SessionSeconds();
    void Pause();
    void Resume();

    // The listener's controls. A seek goes to the frame that holds `seconds` of the song: the
    // frames go on from there and the sound starts again there; past the end the song is over.
    void SeekTo(double seconds);
    // Goes to frame `frame` (from 0) of the song; false when the song cannot go there.
    bool MoveTo(size_t frame);
    // The song has played to its end (`heard`: its last sample has been heard), or a seek went
    // past it: it starts again when it loops, else the next one follows.
    void SongOver(bool heard);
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
    // While the system holds the thread in its own loop (a drag of the window or its frame, the
    // button held down on its caption), what is due is done and the events are handled, from the
    // window's timer: the frames go out, and one song follows another.
    void StepWhileHeld();
    void Perform(const PlayerAction& action);
    void Reload();
    // Tells, once, that the playing build's calls went wrong (it hangs, or is of the wrong calling
    // convention), with `then` after the line, and sends it nothing more.
    void NoteFault(const std::string& then);
    // What NoteFault says comes next while the playback goes on.
    std::string WithoutIt() const;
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

    Playlist* playlist_ = nullptr;
    std::deque<QueuedSong> songs_;  // the song playing first
    size_t nextIndex_ = 1;          // of the playlist's next song to open
    size_t frame_ = 0;              // of the song playing, the next frame to send, from 0
    bool holdable_ = false;         // in a pump from which StepWhileHeld may run
    TrackRecord track_{};
    StreamRecord stream_{};
    PlaybackInfo playback_{&track_, &stream_};

    bool skipping_ = false;
    bool back_ = false;  // skipping goes to the song before
    bool closing_ = false;
    double songsBefore_ = 0;  // seconds played of the songs before this one (and before seeks)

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
    int refusedBefore_ = 0;   // answers refused by builds already unloaded
    int faultStatus_ = 0;     // the exit status that a playing build's fault calls for; 0: none
    bool faultTold_ = false;  // the playing build's fault has been told
    bool songFailed_ = false;

    RenderData record_{};
    size_t sent_ = 0;
    size_t skipped_ = 0;
    size_t framesInAll_ = 0;
    double secondsInAll_ = 0;
};

PlaybackInfo& Player::Describe() {
    DescribeTrack(Playing().song.source, Frames(), track_, stream_);
    return playback_;
}

void Player::Warn(const std::string& line) {
    recorder_.EndProgressLine();
    warn_(line);
}

uint64_t Player::Heard() {
    const QueuedSong& playing = Playing();
    uint64_t heard = frame_ * FrameSamples;
    if (!options_.fast) {
        const uint64_t stream = clock_.Heard();
        heard = playing.from + (stream > playing.start ? stream - playing.start : 0);
    }
    // The stream may have gone on into the next song already.
    return Frames().Ended() ? std::min(heard, Frames().SamplesRead()) : heard;
}

double Player::SecondsOfFrames(uint64_t frames) const {
    const uint32_t rate = songs_.front().song.frames->SampleRate();
    return rate ? static_cast<double>(frames) / rate : 0.0;
}

double Player::SongPosition() { return SecondsOfFrames(Heard()); }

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
    return static_cast<size_t>(Heard() / FrameSamples);
}

bool Player::MoveTo(size_t frame) {
    const double before = SongPosition();
    if (const auto sought = Frames().Seek(uint64_t{frame} * RenderSamples); !sought) {
        Warn(Playing().song.source + " cannot seek: " + sought.error());
        return false;
    }
    frame_ = frame;
    if (!options_.fast) RestartStream();  // what the output holds of the old place goes
    // The clock of --actions counts what was played, wherever the song went.
    songsBefore_ += before - SongPosition();
    char line[96];
    std::snprintf(line, sizeof line, "seek to %.2f s (frame %u)",
                  FrameDueSeconds(Frames().SampleRate(), frame), static_cast<unsigned>(frame + 1));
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
        SongOver(false);
        return;
    }
    MoveTo(frame);
}

void Player::SongOver(bool heard) {
    if (loop_ == Loop::Song && MoveTo(0)) return;
    if (heard)
        EndSong(false);  // the next song's first sample follows its last
    else
        skipping_ = true;
}

void Player::Previous() {
    if (!Movable("the previous song")) return;
    if (Playing().index == 0) {  // the first song starts again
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
    if (!holdable_ || options_.fast || songs_.empty()) return;
    holdable_ = false;  // no step within a step
    HandleEvents();
    // All that is due: the frames, and the next song when this one's end has been heard.
    while (!order_.Paused() && !closing_ && !skipping_ && !songs_.empty() && Step() == 0) {}
    NoteFault(WithoutIt());
    ShowTitle();
    holdable_ = true;
}

void Player::HandleOutside() {
    NoteFault(WithoutIt());
    PumpHoldable(0);
    for (;;) {
        if (songs_.empty()) return;  // a hold of the window played the playlist to its end
        HandleEvents();
        if (closing_ || skipping_ || songs_.empty() || nextAction_ == actions_.size() ||
            actions_[nextAction_].seconds > SessionSeconds())
            break;
        Perform(actions_[nextAction_++]);  // what it does to the window comes back as events
    }
    if (watch_ && !closing_ && !songs_.empty() &&
        Seconds(PerformanceNow() - lastWatch_) >= WatchPollSeconds) {
        lastWatch_ = PerformanceNow();
        if (watch_->Changed()) Reload();
    }
}

void Player::Reload() {
    auto fresh = watch_->LoadNewBuild(options_.trace, options_.timeoutSeconds);
    const std::string cannotPlay = "the new build of " + watch_->Path() + " cannot play: ";
    const std::string oldPlaysOn = "; the old one plays on";
    if (!fresh) {
        Warn(cannotPlay + fresh.error() + oldPlaysOn);
        return;
    }
    // The new build makes its instance while the old one plays: a build that refuses one, or
    // fails in making it, leaves the old one as it was.
    PlayerHost& next = *fresh->host;
    const auto made = InstanceMade(next.CreateInstance());
    if (next.Fault() != PluginFault::None || !made) {
        const std::string why = next.Fault() != PluginFault::None ? next.FaultLine() : made.error();
        next.SendEntryClear();
        Warn(cannotPlay + why + oldPlaysOn);
        return;
    }
    order_.Stop();
    NoteFault("");  // the old build may hang on the messages that end it
    Host().SendEntryClear();
    refusedBefore_ += Host().RefusedAnswers();
    plugin_.Replace(std::move(*fresh));
    faultTold_ = false;
    const std::string name = plugin_host::DisplayName(Host().Received().message.registration);
    recorder_.EndProgressLine();
    std::printf("reloaded %s: \"%s\" plays on at %s of %s\n", watch_->Path().c_str(), name.c_str(),
                ClockText(SongPosition()).c_str(), Playing().song.name.c_str());
    std::fflush(stdout);
    order_.Join(Describe());
}

std::string Player::WithoutIt() const {
    return watch_ ? "; the song plays on without it until a new build comes"
                  : "; the song plays on without it";
}

void Player::NoteFault(const std::string& then) {
    if (faultTold_ || Host().Fault() == PluginFault::None) return;
    faultTold_ = true;
    order_.Lost();
    if (faultStatus_ == 0) faultStatus_ = FaultStatus(Host().Fault());
    Warn(Host().FaultLine() + then);
}

void Player::Wait(double seconds) {
    if (!actions_.empty() && nextAction_ < actions_.size())
        seconds = std::min(seconds, actions_[nextAction_].seconds - SessionSeconds());
    if (watch_) seconds = std::min(seconds, WatchPollSeconds);
    const double milliseconds = std::ceil(std::max(seconds, 0.0) * 1000);
    PumpHoldable(static_cast<DWORD>(std::min(milliseconds, 1000.0)));
}

void Player::ShowTitle() {
    if (songs_.empty()) return;
    window_.SetTitle(WindowTitle(Playing().song.name, SongPosition(),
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

void Player::ReadAhead() {
    // Fast, the song playing alone, a frame at a time; a song that loops alone as well.
    const uint64_t wanted =
        options_.fast ? 0
                      : clock_.Heard() +
                            static_cast<uint64_t>(std::ceil(clock_.Lead() * clock_.SampleRate()));
    for (size_t i = 0; i < songs_.size(); ++i) {
        QueuedSong& queued = songs_[i];
        if (i > 0 && !queued.streamed) StreamFollowing();
        if (!queued.streamed && !options_.fast) return;  // its stream begins when it plays
        SongFrames& frames = *queued.song.frames;
        const PcmFormat& format = frames.Format();
        const uint64_t until = wanted > queued.start ? queued.from + (wanted - queued.start) : 0;
        const auto read = frames.ReadAhead(until, [&](std::span<const uint8_t> pcm) {
            if (options_.fast) return;
            clock_.Play(format, pcm);
            if (i > 0) queued.handed.insert(queued.handed.end(), pcm.begin(), pcm.end());
        });
        // The song ends where its frames end; what was read of it plays.
        if (!read) {
            Warn(queued.song.source + ": " + read.error());
            songFailed_ = true;
        }
        if (options_.fast || !frames.Ended() || loop_ != Loop::None) return;
        if (i + 1 < songs_.size()) continue;
        if (queued.start + (frames.SamplesRead() - queued.from) >= wanted) return;
        if (nextIndex_ == playlist_->count) {
            clock_.Finish();  // the last song
            return;
        }
        // The next song's first sample follows this one's last, where the stream takes it.
        recorder_.EndProgressLine();
        if (!OpenNext()) {
            clock_.Finish();
            return;
        }
    }
}

void Player::StreamFollowing() {
    for (size_t i = 1; i < songs_.size(); ++i) {
        const QueuedSong& before = songs_[i - 1];
        QueuedSong& queued = songs_[i];
        if (!before.streamed || !before.song.frames->Ended()) return;
        if (queued.streamed) continue;
        const PcmFormat& format = queued.song.frames->Format();
        if (!clock_.Continues(format)) {
            clock_.Finish();  // another rate or other channels: a new stream when it plays
            return;
        }
        queued.streamed = true;
        queued.from = 0;
        queued.start = before.start + (before.song.frames->SamplesRead() - before.from);
        if (!queued.handed.empty()) clock_.Play(format, queued.handed);
    }
}

bool Player::OpenAt(size_t index) {
    auto opened = playlist_->open(index);
    if (!opened) {
        Warn(opened.error());
        songFailed_ = true;
        return false;
    }
    songs_.push_back(QueuedSong{std::move(*opened), index, false, 0, 0, {}});
    return true;
}

bool Player::OpenNext() {
    while (nextIndex_ < playlist_->count)
        if (OpenAt(nextIndex_++)) return true;
    return false;
}

void Player::RestartStream() {
    QueuedSong& playing = Playing();
    const SongFrames& frames = *playing.song.frames;
    clock_.Start(frames.Format());
    if (order_.Paused()) clock_.Pause();
    // What it read ahead while it waited for its turn, it hands again; from where it was sought,
    // it has handed nothing.
    playing.streamed = true;
    playing.start = 0;
    playing.from = frames.SamplesRead() - playing.handed.size() / frames.Format().FrameBytes();
    if (!playing.handed.empty()) clock_.Play(frames.Format(), playing.handed);
    for (size_t i = 1; i < songs_.size(); ++i) songs_[i].streamed = false;
    StreamFollowing();
}

void Player::CountSong() {
    songsBefore_ += SongPosition();
    framesInAll_ += Frames().FrameCount();
    secondsInAll_ += Frames().Seconds();
    recorder_.EndProgressLine();
}

void Player::BeginSong(bool streamed) {
    frame_ = 0;
    if (loop_ == Loop::Passage) loop_ = Loop::None;  // a passage is of its song
    markA_.reset();
    if (!options_.fast && !streamed) RestartStream();
    Playing().handed = {};  // what a new stream would hand again is what it reads from now on
    recorder_.BeginSong(Playing().index);
    order_.NextSong(Describe());
    ShowTitle();
}

void Player::EndSong(bool skipped) {
    CountSong();
    songs_.pop_front();
    if (songs_.empty() && !OpenNext()) {
        if (!options_.fast) clock_.Stop();
        return;
    }
    BeginSong(!skipped && Playing().streamed);
}

void Player::GoBack() {
    const size_t index = Playing().index;
    CountSong();
    songs_.clear();
    // Going back, a song that cannot be played is passed for the one before it; with none before
    // it that plays, the playlist goes on from the second song.
    for (size_t at = index; at-- > 0;) {
        if (OpenAt(at)) {
            nextIndex_ = at + 1;
            BeginSong(false);
            return;
        }
    }
    nextIndex_ = 1;
    if (!OpenNext()) {
        if (!options_.fast) clock_.Stop();
        return;
    }
    BeginSong(false);
}

double Player::Step() {
    if (AtPassageEnd()) {
        LoopPassage();
        return 0;
    }
    ReadAhead();
    SongFrames& song = Frames();
    if (song.HasFrame()) {
        if (options_.fast) {
            SendFrame();
            return 0;
        }
        // A frame is due once its first sample has been heard.
        const QueuedSong& playing = Playing();
        const uint64_t heard = clock_.Heard();
        const uint64_t due = playing.start + (frame_ * FrameSamples - playing.from);
        if (heard <= due) return SecondsOfFrames(due + 1 - heard);
        // A frame whose samples have all been heard already is behind the sound: a player skips
        // it and paints the one being heard. Not where pictures are saved, which name frames.
        if (!recorder_.KeepsEveryFrame() && heard >= due + FrameSamples) {
            song.TakeFrame(record_);
            ++frame_;
            ++skipped_;
            return 0;
        }
        SendFrame();
        return 0;
    }
    if (!song.Ended()) return PipePollSeconds;  // its pipe has not sent the next frame yet
    // Every frame is out; the song ends when its last sample has been heard.
    if (!options_.fast) {
        const QueuedSong& playing = Playing();
        const uint64_t end = playing.start + (song.SamplesRead() - playing.from);
        const uint64_t heard = clock_.Heard();
        if (heard < end) return SecondsOfFrames(end - heard);
    }
    SongOver(true);
    return 0;
}

result::Result<void, PlayFailure> Player::Play(Playlist& playlist) {
    playlist_ = &playlist;
    songs_.push_back(QueuedSong{std::move(playlist.first), 0, false, 0, 0, {}});
    if (const auto opened = recorder_.Open(Frames()); !opened)
        return result::Failure(PlayFailure{2, {opened.error()}});
    const auto started = order_.Start(Describe());
    if (Host().Fault() != PluginFault::None)
        return result::Failure(PlayFailure{FaultStatus(Host().Fault()), {Host().FaultLine()}});
    if (!started) return result::Failure(PlayFailure{1, {started.error()}});
    window_.onHeld = [this] { StepWhileHeld(); };

    const LONGLONG start = PerformanceNow();
    recorder_.BeginSong(0);
    if (!options_.fast) RestartStream();
    ShowTitle();
    while (!closing_ && !songs_.empty()) {
        HandleOutside();
        if (closing_ || songs_.empty()) break;
        if (skipping_) {
            skipping_ = false;
            if (std::exchange(back_, false))
                GoBack();
            else
                EndSong(true);
            continue;
        }
        ShowTitle();
        if (order_.Paused()) {
            Wait(1.0);
            continue;
        }
        if (const double idle = Step(); idle > 0) Wait(idle);
    }
    if (!songs_.empty()) {  // closed while it played
        CountSong();
        if (!options_.fast) clock_.Stop();
    }
    const double elapsed = Seconds(PerformanceNow() - start);

    window_.onHeld = nullptr;
    if (closing_)
        order_.Stop();
    else
        order_.PlayedOut();
    NoteFault("");

    std::printf("played %u of %u frames (%.2f s of audio) in %.2f s%s",
                static_cast<unsigned>(sent_), static_cast<unsigned>(framesInAll_), secondsInAll_,
                elapsed, options_.fast ? ", as fast as they went" : "");
    if (skipped_ > 0)
        std::printf(", %u skipped as they fell behind the sound", static_cast<unsigned>(skipped_));
    std::printf("\n");
    std::vector<std::string> failures = recorder_.Finish();
    // A build that hung or was of the wrong convention was told when it happened.
    if (faultStatus_ != 0) return result::Failure(PlayFailure{faultStatus_, std::move(failures)});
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

int FaultStatus(PluginFault fault) { return fault == PluginFault::Hang ? 1 : 2; }

result::Result<void, PlayFailure> PlayToPlugin(const PlayerSetup& setup, LoadedPlugin& plugin,
                                               Playlist& playlist) {
    return Player(setup, plugin).Play(playlist);
}

}  // namespace hostsim
