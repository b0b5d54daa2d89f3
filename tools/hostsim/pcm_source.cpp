/*
 * Interleaves the render record's two channels into one run of frames, and hands a song's run out
 * in pieces that are views into the song's own buffer, not copies.
 */
#include "pcm_source.h"

#include <algorithm>

namespace hostsim {

SourcePcm PcmOfAudio(const Audio& audio) {
    SourcePcm pcm;
    pcm.format = {SampleKind::Integer, 2, 8, audio.sampleRate, 0};
    pcm.frames.resize(audio.SampleCount() * 2);
    for (size_t i = 0; i < audio.SampleCount(); ++i) {
        pcm.frames[2 * i] = audio.channel[0][i];
        pcm.frames[2 * i + 1] = audio.channel[1][i];
    }
    return pcm;
}

std::span<const uint8_t> PcmReader::Next(size_t frames) {
    // The last piece may be short.
    const size_t taken = std::min(frames, FramesLeft());
    const size_t frameBytes = pcm_.format.FrameBytes();
    const std::span<const uint8_t> piece(pcm_.frames.data() + at_ * frameBytes, taken * frameBytes);
    at_ += taken;
    return piece;
}

}  // namespace hostsim
