// What an MP3 file says of the silence its encoder added: the priming at its start and the padding
// that fills its last frame, as the encoder's tag in the file's first frame gives them (the "Info"
// or "Xing" tag with the encoder's extension, which LAME and the encoders built on it write). A
// decoder that does not take them off plays them: 1105 samples of near-silence before a song
// encoded at 44100 Hz, which a playlist hears as a gap. Calls nothing of the platform.
//
// The file's start:
//   an ID3v2 tag, if any: "ID3", version (2 bytes), flags, size (4 bytes of 7 bits, the
//     highest first) of what follows its 10-byte header, a 10-byte footer after that when
//     flag 0x10 is set
//   the first frame: its 4-byte header (11 bits of sync, the MPEG version, layer III, the rate),
//     the side information (32 bytes for MPEG-1 in stereo, 17 in mono; 17 and 9 for MPEG-2 and
//     2.5), then the tag:
//   OFFSET  SIZE  DESCRIPTION (from the tag's start, sizes big-endian)
//   0       4     "Info" or "Xing"
//   4       4     flags: 1 frame count, 2 byte count, 4 table of contents, 8 quality
//   8       4     frames of audio in the file, the tag's own frame not counted (flag 1)
//   ...           the byte count (4), the table (100) and the quality (4), each where flagged
//   then the extension, from its start:
//   0       9     the encoder's name and version ("LAME3.100", "Lavc59.37")
//   21      3     the encoder's delay (12 bits) and padding (12 bits), in samples
//   34      2     CRC-16 (polynomial 0x8005, reflected) of the frame's bytes before it
// The CRC tells an extension from bytes that only look like one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace hostsim {

// The bytes an ID3v2 tag at the file's start takes, header and footer included, from the file's
// first 10 bytes; 0 where there is none.
size_t Id3v2TagBytes(std::span<const uint8_t> start);

struct Mp3InfoTag {
    uint32_t sampleRate = 0;
    uint64_t decodedFrames = 0;   // sample frames of the audio frames, priming and padding included
    uint32_t encoderDelay = 0;    // samples the encoder put before the song
    uint32_t encoderPadding = 0;  // samples it put after the song, to fill the last frame
};

// The tag of the frame at the start of `frame`, or none where it is no MPEG audio frame of layer
// III with a tag, a frame count and an extension whose CRC holds.
std::optional<Mp3InfoTag> ReadMp3InfoTag(std::span<const uint8_t> frame);

// The decoder's own delay, which decoders of layer III add to the encoder's: 529 samples.
inline constexpr uint32_t Mp3DecoderDelay = 529;

}  // namespace hostsim
