/*
 * Moves a whole file between disk and a byte vector through C stdio in binary mode. Each call
 * opens the file, transfers everything and turns a failure into one line built from errno.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "owner/unique_file.h"
#include "win32/utf8.h"

namespace file_bytes {

namespace {

// "cannot write PATH: No such file or directory": what failed, and the C library's reason for
// the call that failed last.
result::Failure<std::string> Refusal(const char* what, const std::string& path, int error) {
    return result::Failure(std::string(what) + " " + path + ": " + std::strerror(error));
}

}  // namespace

result::Result<void> Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    errno = 0;
    owner::UniqueFile file(win32::OpenFile(path, "wb"));
    if (!file) return Refusal("cannot write", path, errno);
    // An empty vector writes 0 of 0 bytes, which counts as success and leaves an empty file.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Closing may overwrite errno, so the write's own error is kept before it.
    const int writeError = errno;
    const bool closed = owner::CloseWritten(file);
    if (!written || !closed) return Refusal("cannot write", path, written ? errno : writeError);
    return {};
}

result::Result<std::vector<uint8_t>> Load(const std::string& path) {
    errno = 0;
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return Refusal("cannot read", path, errno);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (std::ferror(file.get())) return Refusal("cannot read", path, errno);
    return bytes;
}

}  // namespace file_bytes
