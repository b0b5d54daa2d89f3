// The song that hostsim plays, opened once and read as it plays: a WAV file (one that starts with a
// RIFF "WAVE" header) is read by our own parser (wav_reader.h), which needs nothing of the system;
// every other file goes to the system's decoders (system_decoder.h). The song may be a file, a
// pipe or a FIFO, or "-" for standard input.
#pragma once

#include <string>

#include "audio.h"
#include "audio_stream.h"
#include "result/result.h"

namespace hostsim {

// The name that stands for standard input.
inline constexpr char StandardInputName[] = "-";

// The song at `path` as a stream to play block by block, or one line that says why it cannot be
// played.
result::Result<AudioStreamPointer> OpenAudioFile(const std::string& path);

}  // namespace hostsim
