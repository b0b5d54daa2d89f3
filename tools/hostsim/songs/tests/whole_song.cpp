/*
 * Drains a stream into memory by calling Read until it gives 0 frames, joining the render samples
 * of its blocks. The WAV readers open a WavStream over their source, send it through the same
 * loop, and add the format of the file.
 */
#include "whole_song.h"

#include <utility>

namespace hostsim_test {

using result::Failure;

result::Result<WholeSong> ReadWhole(hostsim::AudioStream& stream) {
    WholeSong song;
    song.description = stream.Description();
    song.audio.sampleRate = stream.Format().sampleRate;
    song.warning = stream.TakeWarning();
    hostsim::AudioBlock block;
    for (;;) {
        const auto read = stream.Read(65536, block);
        if (!read) return Failure(read.error());
        // A pipe may show its cut only when its bytes run out, so the warning is asked for even
        // after the read that gives 0 frames.
        if (std::string late = stream.TakeWarning(); !late.empty()) song.warning = std::move(late);
        if (*read == 0) return song;
        for (size_t k = 0; k < 2; ++k)
            song.audio.channel[k].insert(song.audio.channel[k].end(),
                                         block.render.channel[k].begin(),
                                         block.render.channel[k].end());
    }
}

result::Result<WholeWav> ReadWholeWav(std::unique_ptr<hostsim::ByteSource> source) {
    auto opened = hostsim::WavStream::Open(std::move(source));
    if (!opened) return Failure(opened.error());
    auto whole = ReadWhole(**opened);
    if (!whole) return Failure(whole.error());
    WholeWav wav;
    static_cast<WholeSong&>(wav) = std::move(*whole);
    // Only the base part was moved in above; the stream still lives in `opened`.
    wav.format = (*opened)->FileFormat();
    return wav;
}

result::Result<WholeWav> DecodeWav(std::span<const uint8_t> file) {
    return ReadWholeWav(std::make_unique<hostsim::SpanSource>(file));
}

}  // namespace hostsim_test
