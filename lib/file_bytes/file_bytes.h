// A whole file's bytes, read or written at once, for the programs that take a file in or put one
// out in one piece (pictures, form streams, a child's output). Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"

namespace file_bytes {

// Writes `bytes` as the file at `path`, replacing what is there; "cannot write PATH: REASON" (the
// system's reason, "No such file or directory") when the file cannot be created or not all of it
// reaches the disk.
result::Result<void> Save(const std::string& path, const std::vector<uint8_t>& bytes);

// The bytes of the file at `path`; "cannot read PATH: REASON" when it cannot be opened or read.
result::Result<std::vector<uint8_t>> Load(const std::string& path);

}  // namespace file_bytes
