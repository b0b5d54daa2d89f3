// Builds WAV files for the tests field by field, so that each case can bend one field of an
// otherwise sound file. Portable: the fuzz target's seed writer uses it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavShape {
    char riff[5] = "RIFF";
    char form[5] = "WAVE";
    int64_t riffSizeField = -1;  // -1: the size of what follows
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    int blockAlign = -1;    // -1: channels * bits / 8
    uint32_t fmtSize = 16;  // 40 for the extensible form
    // The extensible form's extension, written when fmtSize is 40 or more:
    uint16_t extensionSize = 22;
    int validBits = -1;        // -1: bitsPerSample
    int64_t channelMask = -1;  // -1: the usual mask for the channel count
    uint16_t subFormat = 1;    // the format tag in the sub-format GUID: 1 PCM, 3 float
    bool writeFormat = true;
    bool writeData = true;
    bool dataFirst = false;                // the "data" chunk before the "fmt " chunk
    std::vector<uint8_t> data;             // the samples as stored
    int64_t dataSizeField = -1;            // -1: the size of `data`
    bool padData = true;                   // the pad byte after samples of an odd size
    std::vector<uint8_t> chunkBeforeData;  // whole extra chunks (headers included), if any
    std::vector<uint8_t> chunkAfterData;
};

std::vector<uint8_t> BuildWav(const WavShape& shape);

// The usual channel mask of a layout of `channels` channels (as the extensible form writes it).
uint32_t UsualChannelMask(uint16_t channels);

// Samples as stored, in the order given (left, right, left, ... for stereo).
std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples);
std::vector<uint8_t> Samples24(
    const std::vector<int32_t>& samples);  // each from -8388608 to 8388607
std::vector<uint8_t> Samples32(const std::vector<int32_t>& samples);
std::vector<uint8_t> SamplesFloat(const std::vector<float>& samples);
std::vector<uint8_t> SamplesDouble(const std::vector<double>& samples);

// A chunk of any kind: tag, size, bytes and the pad byte of an odd size.
std::vector<uint8_t> Chunk(const char (&tag)[5], const std::vector<uint8_t>& body);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
