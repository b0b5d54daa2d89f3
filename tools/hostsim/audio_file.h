// The audio file that hostsim plays: a WAV file (one that starts with a RIFF "WAVE" header) is
// read by our own parser (wav_reader.h), which needs nothing of the system; every other file goes
// to the system's decoders (system_decoder.h).
#pragma once

#include <string>

#include "audio.h"
#include "audio_stream.h"
#include "result.h"

namespace hostsim {

struct FileAudio {
    Audio audio;
    std::string description;  // what the "audio:" line says of its format
};

// The file's audio, or one line that says why it cannot be played.
result::Result<FileAudio> ReadAudioFile(const std::string& path);

// The song at `path` as a stream to play block by block, or one line that says why it cannot be
// played.
result::Result<AudioStreamPointer> OpenAudioFile(const std::string& path);

}  // namespace hostsim
