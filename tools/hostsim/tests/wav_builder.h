// Builds WAV files for the tests field by field, so that each case can bend one field of an
// otherwise sound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavShape {
    char riff[5] = "RIFF";
    char form[5] = "WAVE";
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    int blockAlign = -1;                 // -1: channels * bits / 8
    uint32_t fmtSize = 16;               // 40 for the extensible form
    bool pcmSubFormat = true;            // for the extensible form
    bool writeFormat = true;
    bool writeData = true;
    bool dataFirst = false;              // the "data" chunk before the "fmt " chunk
    std::vector<uint8_t> data;           // the samples as stored
    int64_t dataSizeField = -1;          // -1: the size of `data`
    std::vector<uint8_t> chunkBeforeData;  // a whole extra chunk (header included), if any
};

std::vector<uint8_t> BuildWav(const WavShape& shape);

// Little-endian 16-bit samples, in the order given (left, right, left, ... for stereo).
std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples);

// A chunk of any kind: tag, size, bytes and the pad byte of an odd size.
std::vector<uint8_t> Chunk(const char (&tag)[5], const std::vector<uint8_t>& body);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
