// The system's description of a PCM format, for the audio outputs: the plain WAVEFORMATEX for
// one or two channels of 8 or 16 bits, the extensible form (with its channel mask) otherwise.
#pragma once

#include <windows.h>

#include <mmreg.h>

#include "audio_output.h"

namespace hostsim {

// The usual speaker positions of 1 to 8 channels where the song names none.
inline DWORD UsualChannelMask(uint16_t channels) {
    constexpr DWORD Masks[] = {0,    0x4,  0x3,   0x7,  0x33,
                               0x37, 0x3F, 0x70F, 0x63F};  // FC; FL FR; ...; 7.1
    return channels < sizeof Masks / sizeof Masks[0] ? Masks[channels] : 0;
}

// The extensible form's sub-format: the plain form's tag, in a GUID of a fixed tail.
inline GUID SubFormatOf(WORD tag) {
    return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

inline WAVEFORMATEXTENSIBLE WaveFormatOf(const PcmFormat& format) {
    WAVEFORMATEXTENSIBLE wave{};
    WAVEFORMATEX& head = wave.Format;
    head.nChannels = format.channels;
    head.nSamplesPerSec = format.sampleRate;
    head.wBitsPerSample = format.bitsPerSample;
    head.nBlockAlign = static_cast<WORD>(format.FrameBytes());
    head.nAvgBytesPerSec = format.sampleRate * head.nBlockAlign;
    const bool plain = format.kind == SampleKind::Integer && format.channels <= 2 &&
                       format.bitsPerSample <= 16 && format.channelMask == 0;
    if (plain) {
        head.wFormatTag = WAVE_FORMAT_PCM;
        head.cbSize = 0;
        return wave;
    }
    head.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    head.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    wave.Samples.wValidBitsPerSample = format.bitsPerSample;
    wave.dwChannelMask =
        format.channelMask ? format.channelMask : UsualChannelMask(format.channels);
    wave.SubFormat =
        SubFormatOf(format.kind == SampleKind::Float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
    return wave;
}

}  // namespace hostsim
