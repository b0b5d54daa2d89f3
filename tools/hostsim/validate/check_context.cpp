/*
 * Holds the state that the checks share and builds the messages they send. A CheckContext ties a
 * HostWatch to the probe host for its whole life, and makes the windows, the render buffers and
 * the resource watch only when first asked for. BeforeCheck and AfterCheck bracket a check;
 * AfterCheck gives back what the plug-in still holds and tells whether the next check needs a
 * fresh process. Instance pairs a reference with the context and sends records built on the stack,
 * which point to the constant samples or to the instance's own buffer.
 */
#include "check_context.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "host_watch.h"
#include "plugin_probe/resource_watch.h"

namespace hostsim {
namespace {

constexpr wchar_t WindowTitle[] = L"hostsim --validate";

}  // namespace

CheckContext::CheckContext(ProbeHost& probe, const Strictness& strictness, uint64_t randomSeed,
                           std::string plugin)
    : host(probe),
      settings(strictness),
      seed(randomSeed),
      pluginPath(std::move(plugin)),
      hostWatch_(std::make_unique<HostWatch>(probe)) {
    host.SetCallWatcher(hostWatch_.get());
}

// The host was given a plain pointer to the watch, so it is cleared here, before hostWatch_ is
// destroyed after this body.
CheckContext::~CheckContext() { host.SetCallWatcher(nullptr); }

void CheckContext::BeforeCheck(size_t check) { hostWatch_->BeginCheck(check); }

plugin_probe::ResourceWatch& CheckContext::Watch() {
    // The watch is built on the module the host has at this first call; after StopWatching, a
    // further call would build a new one.
    if (!watch_) watch_ = std::make_unique<plugin_probe::ResourceWatch>(host.Module());
    return *watch_;
}

bool CheckContext::AfterCheck() {
    hostWatch_->EndCheck();
    // The host watch has been ended above either way; without a resource watch there is nothing to
    // give back.
    if (!watch_) return false;
    using plugin_probe::ResourceKind;
    // Beyond this many left behind by one check, the next one starts in a fresh process.
    constexpr size_t ManyLeftBehind = 500;
    const size_t contexts = watch_->GiveBack(ResourceKind::WindowDc, checkStart_);
    const size_t objects = watch_->GiveBack(ResourceKind::GdiObject, checkStart_);
    // The failures are read ahead of Clear() below; a single refusal asks for a fresh process,
    // however few handles were left behind.
    const bool refused = watch_->Tally(ResourceKind::WindowDc).failed != 0 ||
                         watch_->Tally(ResourceKind::GdiObject).failed != 0;
    // Taken after the giving back, so that the next check's GiveBack starts from this point.
    checkStart_ = watch_->Sequence();
    watch_->Clear();
    // 300 contexts and 200 objects make 500 and are let pass; one more asks for a fresh process.
    return refused || contexts + objects > ManyLeftBehind;
}

void CheckContext::StopWatching() {
    watch_.reset();
    hostWatch_->StopWatchingImports();
}

// A render record and room behind it, for writes just past its end to land in.
struct CheckContext::RenderSlot {
    // Must stay ahead of `slack`, so that a write of up to 64 bytes past its end stays within the
    // slot.
    RenderData data{};
    uint8_t slack[64]{};
};

// Each slot is its own heap block, so a buffer keeps its address when the map grows. No slot is
// erased: a later instance with the same reference gets the same buffer.
RenderData& CheckContext::RenderBuffer(void* instance) {
    std::unique_ptr<RenderSlot>& slot = renderSlots_[instance];
    if (!slot) slot = std::make_unique<RenderSlot>();
    return slot->data;
}

PaintWindow& CheckContext::FirstWindow() {
    if (!first_) {
        first_ = std::make_unique<PaintWindow>(60, 60, WindowWidth, WindowHeight, WindowTitle);
        hostWatch_->AddWindow(first_->Handle());
    }
    return *first_;
}

PaintWindow& CheckContext::SecondWindow() {
    if (!second_) {
        // Each window stands a width and a gap of 20 to the right of the one before: left edges at
        // 60, 280 and 500.
        second_ = std::make_unique<PaintWindow>(60 + WindowWidth + 20, 60, WindowWidth,
                                                WindowHeight, WindowTitle);
        hostWatch_->AddWindow(second_->Handle());
    }
    return *second_;
}

PaintWindow& CheckContext::ThirdWindow() {
    if (!third_) {
        third_ = std::make_unique<PaintWindow>(60 + 2 * (WindowWidth + 20), 60, WindowWidth,
                                               WindowHeight, WindowTitle);
        hostWatch_->AddWindow(third_->Handle());
    }
    return *third_;
}

std::string NoInstance(ResultCode answer) {
    if (answer == ResultOk) return "\"init\" answered 0 (ok) but wrote no instance reference";
    return "\"init\" answered " + plugin_host::AnswerText(answer);
}

std::optional<CheckOutcome> WithoutHandler(CheckContext& context) {
    if (context.host.Handler()) return std::nullopt;
    return NotRun(context.host.NoHandlerReason());
}

const TrackRecord& SampleTrack() {
    static const TrackRecord track = [] {
        TrackRecord record{};
        std::strcpy(reinterpret_cast<char*>(record.bytes), "hostsim --validate: a track");
        return record;
    }();
    return track;
}

const StreamRecord& SampleStream() {
    static const StreamRecord stream = [] {
        StreamRecord record{};
        std::strcpy(reinterpret_cast<char*>(record.bytes),
                    "hostsim --validate: PCM, 44100 Hz, 2 channels");
        return record;
    }();
    return stream;
}

const RenderData& SampleRender(size_t which) {
    static const std::vector<RenderData> records = [] {
        std::vector<RenderData> made;
        const auto fill = [&](auto sample) {
            RenderData record{};
            record.leadByte = 0x5A;
            for (int channel = 0; channel < RenderChannels; ++channel)
                for (int i = 0; i < RenderSamples; ++i)
                    record.wave[channel][i] = sample(channel, i);
            std::memset(record.tail, 0x5A, sizeof record.tail);
            made.push_back(record);
        };
        const double pi = 3.14159265358979323846;
        fill([](int, int) -> uint8_t { return 128; });                // silence
        // 1 and 255 lie 127 either side of 128, the byte for silence.
        fill([](int, int i) -> uint8_t { return i % 2 ? 255 : 1; });  // full scale
        fill([](int channel, int) -> uint8_t {
            return channel == 0 ? 255 : 128;
        });  // channel 0 alone
        fill(
            [](int channel, int) -> uint8_t { return channel == 1 ? 1 : 128; });  // channel 1 alone
        fill([](int, int) -> uint8_t { return 0; });                              // the lowest byte
        for (int shape = 1; shape <= 11; ++shape)
            fill([&](int channel, int i) -> uint8_t {
                // Shape 11 on channel 1 gives 110 + 10 = 120, so the samples stay within 8 to 248
                // and fit a byte.
                const double level = 20.0 * shape / 2.0 + 10.0 * channel;
                return static_cast<uint8_t>(
                    128 + std::lround(level * std::sin(2 * pi * (shape + channel) * i / 512.0)));
            });
        return made;
    }();
    // Five fixed records and eleven waves make 16, so 16 gives silence again and 17 full scale.
    return records[which % records.size()];
}

ResultCode Instance::Show(HWND window, HostRect rect, FourCharCode code) const {
    // Lives in this call's stack frame, so the plug-in may use it only until Send returns.
    WindowInfo info{window, rect, 0};
    return Send(code, &info);
}

ResultCode Instance::Render(const RenderData* data, uint32_t stamp) const {
    RenderData& buffer = context->RenderBuffer(ref);
    // Copies the record alone, so the slack keeps whatever was written there. With null data the
    // buffer keeps its last samples and the message carries a null pointer.
    if (data) buffer = *data;
    RenderInfo info{data ? &buffer : nullptr, stamp};
    return Send(CodeVrnd, &info);
}

// Points to the shared samples themselves, where Render sends a copy; a false flag sends a null
// pointer in that place.
ResultCode Instance::Play(bool withTrack, bool withStream, FourCharCode code) const {
    PlaybackInfo info{withTrack ? &SampleTrack() : nullptr, withStream ? &SampleStream() : nullptr};
    return Send(code, &info);
}

}  // namespace hostsim
