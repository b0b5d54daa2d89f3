#include "wav_reader.h"

#include <cstdio>
#include <cstring>

#include "little_endian.h"

namespace {

constexpr uint32_t MinSampleRate = 1000;
constexpr uint32_t MaxSampleRate = 384000;
constexpr long MaxFileBytes = 1L << 30;

// The GUID of the PCM sub-format of an extensible format chunk, as stored in the file.
constexpr uint8_t PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

using little_endian::Get16;
using little_endian::Get32;

bool TagIs(const std::vector<uint8_t>& in, size_t at, const char (&tag)[5]) {
    return std::memcmp(&in[at], tag, 4) == 0;
}
std::string TagText(const std::vector<uint8_t>& in, size_t at) {
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t c = in[at + i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

WavReadResult Refuse(std::string why, WavFormat format = {}) {
    WavReadResult result;
    result.error = std::move(why);
    result.format = format;
    return result;
}

// Checks a "fmt " chunk of `size` bytes at `at`; fills `format` or says what is wrong.
std::string ReadFormat(const std::vector<uint8_t>& in, size_t at, uint32_t size, WavFormat& format) {
    if (size < 16) return "its \"fmt \" chunk is " + std::to_string(size) + " bytes, too short for a format";
    const uint16_t tag = Get16(in, at);
    format.channels = Get16(in, at + 2);
    format.sampleRate = Get32(in, at + 4);
    const uint16_t blockAlign = Get16(in, at + 12);
    format.bitsPerSample = Get16(in, at + 14);
    if (tag == 0xFFFE) {
        if (size < 40) return "its extensible \"fmt \" chunk is " + std::to_string(size) + " bytes, too short";
        if (std::memcmp(&in[at + 24], PcmSubFormat, 16) != 0) return "its extensible format is not PCM";
    } else if (tag != 1) {
        return "format tag " + std::to_string(tag) + " is not PCM (1)";
    }
    if (format.channels != 1 && format.channels != 2)
        return std::to_string(format.channels) + " channels; only mono and stereo are played";
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return std::to_string(format.bitsPerSample) + " bits per sample; only 8 and 16 are played";
    if (format.sampleRate < MinSampleRate || format.sampleRate > MaxSampleRate)
        return "sample rate " + std::to_string(format.sampleRate) + " Hz is outside 1000 to 384000 Hz";
    const unsigned expectedAlign = format.channels * format.bitsPerSample / 8u;
    if (blockAlign != expectedAlign)
        return "block align " + std::to_string(blockAlign) + " does not match " + std::to_string(format.channels) +
               " channels of " + std::to_string(format.bitsPerSample) + " bits (" + std::to_string(expectedAlign) + ")";
    return {};
}

uint8_t ToRenderSample(const std::vector<uint8_t>& in, size_t at, uint16_t bits) {
    if (bits == 8) return in[at];
    const int16_t value = static_cast<int16_t>(Get16(in, at));
    return static_cast<uint8_t>((value >> 8) + 128);
}

}  // namespace

WavReadResult DecodeWav(const std::vector<uint8_t>& file) {
    if (file.empty()) return Refuse("the file is empty");
    if (file.size() < 12) return Refuse("the file is " + std::to_string(file.size()) + " bytes, too short for a RIFF header");
    if (!TagIs(file, 0, "RIFF")) return Refuse("not a RIFF file (it starts with \"" + TagText(file, 0) + "\")");
    if (!TagIs(file, 8, "WAVE")) return Refuse("a RIFF file of form \"" + TagText(file, 8) + "\", not \"WAVE\"");

    WavFormat format;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const uint32_t size = Get32(file, at + 4);
        const size_t body = at + 8;
        if (size > file.size() - body)
            return Refuse("its \"" + TagText(file, at) + "\" chunk of " + std::to_string(size) + " bytes runs past the end of the file", format);
        if (TagIs(file, at, "fmt ")) {
            const std::string problem = ReadFormat(file, body, size, format);
            if (!problem.empty()) return Refuse(problem, format);
            haveFormat = true;
        } else if (TagIs(file, at, "data")) {
            if (!haveFormat) return Refuse("its \"data\" chunk comes before any \"fmt \" chunk");
            const unsigned frameBytes = format.channels * format.bitsPerSample / 8u;
            if (size == 0) return Refuse("its \"data\" chunk holds no samples", format);
            if (size % frameBytes != 0)
                return Refuse("its \"data\" chunk of " + std::to_string(size) + " bytes is not a whole number of " +
                              std::to_string(frameBytes) + "-byte sample frames", format);
            Audio audio;
            audio.sampleRate = format.sampleRate;
            const size_t count = size / frameBytes;
            const size_t sampleBytes = format.bitsPerSample / 8u;
            audio.channel[0].assign(count, 128);
            audio.channel[1].assign(count, 128);
            for (size_t i = 0; i < count; ++i) {
                const size_t frame = body + i * frameBytes;
                audio.channel[0][i] = ToRenderSample(file, frame, format.bitsPerSample);
                audio.channel[1][i] = format.channels == 2 ? ToRenderSample(file, frame + sampleBytes, format.bitsPerSample)
                                                           : audio.channel[0][i];
            }
            WavReadResult result;
            result.audio = std::move(audio);
            result.format = format;
            return result;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat) return Refuse("it has no \"fmt \" chunk");
    return Refuse("it has no \"data\" chunk", format);
}

WavReadResult ReadWavFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Refuse("cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > static_cast<size_t>(MaxFileBytes)) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) return Refuse("the file is larger than 1 GiB");
    if (failed) return Refuse("cannot be read");
    return DecodeWav(bytes);
}
