// The order in which a player sends its messages: the handler's "init", "show" with the host's
// window, "vply" with a track and a stream record for the first song and "ctrk" with those of each
// song after it, one "vrnd" per frame of audio with a "null" after each, then "vpau", "vunp",
// "vstp", "hide" and the handler's "clr ". In between, what the user does: a new size of the
// window sends "swin", minimising "hide" and restoring "show"; a pause "vpau" and a resume "vunp";
// skipping "ctrk" with the next song (or the one before); closing the window ends the playback
// with "vstp", "hide" and "clr ". The player's menu sends "setp" (the visualizer's settings) and
// "voff" and "von " (the visualizer switched off and on: while off it gets no frames, repaints
// or events, and once on again a "vupd" repaints it); a key or a click of the mouse that the
// player does not use itself goes on as "vevt" (host_event_record.h). A seek, a loop, the volume
// and a mute send nothing of their own: the frames that follow come from the new place, or are
// what they would have been. With a watch, each new build of the plug-in takes the old one's place
// at the same point of the song, and is told of a pause and of the visualizer switched off: it
// makes its instance while the old one plays, so that a build that refuses one leaves the old one
// playing. An instance that stops answering is sent nothing more.
//
// MessageOrder keeps what the plug-in has been told (whether it has an instance, the window, a
// pause) and turns each thing that happens to the playback into the messages that this order
// calls for then, through a PluginChannel: the plug-in's handler and the window it paints in.
#pragma once

#include <windows.h>

#include <functional>

#include "host_event_record.h"
#include "plugin/host_interface.h"
#include "result/result.h"

namespace hostsim {

// The window as the plug-in is handed it.
struct TargetWindow {
    HWND handle = nullptr;
    HostRect rect{};      // the drawing rectangle, in client coordinates
    int clientWidth = 0;  // the client area, which the trace of "swin" names
    int clientHeight = 0;
    bool minimised = false;  // on the taskbar: nothing to paint in
};

// What the messages go through: the visual handler of the plug-in's one current instance, and the
// window it paints in. hostsim's (player_channel.h) is a loaded library and the host's window.
class PluginChannel {
public:
    virtual ~PluginChannel() = default;
    // The handler's "init"; on ResultOk the later messages go to the instance it made.
    virtual ResultCode CreateInstance() = 0;
    // `code` with `record` (or none) to the instance's handler; `detail` describes the record
    // for the trace.
    virtual ResultCode Send(FourCharCode code, void* record, const char* detail) = 0;
    virtual TargetWindow Window() const = 0;
    // Lets the window handle what waits (the plug-in's painting, a repaint) before the next
    // message.
    virtual void Pump() = 0;
};

// ResultOk from the handler's "init", or the line that says the plug-in refused an instance.
result::Result<void> InstanceMade(ResultCode initAnswer);

class MessageOrder {
public:
    explicit MessageOrder(PluginChannel& channel) : channel_(channel) {}
    MessageOrder(const MessageOrder&) = delete;
    MessageOrder& operator=(const MessageOrder&) = delete;

    // The plug-in has an instance: its "init" answered ResultOk, no "clr " since.
    bool Live() const { return live_; }
    // The instance has the window: "show" sent, no "hide" since.
    bool Shown() const { return shown_; }
    // The user paused; the pause holds for an instance started meanwhile.
    bool Paused() const { return paused_; }
    // The visualizer is on: not switched off by the user.
    bool On() const { return on_; }
    // Frames, repaints and events go to the plug-in.
    bool Painting() const { return live_ && shown_ && on_; }

    // A new instance joins the playback where it stands, playing `playing`: "init", then Join's.
    // Or one line why the plug-in has no instance.
    result::Result<void> Start(PlaybackInfo& playing);
    // An instance that the channel has made already (its "init" answered ResultOk) joins the
    // playback: "show" unless the window is minimised, "vply", "vpau" when paused and "voff" when
    // switched off.
    void Join(PlaybackInfo& playing);
    // The instance no longer answers (its build hangs, or is of the wrong calling convention):
    // nothing more goes to it, not even the messages that end it.
    void Lost();
    // The next song of the playlist, as its first frame is due: "ctrk" to an instance.
    void NextSong(PlaybackInfo& playing);
    // One frame while Painting(): "vrnd" with `render`, `painted` (the window as the plug-in
    // left it), then "null".
    void Frame(RenderInfo& render, const char* detail, const std::function<void()>& painted);

    // The window's events.
    void Resized();    // "swin" with its new size
    void Minimised();  // "hide"
    void Restored();   // "show"
    void Repaint();    // "vupd"

    // The user's pause and resume: "vpau" and "vunp" to an instance.
    void Pause();
    void Resume();

    // The player's menu: the visualizer's settings ("setp"), and the visualizer switched off
    // ("voff") and on ("von ", then "vupd"), each once. A switch holds for an instance started
    // meanwhile.
    void Settings();
    void SwitchOff();
    void SwitchOn();
    // A message of the window that the player does not use itself: "vevt" with its record.
    void Event(const HostEventRecord& event);

    // The instance ends: "vstp", "hide" while it has the window, "clr ". Nothing without one.
    void Stop();
    // The playlist has played to its end: "vpau", "vunp", then Stop's.
    void PlayedOut();

private:
    void Send(FourCharCode code, void* record = nullptr, const char* detail = "");
    void SendWindow(FourCharCode code);

    PluginChannel& channel_;
    bool live_ = false;
    bool shown_ = false;
    bool paused_ = false;
    bool on_ = true;
};

}  // namespace hostsim
