/*
 * Moves whole files through stdio in binary mode, so that line ends and 0x1A bytes pass unchanged;
 * failures come back as a Result that names the path.
 */
#include "file_bytes.h"

#include <cstdio>

#include "owner/unique_file.h"
#include "win32/utf8.h"

namespace file_bytes {

result::Result<void> Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    owner::UniqueFile file(win32::OpenFile(path, "wb"));
    const bool written =
        file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // The close stands first so that it also runs after a short write.
    if (!owner::CloseWritten(file) || !written) return result::Failure("cannot write " + path);
    return {};
}

result::Result<std::vector<uint8_t>> Load(const std::string& path) {
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return result::Failure("cannot read " + path);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread gives 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) return result::Failure("cannot read " + path);
    return bytes;
}

}  // namespace file_bytes
