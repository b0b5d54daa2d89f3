// Songs through the system's own decoders: Media Foundation's source reader opens the file,
// decodes its first audio stream to PCM (float where the decoder gives it, else integer) and
// hands it over in buffers, as they are asked for, which pcm_mixdown.h turns into the host's
// audio. What the system can
// decode is played: on Windows MP3, AAC/M4A, WMA and FLAC at least; under Wine whatever its
// GStreamer plug-ins take (MP3 and FLAC with the "base" and "good" sets, AAC with "libav").
#pragma once

#include <string>

#include "audio_stream.h"
#include "result/result.h"

namespace hostsim {

// Opens the file at `path` for decoding a block at a time (the first blocks are decoded at once,
// so that a file the system cannot decode is refused here), or says in one line why the system
// cannot. The stream's description says what the file holds and what the decoder makes of it:
// "2 channels of MP3 at 44100 Hz, decoded by the system to 32-bit float". Its length is the
// container's duration, an estimate. It uses COM on the thread that opens it, and must be read
// and destroyed on that thread.
result::Result<AudioStreamPointer> OpenWithSystem(const std::string& path);

}  // namespace hostsim
