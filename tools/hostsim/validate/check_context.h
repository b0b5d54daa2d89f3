// What a check works with while it runs in the validator's child process, and the small pieces
// the checks share: the records of ours they send, an instance to send to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "check_table.h"
#include "plugin/host_interface.h"
#include "plugin_host/paint_window.h"
#include "probe_host.h"

namespace plugin_probe {
class ResourceWatch;
}

namespace hostsim {

class HostWatch;

using plugin_host::PaintWindow;

struct CheckContext {
    CheckContext(ProbeHost& probe, const Strictness& strictness, uint64_t randomSeed,
                 std::string plugin);
    ~CheckContext();

    ProbeHost& host;
    Strictness settings;
    uint64_t seed;
    std::string pluginPath;

    // The windows of the checks, side by side, made when first asked for.
    PaintWindow& FirstWindow();
    PaintWindow& SecondWindow();
    PaintWindow& ThirdWindow();

    // What the loaded plug-in takes and gives back, watched from the first call on until the
    // DLL is unloaded: one watch for every check, so that what one check's plug-in leaked is
    // known to the next. A check that counts starts with Clear().
    plugin_probe::ResourceWatch& Watch();
    // After every check: the device contexts and GDI objects that the plug-in took during it and
    // still holds are given back. True when it left so many behind, or took so many that the
    // system refused some, that the next check must start in a fresh process: a process has a
    // few ten thousand GDI handles in all, and a device context released late may keep its
    // handle (Wine keeps every window DC it ever made), so what one check leaked would starve
    // the next and change what it counts.
    bool AfterCheck();
    // Before the DLL is unloaded: its imports are given back.
    void StopWatching();

    // The host's world around every call and every check (host_watch.h): the windows above are
    // among the host's windows it watches. BeforeCheck starts a check; AfterCheck ends it.
    HostWatch& HostState() { return *hostWatch_; }
    void BeforeCheck(size_t check);

    // The host's buffer of render samples for `instance`, made when first asked for and kept as
    // long as the context, as a player keeps one for each instance it plays to. Instance::Render
    // fills it anew for each "vrnd", so that a plug-in that writes into the samples (or just past
    // them, into the slack behind) changes nothing that later messages get, and one that reads
    // them again later reads its own; handler.records is the check that finds such uses.
    RenderData& RenderBuffer(void* instance);

private:
    struct RenderSlot;
    std::unique_ptr<PaintWindow> first_;
    std::unique_ptr<PaintWindow> second_;
    std::unique_ptr<PaintWindow> third_;
    std::unique_ptr<plugin_probe::ResourceWatch> watch_;
    uint64_t checkStart_ = 0;  // the watch's sequence when the check began
    std::unordered_map<void*, std::unique_ptr<RenderSlot>> renderSlots_;  // by instance reference
    std::unique_ptr<HostWatch> hostWatch_;
};

// Why the handler's "init" gave no instance: its answer, or no reference with a 0.
std::string NoInstance(ResultCode answer);

// NotRun when the plug-in has no handler to call (no export, no registration, or a handler
// outside its code); nothing when it has one.
std::optional<CheckOutcome> WithoutHandler(CheckContext& context);

// The background of the windows: a colour a plug-in is unlikely to paint, so that what still
// shows it was not painted.
constexpr COLORREF Background = RGB(13, 57, 201);

// Drawing rectangles in the checks' windows (both 200 x 150): well inside, and a second one
// elsewhere for "swin".
constexpr int WindowWidth = 200;
constexpr int WindowHeight = 150;
constexpr HostRect InnerRect{30, 40, 110, 160};  // top, left, bottom, right
constexpr HostRect OtherRect{10, 10, 60, 90};

// Records of ours for the messages that take one. The host owns them; they live as long as the
// program, as a host's would while it plays.
const TrackRecord& SampleTrack();
const StreamRecord& SampleStream();
// One of a few render records: silence, full scale, each channel alone, and waves of several
// shapes; `which` picks one, any number will do.
const RenderData& SampleRender(size_t which);

// One instance of the plug-in's visualizer, and the messages of the protocol with their records.
struct Instance {
    CheckContext* context;
    void* ref;

    ResultCode Send(FourCharCode code, void* record = nullptr) const {
        return context->host.Send(ref, code, record);
    }
    ResultCode Show(HWND window, HostRect rect, FourCharCode code = CodeShow) const;
    ResultCode Render(const RenderData* data, uint32_t stamp) const;
    ResultCode Play(bool withTrack = true, bool withStream = true,
                    FourCharCode code = CodeVply) const;
    ResultCode Clear() const { return Send(CodeClr); }
};

}  // namespace hostsim
