// Reads PCM WAV files: a RIFF "WAVE" file with a "fmt " chunk before its "data" chunk, 8 or 16
// bits per sample, one or two channels, a sample rate from 1000 to 384000 Hz. The format tag may
// be 1 (PCM) or 0xFFFE (extensible) with the PCM sub-format. Chunks of other kinds are skipped,
// odd-sized ones with their pad byte. 16-bit samples keep their high byte: s / 256 + 128,
// rounded down, so -32768 gives 0, -1 gives 127, 0 gives 128 and 32767 gives 255.
//
// Anything else is refused with one line that says what is wrong; nothing is guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio.h"

struct WavFormat {
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
};

struct WavReadResult {
    std::optional<Audio> audio;  // set when the file was read
    WavFormat format;            // of the file, when its "fmt " chunk was read
    std::string error;           // one line, when it was not
};

WavReadResult DecodeWav(const std::vector<uint8_t>& file);

// Reads and decodes the file at `path`; a file that cannot be read is an error like the others.
WavReadResult ReadWavFile(const std::string& path);
