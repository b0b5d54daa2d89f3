// waveOut, for a system without WASAPI: a ring of blocks handed to the device in turn, each
// Write one block. Its position is that of waveOutGetPosition, which on some systems counts the
// frames handed to the system's own buffer rather than those heard; and a device that has gone
// may go on answering success while its position stands still, so a position that stands still
// for two seconds while frames wait is an error.
#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio_output.h"
#include "pcm_wave_format.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr size_t BlockCount = 8;
constexpr unsigned BlockMilliseconds = 60;  // eight of them: about half a second
constexpr unsigned StallMilliseconds = 2000;
constexpr DWORD TailMilliseconds = 1000;  // the longest wait for the last blocks at the end

std::string MmText(MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || text[0] == '\0')
        std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(result));
    else
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " (error %u)",
                      static_cast<unsigned>(result));
    return text;
}

Failure<std::string> Refused(const char* step, MMRESULT result) {
    return Failure(std::string("waveOut: ") + step + " failed with " + MmText(result));
}

class WaveOutOutput final : public AudioOutput {
public:
    ~WaveOutOutput() override { Close(); }

    result::Result<void> Open(const PcmFormat& format) override {
        Close();
        const WAVEFORMATEXTENSIBLE wave = WaveFormatOf(format);
        HWAVEOUT device = nullptr;
        if (const MMRESULT opened =
                waveOutOpen(&device, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(&wave), 0,
                            0, CALLBACK_NULL);
            opened != MMSYSERR_NOERROR)
            return Refused("waveOutOpen", opened);
        device_ = device;
        lastMove_ = GetTickCount();
        frameBytes_ = format.FrameBytes();
        blockFrames_ = format.sampleRate * BlockMilliseconds / 1000;
        for (Block& block : blocks_) {
            block.bytes.assign(blockFrames_ * frameBytes_, 0);
            block.header = WAVEHDR{};
        }
        return {};
    }

    size_t Room() override {
        if (!device_) return 0;
        return Reclaim() ? blockFrames_ : 0;
    }

    result::Result<void> Write(std::span<const uint8_t> bytes) override {
        if (!device_) return Failure(std::string("waveOut: no stream is open"));
        const size_t frames = std::min(bytes.size() / frameBytes_, blockFrames_);
        if (frames == 0) return {};
        Block* free = Reclaim();
        if (!free) return Failure(std::string("waveOut: every block is still playing"));
        std::memcpy(free->bytes.data(), bytes.data(), frames * frameBytes_);
        free->header = WAVEHDR{};
        free->header.lpData = reinterpret_cast<LPSTR>(free->bytes.data());
        free->header.dwBufferLength = static_cast<DWORD>(frames * frameBytes_);
        if (const MMRESULT prepared = waveOutPrepareHeader(device_, &free->header, sizeof(WAVEHDR));
            prepared != MMSYSERR_NOERROR)
            return Refused("waveOutPrepareHeader", prepared);
        free->prepared = true;
        if (const MMRESULT queued = waveOutWrite(device_, &free->header, sizeof(WAVEHDR));
            queued != MMSYSERR_NOERROR)
            return Refused("waveOutWrite", queued);
        written_ += frames;
        return {};
    }

    result::Result<uint64_t> PlayedFrames() override {
        if (!device_) return uint64_t{0};
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (const MMRESULT got = waveOutGetPosition(device_, &time, sizeof time);
            got != MMSYSERR_NOERROR)
            return Refused("waveOutGetPosition", got);
        if (time.wType != TIME_SAMPLES) return Failure(std::string("waveOut: no sample position"));
        // The count is 32 bits wide: carry it on past its wrap.
        const uint32_t low = time.u.sample;
        if (low < lastLow_) wraps_ += uint64_t{1} << 32;
        lastLow_ = low;
        const uint64_t played = std::min(wraps_ + low, written_);
        const DWORD now = GetTickCount();
        if (played != lastPlayed_ || paused_ || played == written_) {
            lastPlayed_ = played;
            lastMove_ = now;
        } else if (now - lastMove_ > StallMilliseconds) {
            return Failure(std::string("waveOut: the device stopped playing"));
        }
        return played;
    }

    void Pause() override {
        if (device_ && !paused_) waveOutPause(device_);
        paused_ = true;
    }

    void Resume() override {
        if (device_ && paused_) waveOutRestart(device_);
        paused_ = false;
        lastMove_ = GetTickCount();
    }

    void Close() override {
        if (!device_) return;
        // At the song's end the position can claim every frame before the last are heard: let
        // the blocks finish, as the device reports them done, rather than cut the song's tail.
        if (!paused_ && written_ > 0 && lastPlayed_ >= written_) {
            const DWORD giveUp = GetTickCount() + TailMilliseconds;
            while (!AllDone() && GetTickCount() < giveUp) Sleep(5);
        }
        waveOutReset(device_);
        for (Block& block : blocks_) {
            if (block.prepared) waveOutUnprepareHeader(device_, &block.header, sizeof(WAVEHDR));
            block.prepared = false;
        }
        waveOutClose(device_);
        device_ = nullptr;
        written_ = wraps_ = lastPlayed_ = 0;
        lastLow_ = 0;
        paused_ = false;
    }

    const char* Name() const override { return "waveOut"; }

private:
    struct Block {
        std::vector<uint8_t> bytes;
        WAVEHDR header{};
        bool prepared = false;  // handed to the device, not yet given back
    };

    bool AllDone() const {
        for (const Block& block : blocks_)
            if (block.prepared && !(block.header.dwFlags & WHDR_DONE)) return false;
        return true;
    }

    // A block the device is done with, unprepared and free for the next Write; null when all
    // still play.
    Block* Reclaim() {
        for (Block& block : blocks_) {
            if (block.prepared && (block.header.dwFlags & WHDR_DONE)) {
                waveOutUnprepareHeader(device_, &block.header, sizeof(WAVEHDR));
                block.prepared = false;
            }
            if (!block.prepared) return &block;
        }
        return nullptr;
    }

    HWAVEOUT device_ = nullptr;
    std::array<Block, BlockCount> blocks_;
    size_t frameBytes_ = 1;
    size_t blockFrames_ = 0;
    uint64_t written_ = 0;
    uint64_t wraps_ = 0;
    uint32_t lastLow_ = 0;
    uint64_t lastPlayed_ = 0;
    DWORD lastMove_ = 0;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeWaveOutOutput() { return std::make_unique<WaveOutOutput>(); }

}  // namespace hostsim
