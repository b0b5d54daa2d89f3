// Files, pipes and standard input as the WAV parser's byte source (wav_reader.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "owner/unique_file.h"
#include "wav_reader.h"

namespace hostsim {

// The bytes of `file` (a file on disk, whose size the source then knows, or a pipe), `before`
// first: those already read from it to see what it holds. Owns the file where `file` holds one;
// a source over standard input is made with a null `file` and reads stdin, which it leaves open.
std::unique_ptr<ByteSource> MakeFileSource(owner::UniqueFile file, std::vector<uint8_t> before);

}  // namespace hostsim
