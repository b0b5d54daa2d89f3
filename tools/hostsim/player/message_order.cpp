#include "message_order.h"

#include <cstdio>

#include "plugin_host/answer_text.h"

namespace hostsim {

void MessageOrder::Send(FourCharCode code, void* record, const char* detail) {
    channel_.Send(code, record, detail);
}

void MessageOrder::SendWindow(FourCharCode code) {
    const TargetWindow window = channel_.Window();
    WindowInfo target{};
    target.window = window.handle;
    target.rect = window.rect;
    char detail[96] = "(WindowInfo)";
    if (code == CodeSwin)
        std::snprintf(detail, sizeof detail, "(WindowInfo, client area %d x %d, rect %d %d %d %d)",
                      window.clientWidth, window.clientHeight, target.rect.top, target.rect.left,
                      target.rect.bottom, target.rect.right);
    Send(code, &target, detail);
    shown_ = true;
}

result::Result<void> InstanceMade(ResultCode initAnswer) {
    if (initAnswer == ResultOk) return {};
    return result::Failure(
        "the plug-in refused to create an instance: its handler answered \"init\" with " +
        plugin_host::AnswerText(initAnswer));
}

result::Result<void> MessageOrder::Start(PlaybackInfo& playing) {
    if (auto made = InstanceMade(channel_.CreateInstance()); !made) return made;
    Join(playing);
    return {};
}

void MessageOrder::Join(PlaybackInfo& playing) {
    live_ = true;
    if (!channel_.Window().minimised) SendWindow(CodeShow);
    channel_.Pump();
    Send(CodeVply, &playing, "(PlaybackInfo)");
    if (paused_) Send(CodeVpau);
    if (!on_) Send(CodeVoff);
}

void MessageOrder::Lost() {
    live_ = false;
    shown_ = false;
}

void MessageOrder::NextSong(PlaybackInfo& playing) {
    if (live_) Send(CodeCtrk, &playing, "(PlaybackInfo)");
}

void MessageOrder::Frame(RenderInfo& render, const char* detail,
                         const std::function<void()>& painted) {
    if (!Painting()) return;
    Send(CodeVrnd, &render, detail);
    painted();
    Send(CodeNull);
}

// Switched off, the visualizer keeps its window: it learns of each change to it.
void MessageOrder::Resized() {
    if (live_ && shown_) SendWindow(CodeSwin);
}

void MessageOrder::Minimised() {
    if (live_ && shown_) Send(CodeHide);
    shown_ = false;
}

void MessageOrder::Restored() {
    if (live_ && !shown_) SendWindow(CodeShow);
}

void MessageOrder::Repaint() {
    if (Painting()) Send(CodeVupd, nullptr, "(window repaint)");
}

void MessageOrder::Pause() {
    if (paused_) return;
    paused_ = true;
    if (live_) Send(CodeVpau);
}

void MessageOrder::Resume() {
    if (!paused_) return;
    paused_ = false;
    if (live_) Send(CodeVunp);
}

void MessageOrder::Settings() {
    if (live_) Send(CodeSetp);
}

void MessageOrder::SwitchOff() {
    if (!on_) return;
    on_ = false;
    if (live_) Send(CodeVoff);
}

void MessageOrder::SwitchOn() {
    if (on_) return;
    on_ = true;
    if (!live_) return;
    Send(CodeVon);
    Repaint();
}

void MessageOrder::Event(const HostEventRecord& event) {
    if (!Painting()) return;
    HostEventRecord record = event;
    char detail[96];
    std::snprintf(detail, sizeof detail, "(HostEventRecord, message 0x%04X, 0x%X, 0x%X, time %u)",
                  static_cast<unsigned>(record.message), static_cast<unsigned>(record.wParam),
                  static_cast<unsigned>(record.lParam), static_cast<unsigned>(record.time));
    Send(CodeVevt, &record, detail);
}

void MessageOrder::Stop() {
    if (!live_) return;
    Send(CodeVstp);
    channel_.Pump();
    if (shown_) Send(CodeHide);
    shown_ = false;
    Send(CodeClr);
    live_ = false;
}

void MessageOrder::PlayedOut() {
    if (!live_) return;
    Send(CodeVpau);
    channel_.Pump();
    Send(CodeVunp);
    Stop();
}

}  // namespace hostsim
