#include "audio_output.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace hostsim {

namespace {

// Plays nothing and counts frames as a device does: from the first frames written, at the
// format's rate by the performance counter, standing still while paused or when every frame
// written has been counted (as a device that runs dry does), and never more than a fifth of a
// second ahead of the frames written.
class ClockOutput final : public AudioOutput {
public:
    result::Result<void> Open(const PcmFormat& format) override {
        Close();
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        counterFrequency_ = frequency.QuadPart;
        sampleRate_ = format.sampleRate;
        frameBytes_ = format.FrameBytes();
        open_ = true;
        return {};
    }

    size_t Room() override {
        if (!open_) return 0;
        const uint64_t played = Advance();
        const uint64_t ahead = written_ - played;
        const uint64_t most = sampleRate_ / 5;
        return ahead < most ? static_cast<size_t>(most - ahead) : 0;
    }

    result::Result<void> Write(std::span<const uint8_t> bytes) override {
        Advance();
        written_ += bytes.size() / frameBytes_;
        return {};
    }

    result::Result<uint64_t> PlayedFrames() override { return Advance(); }

    void Pause() override {
        Advance();
        paused_ = true;
    }

    void Resume() override {
        Advance();
        paused_ = false;
    }

    void Close() override {
        open_ = paused_ = false;
        written_ = played_ = 0;
        remainder_ = 0;
        lastAt_ = 0;
    }

    const char* Name() const override { return "the clock"; }

private:
    uint64_t Advance() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (lastAt_ != 0 && !paused_ && played_ < written_) {
            // Whole frames of the ticks since the last look; the remainder carries over.
            const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - lastAt_);
            const uint64_t scaled = ticks * sampleRate_ + remainder_;
            const uint64_t frames = scaled / static_cast<uint64_t>(counterFrequency_);
            remainder_ = scaled % static_cast<uint64_t>(counterFrequency_);
            played_ = std::min(played_ + frames, written_);
            if (played_ == written_) remainder_ = 0;
        }
        lastAt_ = now.QuadPart;
        return played_;
    }

    bool open_ = false;
    bool paused_ = false;
    uint32_t sampleRate_ = 0;
    size_t frameBytes_ = 1;
    LONGLONG counterFrequency_ = 1;
    uint64_t written_ = 0;
    uint64_t played_ = 0;
    uint64_t remainder_ = 0;
    LONGLONG lastAt_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeClockOutput() { return std::make_unique<ClockOutput>(); }

OpenedOutput OpenAudioOutput(const PcmFormat& format, OutputChoice choice) {
    OpenedOutput opened;
    if (choice != OutputChoice::Mute) {
        std::vector<std::unique_ptr<AudioOutput> (*)()> makers;
        if (choice != OutputChoice::WaveOut) makers.push_back(MakeWasapiOutput);
        if (choice != OutputChoice::Wasapi) makers.push_back(MakeWaveOutOutput);
        std::string reasons;
        for (auto make : makers) {
            std::unique_ptr<AudioOutput> output = make();
            const auto started = output->Open(format);
            if (started) {
                opened.output = std::move(output);
                return opened;
            }
            reasons += (reasons.empty() ? "" : "; ") + started.error();
        }
        opened.fallbackNote = reasons;
    }
    opened.output = MakeClockOutput();
    static_cast<void>(opened.output->Open(format));  // the clock opens every format
    return opened;
}

}  // namespace hostsim
