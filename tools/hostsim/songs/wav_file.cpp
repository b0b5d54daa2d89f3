#include "wav_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace hostsim {

using result::Failure;

namespace {

class FileSource final : public ByteSource {
public:
    FileSource(owner::UniqueFile file, std::vector<uint8_t> before)
        : owned_(std::move(file)), before_(std::move(before)) {
        stream_ = owned_ ? owned_.get() : stdin;
        if (!owned_) _setmode(_fileno(stdin), _O_BINARY);
        // A file on disk tells its size; a pipe, a FIFO or a console does not.
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
        const DWORD type = handle != INVALID_HANDLE_VALUE ? GetFileType(handle) : FILE_TYPE_UNKNOWN;
        if (type == FILE_TYPE_DISK) {
            LARGE_INTEGER size;
            if (GetFileSizeEx(handle, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
        }
        if (type == FILE_TYPE_PIPE) pipe_ = handle;
    }

    // What a pipe holds waits in it (the stream is unbuffered: audio_file.cpp): the system says
    // how much. A pipe whose writer has gone gives its end at once.
    size_t Ready() const override {
        if (!pipe_) return AllReady;
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr)) return AllReady;
        return before_.size() - beforeAt_ + waiting;
    }

    result::Result<size_t> Read(std::span<uint8_t> into) override {
        size_t got = 0;
        if (beforeAt_ < before_.size()) {
            got = std::min(into.size(), before_.size() - beforeAt_);
            std::memcpy(into.data(), before_.data() + beforeAt_, got);
            beforeAt_ += got;
        }
        if (got < into.size()) {
            got += std::fread(into.data() + got, 1, into.size() - got, stream_);
            if (std::ferror(stream_)) return Failure("cannot be read");
        }
        return got;
    }

    result::Result<void> Seek(uint64_t offset) override {
        // Only a file on disk knows its size, and only such a file can go back.
        if (!size_ || _fseeki64(stream_, static_cast<__int64>(offset), SEEK_SET) != 0)
            return Failure("it is read once, in order, and cannot go to another place");
        beforeAt_ = before_.size();  // the bytes read ahead are the file's first ones
        if (offset < before_.size()) {
            beforeAt_ = static_cast<size_t>(offset);
            _fseeki64(stream_, static_cast<__int64>(before_.size()), SEEK_SET);
        }
        return {};
    }

    std::optional<uint64_t> Size() const override { return size_; }

private:
    owner::UniqueFile owned_;
    std::FILE* stream_ = nullptr;
    std::vector<uint8_t> before_;
    size_t beforeAt_ = 0;
    std::optional<uint64_t> size_;
    HANDLE pipe_ = nullptr;  // the stream's handle where it is a pipe or a FIFO
};

}  // namespace

std::unique_ptr<ByteSource> MakeFileSource(owner::UniqueFile file, std::vector<uint8_t> before) {
    return std::make_unique<FileSource>(std::move(file), std::move(before));
}

}  // namespace hostsim
