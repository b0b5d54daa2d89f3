// The system's audio output, as the real-time player uses it: frames of PCM go in at the song's
// own format, and the output says how many of them have been heard. Three kinds behind one
// interface: WASAPI in shared mode on the default render device, waveOut where WASAPI is
// missing, and a clock that plays nothing (muted, or no device at all) and counts frames by the
// performance counter as a device would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tools/hostsim/songs/audio_stream.h"
#include "result/result.h"

namespace hostsim {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts a stream of `format`, playing as soon as frames arrive; or says in one line why the
    // system will not.
    virtual result::Result<void> Open(const PcmFormat& format) = 0;
    // Frames that Write takes now without waiting.
    virtual size_t Room() = 0;
    // Hands over whole frames (at most Room() of them); a partial frame at the end is left out.
    virtual result::Result<void> Write(std::span<const uint8_t> frames) = 0;
    // Frames heard since Open: never more than were written, standing still while paused.
    virtual result::Result<uint64_t> PlayedFrames() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Stops the stream and gives its resources back; Open may follow.
    virtual void Close() = 0;
    // "WASAPI", "waveOut" or "the clock", for the user.
    virtual const char* Name() const = 0;
};

std::unique_ptr<AudioOutput> MakeWasapiOutput();
std::unique_ptr<AudioOutput> MakeWaveOutOutput();
std::unique_ptr<AudioOutput> MakeClockOutput();

// Which outputs may play: the first of WASAPI and waveOut that opens, one of them alone, or none
// (muted).
enum class OutputChoice { Any, Wasapi, WaveOut, Mute };

// An output opened for `format`: the clock when muted, else the first of the chosen devices that
// opens, else the clock with `fallbackNote` saying why nothing is heard.
struct OpenedOutput {
    std::unique_ptr<AudioOutput> output;
    std::string fallbackNote;  // empty unless a device was wanted and none could be opened
};
OpenedOutput OpenAudioOutput(const PcmFormat& format, OutputChoice choice);

}  // namespace hostsim
