/*
 * Turns a WavShape into the bytes of a RIFF file, and lists of samples into their stored form.
 * BuildWav works from the inside out: the format body, the data chunk, the form in the chosen
 * order and last the RIFF header, since each computed size needs the bytes it counts. A RIFF or
 * data size given in the shape replaces the computed number and moves no bytes, so header and
 * content can disagree.
 */
#include "wav_builder.h"

#include <cstdio>
#include <cstring>

#include "bytes/little_endian.h"

namespace {

using little_endian::Put16;
using little_endian::Put32;

// Byte by byte: GCC 12 warns falsely about range inserts into vectors that it sees empty.
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    for (const uint8_t b : more) out.push_back(b);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

uint32_t UsualChannelMask(uint16_t channels) {
    // Front left 0x1, right 0x2, centre 0x4, low frequency 0x8, back left 0x10, right 0x20,
    // back centre 0x100, side left 0x200, right 0x400.
    static const uint32_t Masks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    // Nine or more channels get mask 0, which names no positions; the bound also keeps the index
    // inside the table.
    return channels < 9 ? Masks[channels] : 0;
}

std::vector<uint8_t> Chunk(const char (&tag)[5], const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    // The pad byte is not counted in the size field: a body of 5 bytes gives size 5 and 14 bytes
    // in all.
    if (body.size() % 2) out.push_back(0);
    return out;
}

std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (const int16_t sample : samples) Put16(out, static_cast<uint16_t>(sample));
    return out;
}

std::vector<uint8_t> Samples24(const std::vector<int32_t>& samples) {
    std::vector<uint8_t> out;
    for (const int32_t sample : samples) {
        const uint32_t bits = static_cast<uint32_t>(sample);
        // Lowest byte first, and the top byte is dropped: -32769 is 0xFFFF7FFF and is stored as FF
        // 7F FF.
        for (int shift = 0; shift < 24; shift += 8)
            out.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return out;
}

std::vector<uint8_t> Samples32(const std::vector<int32_t>& samples) {
    std::vector<uint8_t> out;
    for (const int32_t sample : samples) Put32(out, static_cast<uint32_t>(sample));
    return out;
}

std::vector<uint8_t> SamplesFloat(const std::vector<float>& samples) {
    std::vector<uint8_t> out;
    for (const float sample : samples) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        Put32(out, bits);
    }
    return out;
}

std::vector<uint8_t> SamplesDouble(const std::vector<double>& samples) {
    std::vector<uint8_t> out;
    for (const double sample : samples) {
        uint64_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        // Low half first, so that the two 32-bit writes together form one little-endian 64-bit
        // value.
        Put32(out, static_cast<uint32_t>(bits));
        Put32(out, static_cast<uint32_t>(bits >> 32));
    }
    return out;
}

std::vector<uint8_t> BuildWav(const WavShape& shape) {
    std::vector<uint8_t> format;
    Put16(format, shape.formatTag);
    Put16(format, shape.channels);
    Put32(format, shape.sampleRate);
    // For 2 channels of 16 bits this gives 4. A given blockAlign also changes the byte rate
    // written below.
    const uint32_t align = shape.blockAlign >= 0 ? static_cast<uint32_t>(shape.blockAlign)
                                                 : shape.channels * shape.bitsPerSample / 8u;
    Put32(format, shape.sampleRate * align);
    Put16(format, align);
    Put16(format, shape.bitsPerSample);
    if (shape.fmtSize >= 40) {
        Put16(format, shape.extensionSize);
        Put16(format,
              shape.validBits >= 0 ? static_cast<uint32_t>(shape.validBits) : shape.bitsPerSample);
        Put32(format, shape.channelMask >= 0 ? static_cast<uint32_t>(shape.channelMask)
                                             : UsualChannelMask(shape.channels));
        Put16(format, shape.subFormat);
        const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        for (const uint8_t b : tail) format.push_back(b);
    }
    // The fields above take 16 bytes, or 40 with the extension. A size of 14 cuts off the bits per
    // sample; 18 adds two zero bytes, which read as an extension of size 0.
    format.resize(shape.fmtSize, 0);

    std::vector<uint8_t> data;
    // Put together here and not with Chunk, because the size field and the pad byte must be able
    // to differ from what the samples call for.
    PutTag(data, "data");
    Put32(data, shape.dataSizeField >= 0 ? static_cast<uint32_t>(shape.dataSizeField)
                                         : static_cast<uint32_t>(shape.data.size()));
    Append(data, shape.data);
    if (shape.padData && shape.data.size() % 2) data.push_back(0);

    std::vector<uint8_t> body;
    PutTag(body, shape.form);
    const std::vector<uint8_t> fmtChunk = Chunk("fmt ", format);
    if (shape.writeData && shape.dataFirst) Append(body, data);
    if (shape.writeFormat) Append(body, fmtChunk);
    Append(body, shape.chunkBeforeData);
    if (shape.writeData && !shape.dataFirst) Append(body, data);
    Append(body, shape.chunkAfterData);

    std::vector<uint8_t> file;
    PutTag(file, shape.riff);
    Put32(file, shape.riffSizeField >= 0 ? static_cast<uint32_t>(shape.riffSizeField)
                                         : static_cast<uint32_t>(body.size()));
    Append(file, body);
    return file;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as a failure because
    // buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}
