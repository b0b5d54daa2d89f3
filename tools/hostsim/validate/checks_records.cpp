// The host's records are the host's: every record of a run through the protocol is placed by
// GuardedRecords, so that reading past its end, writing into a record the plug-in only reads,
// and using one after its message has been answered each show, in the protocol's words.
#include "checks.h"
#include "guarded_records.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Joined;

CheckOutcome CheckHandlerRecords(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    plugin_host::Host& host = context.host.Host();
    GuardedRecords records;
    size_t sent = 0;

    // The entry's "init" again, with its record placed so.
    PluginInitInfo entryInfo{};
    host.FillEntryRecord(entryInfo);
    records.Begin(CodeInit, "the entry's");
    auto* guardedEntry = records.Place(entryInfo, "init record");
    host.SendEntryInit(ResultOk, guardedEntry);
    records.End();
    ++sent;

    // The handler's "init": the instance reference is the plug-in's to write.
    VisualInitInfo initInfo{};
    host.FillInitInfo(initInfo);
    records.Begin(CodeInit, "the handler's");
    auto* guardedInit = records.Place(initInfo, "init record",
                                      offsetof(VisualInitInfo, instanceRef), sizeof(void*));
    ResultCode created = ResultOk;
    void* const ref = host.CreateInstance(&created, guardedInit);
    records.End();
    ++sent;
    if (!ref) return Failed(NoInstance(created));

    const HWND window = context.FirstWindow().Handle();
    const auto send = [&](FourCharCode code, void* record) {
        host.SendToHandler(ref, code, record);
        records.End();
        ++sent;
    };
    const auto show = [&](FourCharCode code, HostRect rect) {
        records.Begin(code);
        send(code, records.Place(WindowInfo{window, rect, 0}, "window record"));
    };
    const auto play = [&](FourCharCode code) {
        records.Begin(code);
        PlaybackInfo playback{records.Place(SampleTrack(), "track description"),
                              records.Place(SampleStream(), "stream description")};
        send(code, records.Place(playback, "playback record"));
    };
    uint32_t stamp = 0;
    const auto render = [&](size_t which) {
        records.Begin(CodeVrnd);
        RenderInfo info{records.Place(SampleRender(which), "render record"), stamp += 11};
        send(CodeVrnd, records.Place(info, "record"));
    };
    const auto plain = [&](FourCharCode code) {
        records.Begin(code);
        send(code, nullptr);
    };
    show(CodeShow, InnerRect);
    play(CodeVply);
    for (size_t frame = 0; frame < 8; ++frame) {
        render(frame);
        plain(CodeNull);
        if (frame % 3 == 2) plain(CodeVupd);
    }
    play(CodeCtrk);
    render(9);
    plain(CodeVpau);
    plain(CodeNull);
    plain(CodeVupd);
    plain(CodeVunp);
    render(10);
    show(CodeSwin, OtherRect);
    plain(CodeVupd);
    plain(CodeVstp);
    plain(CodeHide);
    plain(CodeVupd);
    records.Begin(CodeClr);
    send(CodeClr, nullptr);
    if (!records.Faults().empty()) return Failed(Joined(records.Faults(), "; "));
    return Passed(Grouped(sent) +
                  " messages, each record ending at an inaccessible page, read-only during its "
                  "message (but the instance reference of \"init\") and inaccessible after it: "
                  "none read or written out of bounds, none used after its message");
}

}  // namespace hostsim
