// Reading a WAV file from disk: the whole file into memory, then the parser (wav_reader.h).
#pragma once

#include <string>

#include "wav_reader.h"

namespace hostsim {

// Reads and decodes the file at `path`; a file that cannot be read, or is larger than 1 GiB, is
// refused like a bad one, with one line.
result::Result<WavAudio> ReadWavFile(const std::string& path);

}  // namespace hostsim
