// The tests' own reading of a whole song into memory, for cases that hold all its samples against
// what they expect. It reads the streams the player plays (OpenAudioFile, WavStream) a block at a
// time, as SongFrames does, and keeps what they give instead of sending it on. Calls nothing of
// the platform but through OpenAudioFile, so that the fuzzer builds it natively too.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "result/result.h"
#include "tools/hostsim/songs/audio.h"
#include "tools/hostsim/songs/audio_file.h"
#include "tools/hostsim/songs/audio_stream.h"
#include "tools/hostsim/songs/wav_reader.h"

namespace hostsim_test {

struct WholeSong {
    hostsim::Audio audio;
    std::string description;  // what the "audio:" line says of its format
    std::string warning;      // the last of the stream's warnings, if it gave any
};

// What is left of `stream`, read to its end, or the line that says why it could not go on.
result::Result<WholeSong> ReadWhole(hostsim::AudioStream& stream);

// The song at `path` as hostsim opens it, read whole.
inline result::Result<WholeSong> ReadSong(const std::string& path) {
    auto opened = hostsim::OpenAudioFile(path);
    if (!opened) return result::Failure(opened.error());
    return ReadWhole(**opened);
}

struct WholeWav : WholeSong {
    hostsim::WavFormat format;  // of the file
};

// The WAV file in `source`, read whole, or one line that says what is wrong with it.
result::Result<WholeWav> ReadWholeWav(std::unique_ptr<hostsim::ByteSource> source);

// The same for the bytes of a file in memory.
result::Result<WholeWav> DecodeWav(std::span<const uint8_t> file);

}  // namespace hostsim_test
