// WASAPI in shared mode on the default render device, fed from the player's loop: the device's
// buffer holds half a second, so the loop tops it up each frame and a slow frame of the plug-in
// does not starve it. The played position comes from IAudioClock.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio_output.h"
#include "pcm_wave_format.h"
#include "win32/system_message.h"
#include "win32/unique_handle.h"

namespace hostsim {

using result::Failure;
using win32::UniqueCom;

namespace {

constexpr REFERENCE_TIME BufferDuration = 5'000'000;  // 100-ns units: half a second
// Formats the mixer does not take as they are; older systems know neither flag and refuse it.
constexpr DWORD ConvertFlags =
    0x80000000 /* AUTOCONVERTPCM */ | 0x08000000 /* SRC_DEFAULT_QUALITY */;

std::string HresultText(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    const char* known = nullptr;
    switch (result) {
        case static_cast<HRESULT>(0x80070490):
            known = "no audio device";
            break;
        case AUDCLNT_E_UNSUPPORTED_FORMAT:
            known = "the device does not take this format";
            break;
        case AUDCLNT_E_DEVICE_INVALIDATED:
            known = "the device has gone";
            break;
        case AUDCLNT_E_SERVICE_NOT_RUNNING:
            known = "the audio service is not running";
            break;
        default:
            break;
    }
    const std::string said = known ? known : win32::SystemMessage(static_cast<DWORD>(result));
    return said.empty() ? std::string(code) : std::string(code) + " (" + said + ")";
}

Failure<std::string> Refused(const char* step, HRESULT result) {
    return Failure(std::string("WASAPI: ") + step + " failed with " + HresultText(result));
}

class WasapiOutput final : public AudioOutput {
public:
    ~WasapiOutput() override { Close(); }

    result::Result<void> Open(const PcmFormat& format) override {
        Close();
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        auto opened = OpenStream(format);
        if (!opened) Close();
        return opened;
    }

    size_t Room() override {
        if (!client_) return 0;
        UINT32 padding = 0;
        if (FAILED(client_.get()->GetCurrentPadding(&padding))) return 0;
        return padding < bufferFrames_ ? bufferFrames_ - padding : 0;
    }

    result::Result<void> Write(std::span<const uint8_t> bytes) override {
        if (!render_) return Failure(std::string("WASAPI: no stream is open"));
        const UINT32 frames = static_cast<UINT32>(bytes.size() / frameBytes_);
        if (frames == 0) return {};
        BYTE* into = nullptr;
        if (const HRESULT got = render_.get()->GetBuffer(frames, &into); FAILED(got))
            return Refused("GetBuffer", got);
        std::memcpy(into, bytes.data(), size_t{frames} * frameBytes_);
        if (const HRESULT released = render_.get()->ReleaseBuffer(frames, 0); FAILED(released))
            return Refused("ReleaseBuffer", released);
        written_ += frames;
        if (!started_ && !paused_) {
            if (const HRESULT began = client_.get()->Start(); FAILED(began))
                return Refused("Start", began);
            started_ = true;
        }
        return {};
    }

    // The clock moves in steps (10 to 20 ms under Wine), and is asked at moments of the
    // player's choosing, so a step is seen late. Between steps the answer runs on at the song's
    // rate by the performance counter from an anchor, kept between the clock's position and that
    // position plus the largest step seen: the anchor moves only when the answer would leave that
    // band. Never past what was written, never backwards.
    result::Result<uint64_t> PlayedFrames() override {
        if (!clock_) return uint64_t{0};
        UINT64 position = 0;
        if (const HRESULT got = clock_.get()->GetPosition(&position, nullptr); FAILED(got))
            return Refused("GetPosition", got);
        const uint64_t frames = position * sampleRate_ / clockFrequency_;
        if (frames > lastStep_) largestStep_ = std::max(largestStep_, frames - lastStep_);
        lastStep_ = frames;
        const LONGLONG now = Now();
        uint64_t estimate = frames;
        if (started_ && !paused_ && frames > 0) {
            if (anchorAt_ == 0) Anchor(now, frames);
            estimate = anchorFrames_ + static_cast<uint64_t>(now - anchorAt_) * sampleRate_ /
                                           static_cast<uint64_t>(counterFrequency_);
            if (estimate < frames) Anchor(now, estimate = frames);
            if (estimate > frames + largestStep_) Anchor(now, estimate = frames + largestStep_);
        }
        estimate = std::min(std::max(estimate, lastAnswer_), written_);
        lastAnswer_ = estimate;
        return estimate;
    }

    void Pause() override {
        if (paused_) return;
        paused_ = true;
        if (started_ && client_) client_.get()->Stop();
        anchorAt_ = 0;
    }

    void Resume() override {
        if (!paused_) return;
        paused_ = false;
        if (started_ && client_) client_.get()->Start();
    }

    void Close() override {
        if (client_ && started_) client_.get()->Stop();
        clock_.reset();
        render_.reset();
        client_.reset();
        started_ = paused_ = false;
        written_ = lastStep_ = lastAnswer_ = largestStep_ = anchorFrames_ = 0;
        anchorAt_ = 0;
        if (comStarted_) CoUninitialize();
        comStarted_ = false;
    }

    const char* Name() const override { return "WASAPI"; }

private:
    result::Result<void> OpenStream(const PcmFormat& format) {
        UniqueCom<IMMDeviceEnumerator> devices;
        {
            IMMDeviceEnumerator* raw = nullptr;
            const HRESULT made =
                CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                 __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&raw));
            devices.reset(raw);
            if (FAILED(made)) return Refused("creating the device enumerator", made);
        }
        UniqueCom<IMMDevice> device;
        {
            IMMDevice* raw = nullptr;
            const HRESULT found = devices.get()->GetDefaultAudioEndpoint(eRender, eConsole, &raw);
            device.reset(raw);
            if (FAILED(found)) return Refused("finding the default output device", found);
        }
        {
            IAudioClient* raw = nullptr;
            const HRESULT activated = device.get()->Activate(
                __uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&raw));
            client_.reset(raw);
            if (FAILED(activated)) return Refused("activating the device", activated);
        }
        const WAVEFORMATEXTENSIBLE wave = WaveFormatOf(format);
        const auto* header = reinterpret_cast<const WAVEFORMATEX*>(&wave);
        HRESULT initialised = client_.get()->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, BufferDuration,
                                                        0, header, nullptr);
        if (initialised == AUDCLNT_E_UNSUPPORTED_FORMAT)
            initialised = client_.get()->Initialize(AUDCLNT_SHAREMODE_SHARED, ConvertFlags,
                                                    BufferDuration, 0, header, nullptr);
        if (FAILED(initialised)) return Refused("opening a stream of this format", initialised);
        UINT32 frames = 0;
        if (const HRESULT sized = client_.get()->GetBufferSize(&frames); FAILED(sized))
            return Refused("asking the buffer's size", sized);
        bufferFrames_ = frames;
        {
            IAudioRenderClient* raw = nullptr;
            const HRESULT got = client_.get()->GetService(__uuidof(IAudioRenderClient),
                                                          reinterpret_cast<void**>(&raw));
            render_.reset(raw);
            if (FAILED(got)) return Refused("getting the render service", got);
        }
        {
            IAudioClock* raw = nullptr;
            const HRESULT got =
                client_.get()->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&raw));
            clock_.reset(raw);
            if (FAILED(got)) return Refused("getting the clock", got);
        }
        UINT64 frequency = 0;
        if (const HRESULT asked = clock_.get()->GetFrequency(&frequency);
            FAILED(asked) || frequency == 0)
            return Refused("asking the clock's frequency", FAILED(asked) ? asked : E_FAIL);
        clockFrequency_ = frequency;
        frameBytes_ = format.FrameBytes();
        sampleRate_ = format.sampleRate;
        LARGE_INTEGER counter;
        QueryPerformanceFrequency(&counter);
        counterFrequency_ = counter.QuadPart;
        return {};
    }

    void Anchor(LONGLONG at, uint64_t frames) {
        anchorAt_ = at;
        anchorFrames_ = frames;
    }

    static LONGLONG Now() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }

    UniqueCom<IAudioClient> client_;
    UniqueCom<IAudioRenderClient> render_;
    UniqueCom<IAudioClock> clock_;
    bool comStarted_ = false;
    bool started_ = false;  // Start is called with the first frames written
    bool paused_ = false;
    UINT32 bufferFrames_ = 0;
    size_t frameBytes_ = 1;
    uint32_t sampleRate_ = 0;
    uint64_t clockFrequency_ = 1;
    LONGLONG counterFrequency_ = 1;
    uint64_t written_ = 0;
    uint64_t lastStep_ = 0;      // the clock's position when last asked, in frames
    uint64_t largestStep_ = 0;   // the largest move seen
    LONGLONG anchorAt_ = 0;      // the answer is anchorFrames_ at anchorAt_ and runs on from
    uint64_t anchorFrames_ = 0;  // there; 0: no anchor since the stream last started
    uint64_t lastAnswer_ = 0;    // the answers never go back
};

}  // namespace

std::unique_ptr<AudioOutput> MakeWasapiOutput() { return std::make_unique<WasapiOutput>(); }

}  // namespace hostsim
