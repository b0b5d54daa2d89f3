// The owner of a file opened through the C library (fopen, _wfopen), which closes it with fclose.
//
//   owner::UniqueFile in(std::fopen(path, "rb"));     // closed when it goes, on every path
//   owner::UniqueFile out(std::fopen(path, "wb"));
//   ... std::fwrite(bytes, 1, size, out.get()) ...
//   if (!owner::CloseWritten(out)) ...                 // what was buffered could not be written
#pragma once

#include <cstdio>

#include "unique.h"

namespace owner {

namespace traits {

// The one fclose: closing writes out what is still buffered, which can fail (a full disk).
inline int CloseFile(std::FILE* file) noexcept { return std::fclose(file); }

}  // namespace traits

using UniqueFile = Unique<traits::NullIsEmpty<std::FILE*, traits::CloseFile>>;

// Closes the file that `file` holds, writing out what is still buffered: false when that fails
// or when `file` holds nothing. `file` holds nothing afterwards. For files written, whose last
// bytes are on disk only once this says true; the owner's own close cannot tell.
inline bool CloseWritten(UniqueFile& file) noexcept {
    return file && traits::CloseFile(file.release()) == 0;
}

}  // namespace owner
