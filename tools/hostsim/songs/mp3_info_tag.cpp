/*
 * Reads what stands before the audio in an MP3 file: the length of an ID3v2 tag, to be skipped,
 * and the "Info" or "Xing" tag inside a frame, which tells the decoded length and the encoder's
 * delay and padding. Both readers check the length before they index, and answer 0 or nothing for
 * bytes that do not fit. The second gives values only when the tag's CRC matches.
 */
#include "mp3_info_tag.h"

#include <cstring>

namespace hostsim {

namespace {

uint32_t BigEndian32(std::span<const uint8_t> in, size_t at) {
    return uint32_t{in[at]} << 24 | uint32_t{in[at + 1]} << 16 | uint32_t{in[at + 2]} << 8 |
           uint32_t{in[at + 3]};
}

// Works from the lowest bit up, hence the right shifts and the mirrored polynomial 0xA001.
uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

constexpr size_t ExtensionBytes = 36;  // up to the end of its CRC

}  // namespace

size_t Id3v2TagBytes(std::span<const uint8_t> start) {
    if (start.size() < 10 || std::memcmp(start.data(), "ID3", 3) != 0) return 0;
    size_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (start[i] & 0x80) return 0;  // not a size of 7-bit bytes: no tag of ours to know
        // Each byte adds 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257.
        size = size << 7 | start[i];
    }
    const bool footer = (start[5] & 0x10) != 0;
    // The stored size leaves out the 10-byte header and the optional footer of equal length.
    return 10 + size + (footer ? 10 : 0);
}

std::optional<Mp3InfoTag> ReadMp3InfoTag(std::span<const uint8_t> frame) {
    if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return std::nullopt;
    const unsigned version = (frame[1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const unsigned layer = (frame[1] >> 1) & 3;    // 1: layer III
    const bool protectedByCrc = (frame[1] & 1) == 0;
    const unsigned bitrate = frame[2] >> 4;
    const unsigned rateIndex = (frame[2] >> 2) & 3;
    const bool mono = (frame[3] >> 6) == 3;
    if (version == 1 || layer != 1 || bitrate == 15 || rateIndex == 3) return std::nullopt;
    static const uint32_t Rates[3] = {44100, 48000, 32000};
    const bool first = version == 3;
    const uint32_t rate = Rates[rateIndex] >> (first ? 0 : version == 2 ? 1 : 2);
    const size_t side = first ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The tag follows the header, the optional CRC and the side information: at byte 36 for MPEG-1
    // stereo without CRC.
    const size_t tag = 4 + (protectedByCrc ? 2 : 0) + side;
    if (frame.size() < tag + 12) return std::nullopt;
    if (std::memcmp(&frame[tag], "Info", 4) != 0 && std::memcmp(&frame[tag], "Xing", 4) != 0)
        return std::nullopt;
    const uint32_t flags = BigEndian32(frame, tag + 4);
    if (!(flags & 1)) return std::nullopt;  // no frame count
    // Each flag adds its field, so the extension moves: with all four set and the tag at 36, it
    // starts at 156.
    const size_t extension = tag + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) +
                             (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    if (frame.size() < extension + ExtensionBytes) return std::nullopt;
    const uint16_t stored =
        static_cast<uint16_t>(frame[extension + 34] << 8 | frame[extension + 35]);
    // Covers everything from the frame's first byte up to the CRC itself.
    if (Crc16(frame.first(extension + 34)) != stored) return std::nullopt;

    Mp3InfoTag info;
    info.sampleRate = rate;
    info.decodedFrames = uint64_t{BigEndian32(frame, tag + 8)} * (first ? 1152 : 576);
    // Two 12-bit numbers share three bytes: 24 04 50 in hex gives a delay of 576 and a padding of
    // 1104.
    const uint8_t* sizes = &frame[extension + 21];
    info.encoderDelay = uint32_t{sizes[0]} << 4 | sizes[1] >> 4;
    info.encoderPadding = uint32_t{sizes[1] & 0x0Fu} << 8 | sizes[2];
    return info;
}

}  // namespace hostsim
