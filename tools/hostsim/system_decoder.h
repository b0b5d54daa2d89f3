// Songs through the system's own decoders: Media Foundation's source reader opens the file,
// decodes its first audio stream to PCM (float where the decoder gives it, else integer) and
// hands it over in buffers, which pcm_mixdown.h turns into the host's audio. What the system can
// decode is played: on Windows MP3, AAC/M4A, WMA and FLAC at least; under Wine whatever its
// GStreamer plug-ins take (MP3 and FLAC with the "base" and "good" sets, AAC with "libav").
#pragma once

#include <string>

#include "audio.h"
#include "result.h"

namespace hostsim {

struct SystemDecodedAudio {
    Audio audio;
    std::string
        description;  // "2 channels of MP3 at 44100 Hz, decoded by the system to 32-bit float"
};

// Decodes the file at `path`, or says in one line why the system cannot.
result::Result<SystemDecodedAudio> DecodeWithSystem(const std::string& path);

}  // namespace hostsim
