/*
 * Loads a file whole into a byte vector and hands it to DecodeWav, turning failures to open, read
 * or allocate, and files over the limit, into one-line messages.
 */
#include "wav_file.h"

#include <cstdio>
#include <new>
#include <vector>

#include "unique_file.h"
#include "utf8.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr size_t MaxFileBytes = size_t{1} << 30;

}  // namespace

result::Result<WavAudio> ReadWavFile(const std::string& path) {
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return Failure("cannot be opened");
    std::vector<uint8_t> bytes;
    bool tooLarge = false, failed = false;
    try {
        // The length, where the system tells it, saves the vector's doublings on a large file.
        if (std::fseek(file.get(), 0, SEEK_END) == 0) {
            const long length = std::ftell(file.get());
            // ftell gives -1 on failure, and the length may exceed the limit; either way nothing
            // is reserved and the read loop below still decides.
            if (length > 0 && static_cast<unsigned long>(length) <= MaxFileBytes)
                bytes.reserve(static_cast<size_t>(length));
            std::rewind(file.get());
        }
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            // Compared by subtraction, which cannot wrap because the vector never grows past the
            // limit; a file of exactly 1 GiB still passes.
            if (got > MaxFileBytes - bytes.size()) {
                tooLarge = true;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        failed = std::ferror(file.get()) != 0;
    } catch (const std::bad_alloc&) {
        return Failure("the file does not fit in memory");
    }
    if (tooLarge) return Failure("the file is larger than 1 GiB");
    if (failed) return Failure("cannot be read");
    try {
        return DecodeWav(bytes);
    } catch (const std::bad_alloc&) {
        return Failure("its samples do not fit in memory");
    }
}

}  // namespace hostsim
