/*
 * Serialises a WavShape into the bytes of a RIFF file and writes bytes to disk. BuildWav lays out
 * the "fmt " fields and the "data" chunk separately, joins them with any extra chunk in the order
 * the shape asks for, and puts the RIFF header on last, when the size of the body is known. Fields
 * that contradict each other are written as given, since callers use them to make broken files.
 */
#include "wav_builder.h"

#include <cstdio>

#include "little_endian.h"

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

std::vector<uint8_t> Chunk(const char (&tag)[5], const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    // The pad byte is left out of the size field: a body of 5 bytes is stored as 8 + 5 + 1 = 14
    // bytes with a size of 5.
    if (body.size() % 2) out.push_back(0);
    return out;
}

std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (const int16_t sample : samples) Put16(out, static_cast<uint16_t>(sample));
    return out;
}

std::vector<uint8_t> BuildWav(const WavShape& shape) {
    std::vector<uint8_t> format;
    Put16(format, shape.formatTag);
    Put16(format, shape.channels);
    Put32(format, shape.sampleRate);
    // Stereo at 16 bits gives 2 * 16 / 8 = 4. An override also changes the byte rate written next,
    // as that is computed from it.
    const uint32_t align = shape.blockAlign >= 0 ? static_cast<uint32_t>(shape.blockAlign)
                                                : shape.channels * shape.bitsPerSample / 8u;
    Put32(format, shape.sampleRate * align);
    Put16(format, align);
    Put16(format, shape.bitsPerSample);
    if (shape.fmtSize >= 40) {
        Put16(format, 22);                 // size of the extension
        Put16(format, shape.bitsPerSample);  // valid bits
        Put32(format, shape.channels == 2 ? 3u : 4u);  // speaker positions
        const uint8_t pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        for (const uint8_t b : pcm) format.push_back(b);
        // Offset 24 is the first byte of the sub-format: 16 bytes of basic fields, then 2 + 2 + 4
        // of the extension.
        if (!shape.pcmSubFormat) format[24] = 0x03;  // the float sub-format
    }
    // Cuts as well as fills: 14 drops the bits per sample, 18 adds two zero bytes, and 40 is
    // exactly what the extensible branch wrote.
    format.resize(shape.fmtSize, 0);

    std::vector<uint8_t> data;
    PutTag(data, "data");
    // Written by hand instead of through Chunk, so that the size field can differ from the bytes
    // that follow. The pad byte goes by the real size.
    Put32(data, shape.dataSizeField >= 0 ? static_cast<uint32_t>(shape.dataSizeField)
                                        : static_cast<uint32_t>(shape.data.size()));
    Append(data, shape.data);
    if (shape.data.size() % 2) data.push_back(0);

    std::vector<uint8_t> body;
    PutTag(body, shape.form);
    const std::vector<uint8_t> fmtChunk = Chunk("fmt ", format);
    if (shape.writeData && shape.dataFirst) Append(body, data);
    if (shape.writeFormat) Append(body, fmtChunk);
    Append(body, shape.chunkBeforeData);
    if (shape.writeData && !shape.dataFirst) Append(body, data);

    std::vector<uint8_t> file;
    PutTag(file, shape.riff);
    // The size counts the form tag and the chunks, but not the 8 bytes of tag and size before
    // them.
    Put32(file, static_cast<uint32_t>(body.size()));
    Append(file, body);
    return file;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too; its
    // result counts because buffered bytes may fail only when flushed there.
    return std::fclose(file) == 0 && written;
}
