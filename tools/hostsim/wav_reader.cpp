/*
 * Parses an in-memory WAV file in one pass: DecodeWav checks the RIFF header, fixes where the form
 * ends, then walks its chunks. A "fmt " chunk goes through ReadFormat, which admits only layouts
 * that can be played; the first "data" chunk after it is mixed down by AppendMixedDown and ends
 * the walk. The tag and GUID helpers do no bounds checks, so the size checks ahead of them must
 * stay ahead. The first fault found ends the parse with its message.
 */
#include "wav_reader.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"

namespace hostsim {

using result::Failure;

namespace {

using little_endian::Get16;
using little_endian::Get32;
using Bytes = std::span<const uint8_t>;

constexpr uint32_t MinSampleRate = 1000;
constexpr uint32_t MaxSampleRate = 384000;
constexpr uint32_t SizeToTheEnd = 0xFFFFFFFF;  // a RIFF or "data" size that a streaming writer left

// Format tags.
constexpr uint16_t TagPcm = 1;
constexpr uint16_t TagFloat = 3;
constexpr uint16_t TagExtensible = 0xFFFE;

// Sizes of the "fmt " chunk.
constexpr uint32_t FormatSize = 16;
constexpr uint32_t ExtensibleFormatSize = 40;
constexpr uint16_t ExtensionSize = 22;

// Bytes 2 to 15 of every sub-format GUID of the extensible form; bytes 0 and 1 hold the tag.
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Needs four readable bytes at `at`. Bytes outside printable ASCII become '?', so a damaged tag
// cannot put control characters into the message: 52 49 00 46 in hex gives "RI?F".
std::string TagText(Bytes in, size_t at) {
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t c = in[at + i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

bool TagIs(Bytes in, size_t at, const char (&tag)[5]) { return std::memcmp(&in[at], tag, 4) == 0; }

std::string Quoted(const std::string& tag) { return "\"" + tag + "\""; }

std::string Number(uint64_t value) { return std::to_string(value); }

std::string GuidText(Bytes in, size_t at) {
    static const char Hex[] = "0123456789ABCDEF";
    // Its first three fields are little-endian numbers; the rest are bytes in order.
    static const unsigned Order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        // Order[i] is the stored byte shown in place i, so stored 01 00 00 00 begins the text as
        // 00000001.
        const uint8_t b = in[at + Order[i]];
        text += Hex[b >> 4];
        text += Hex[b & 15];
    }
    return text;
}

// Reads a "fmt " chunk of `size` bytes at `at`, or says what is wrong with it.
result::Result<WavFormat> ReadFormat(Bytes in, size_t at, uint32_t size) {
    // The caller has made sure that `size` bytes lie within the file; this check makes offsets 0
    // to 15 readable, and the later one for 40 bytes does so for offsets 16 to 39.
    if (size < FormatSize)
        return Failure("its \"fmt \" chunk is " + Number(size) +
                       " bytes, too short for a format (16)");
    WavFormat format;
    format.formatTag = Get16(in, at);
    format.channels = Get16(in, at + 2);
    format.sampleRate = Get32(in, at + 4);
    const uint16_t blockAlign = Get16(in, at + 12);
    format.bitsPerSample = Get16(in, at + 14);
    format.validBits = format.bitsPerSample;
    uint16_t sampleTag = format.formatTag;
    if (format.formatTag == TagExtensible) {
        if (size < ExtensibleFormatSize)
            return Failure("its extensible \"fmt \" chunk is " + Number(size) +
                           " bytes, too short (40)");
        const uint16_t extension = Get16(in, at + 16);
        if (extension < ExtensionSize)
            return Failure("its extensible \"fmt \" chunk gives its extension " +
                           Number(extension) + " bytes, too few (22)");
        if (std::memcmp(&in[at + 26], SubFormatTail, sizeof SubFormatTail) != 0)
            return Failure("its extensible sub-format " + GuidText(in, at + 24) +
                           " is not one of the WAVE format tags");
        sampleTag = Get16(in, at + 24);
        if (sampleTag != TagPcm && sampleTag != TagFloat)
            return Failure("its extensible sub-format is format tag " + Number(sampleTag) +
                           ", neither integer PCM (1) nor float (3)");
        const uint16_t validBits = Get16(in, at + 18);
        if (validBits > format.bitsPerSample)
            return Failure("its extensible format gives " + Number(validBits) +
                           " valid bits in samples of " + Number(format.bitsPerSample));
        // Zero leaves the container size set above. Layout() does not pass this value on, so 20
        // valid bits in a 24-bit container are still handed over as 24-bit samples.
        if (validBits != 0) format.validBits = validBits;
        format.channelMask = Get32(in, at + 20);
    } else if (format.formatTag != TagPcm && format.formatTag != TagFloat) {
        return Failure("format tag " + Number(format.formatTag) +
                       " is not played: only integer PCM (1), float (3) and extensible (65534)");
    }
    format.kind = sampleTag == TagFloat ? SampleKind::Float : SampleKind::Integer;

    if (format.channels == 0) return Failure("its format has 0 channels");
    if (format.channels > MaxMixedChannels)
        return Failure(Number(format.channels) + " channels; 1 to 8 are played");
    const uint16_t bits = format.bitsPerSample;
    if (format.kind == SampleKind::Integer && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Failure(Number(bits) + "-bit integer samples; 8, 16, 24 and 32 bits are played");
    if (format.kind == SampleKind::Float && bits != 32 && bits != 64)
        return Failure(Number(bits) + "-bit float samples; 32 and 64 bits are played");
    if (format.sampleRate < MinSampleRate || format.sampleRate > MaxSampleRate)
        return Failure("sample rate " + Number(format.sampleRate) +
                       " Hz is outside 1000 to 384000 Hz");
    // The bit depths admitted above are multiples of 8, so the division is exact: 6 channels of 24
    // bits give 144 / 8 = 18 bytes. Together with the channel check they also keep the frame size,
    // by which DecodeWav divides, above zero.
    const unsigned expectedAlign = format.channels * bits / 8u;
    if (blockAlign != expectedAlign)
        return Failure("block align " + Number(blockAlign) + " does not match " +
                       Number(format.channels) + " channels of " + Number(bits) + " bits (" +
                       Number(expectedAlign) + ")");
    return format;
}

}  // namespace

result::Result<WavAudio> DecodeWav(std::span<const uint8_t> file) {
    if (file.empty()) return Failure("the file is empty");
    if (file.size() < 12)
        return Failure("the file is " + std::to_string(file.size()) +
                       " bytes, too short for a RIFF header");
    if (!TagIs(file, 0, "RIFF"))
        return Failure("not a RIFF file (it starts with \"" + TagText(file, 0) + "\")");
    if (!TagIs(file, 8, "WAVE"))
        return Failure("a RIFF file of form \"" + TagText(file, 8) + "\", not \"WAVE\"");

    // Where the form ends: as its header says, or at the end of the file for a streaming writer's
    // size. A header that counts the pad byte which the file's last odd chunk lacks is let pass.
    const uint32_t riffSize = Get32(file, 4);
    const bool streamed = riffSize == 0 || riffSize == SizeToTheEnd;
    size_t end = file.size();
    if (!streamed) {
        if (riffSize < 4)
            return Failure("its RIFF size of " + Number(riffSize) +
                           " bytes cannot hold the form \"WAVE\"");
        // Added in 64 bits because a size near the 32-bit limit would wrap to a tiny one. One byte
        // of excess is let through: with 100 bytes in the file, a RIFF size of 93 declares 101 and
        // passes, and `end` is then clamped to 100.
        const uint64_t declared = uint64_t{riffSize} + 8;
        if (declared > uint64_t{file.size()} + 1)
            return Failure("the file is cut short: its RIFF header counts " + Number(riffSize) +
                           " bytes, " + Number(file.size() - 8) + " follow it");
        end = static_cast<size_t>(std::min<uint64_t>(declared, file.size()));
    }
    const std::string endName = end == file.size() ? "the file" : "its RIFF form";

    WavFormat format;
    bool haveFormat = false;
    size_t at = 12;
    // `at` must not exceed `end` here, or the unsigned difference would wrap: the form holds at
    // least the 12 header bytes, and the break below catches a step past the end.
    while (end - at >= 8) {
        const uint32_t declaredSize = Get32(file, at + 4);
        const size_t body = at + 8;
        const bool isData = TagIs(file, at, "data");
        // A zero size counts as open-ended only when the RIFF size was left open too; in an
        // ordinary file it is an empty chunk, refused further down.
        const bool toTheEnd =
            isData && (declaredSize == SizeToTheEnd || (declaredSize == 0 && streamed));
        const size_t size = toTheEnd ? end - body : declaredSize;
        // Subtracting on the right avoids `body + size`, which could wrap where size_t is 32 bits.
        // `body` is at most `end`, since the loop saw 8 bytes for the chunk header.
        if (size > end - body)
            return Failure("its " + Quoted(TagText(file, at)) + " chunk of " + Number(size) +
                           " bytes runs past the end of " + endName);
        if (TagIs(file, at, "fmt ")) {
            const result::Result<WavFormat> read = ReadFormat(file, body, declaredSize);
            if (!read) return Failure(read.error());
            format = *read;
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat) return Failure("its \"data\" chunk comes before any \"fmt \" chunk");
            const unsigned frameBytes = format.channels * format.bitsPerSample / 8u;
            // An open-ended chunk may stop in mid-frame, so only a stated size must divide evenly:
            // 1000 bytes hold 55 frames of 18 bytes with 10 left over and are refused.
            if (!toTheEnd && size % frameBytes != 0)
                return Failure("its \"data\" chunk of " + Number(size) +
                               " bytes is not a whole number of " + Number(frameBytes) +
                               "-byte sample frames");
            // Zero passes the remainder test above, so an empty chunk is caught here, as is an
            // open-ended one shorter than a frame.
            if (size < frameBytes) return Failure("its \"data\" chunk holds no samples");
            WavAudio wav{{}, format};
            wav.audio.sampleRate = format.sampleRate;
            AppendMixedDown(file.subspan(body, size), format.Layout(), wav.audio);
            return wav;
        }
        // A 5-byte body at 20 ends at 25, and its pad byte moves the next header to 26. The result
        // is at most one byte past `end`.
        at = body + size + (size & 1);
        if (at > end) break;  // the pad byte of the last chunk, which the file lacks
    }
    if (at < end)
        return Failure("the chunk header at byte " + Number(at) +
                       " is cut short: " + Number(end - at) + " bytes of 8");
    // Walking off the end means no samples were found; the missing format is named first when both
    // are absent.
    if (!haveFormat) return Failure("it has no \"fmt \" chunk");
    return Failure("it has no \"data\" chunk");
}

std::string DescribeWavFormat(const WavFormat& format) {
    std::string text =
        Number(format.channels) + (format.channels == 1 ? " channel (fed to both)" : " channels");
    if (format.channels > 2) text += " (mixed down to two)";
    text += " of " + Number(format.bitsPerSample) + "-bit ";
    text += format.kind == SampleKind::Float ? "float" : "integer PCM";
    if (format.validBits != format.bitsPerSample)
        text += " (" + Number(format.validBits) + " bits used)";
    return text + " at " + Number(format.sampleRate) + " Hz";
}

}  // namespace hostsim
