#include "wav_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace hostsim {

using result::Failure;

namespace {

// The bytes of a pipe (or a FIFO), read on a thread of their own as they come, so that the player
// takes what has come without waiting for the writer: the system tells nothing of what waits in
// a pipe of another system's making (Wine's from Linux). The thread stops at the pipe's end, or
// after the read under way once its reader has gone; a file it was handed is closed then.
class PipeReader {
public:
    PipeReader(HANDLE pipe, owner::UniqueFile file) : shared_(std::make_shared<Shared>()) {
        shared_->pipe = pipe;
        shared_->file = std::move(file);
        std::thread(Run, shared_).detach();
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->abandoned = true;
        shared_->changed.notify_all();
    }

    // Waits until bytes have come or the pipe has ended, and takes up to into.size() of them.
    result::Result<size_t> Read(std::span<uint8_t> into) {
        std::unique_lock<std::mutex> hold(shared_->lock);
        Shared& pipe = *shared_;
        pipe.changed.wait(hold, [&] { return pipe.Waiting() > 0 || pipe.ended; });
        const size_t count = std::min(into.size(), pipe.Waiting());
        if (count == 0 && pipe.failed) return Failure("cannot be read");
        std::memcpy(into.data(), pipe.bytes.data() + pipe.taken, count);
        pipe.taken += count;
        pipe.changed.notify_all();
        return count;
    }

    size_t Ready() const {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        return shared_->ended ? AllReady : shared_->Waiting();
    }

private:
    static constexpr size_t MostWaiting = 4 << 20;  // bytes read ahead, at most
    static constexpr DWORD PieceBytes = 64 * 1024;

    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<uint8_t> bytes;  // those from `taken` on have come and wait
        size_t taken = 0;
        bool ended = false;      // the pipe's end, or a failure to read it
        bool failed = false;     // a failure
        bool abandoned = false;  // its reader has gone
        HANDLE pipe = nullptr;
        owner::UniqueFile file;  // touched by the thread alone

        size_t Waiting() const { return bytes.size() - taken; }
    };

    static void Run(std::shared_ptr<Shared> shared) {
        Shared& pipe = *shared;
        std::vector<uint8_t> piece(PieceBytes);
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(pipe.lock);
                pipe.changed.wait(hold,
                                  [&] { return pipe.abandoned || pipe.Waiting() < MostWaiting; });
                if (pipe.abandoned) break;
                if (pipe.taken > 0 && pipe.taken * 2 >= pipe.bytes.size()) {
                    pipe.bytes.erase(pipe.bytes.begin(),
                                     pipe.bytes.begin() + static_cast<std::ptrdiff_t>(pipe.taken));
                    pipe.taken = 0;
                }
            }
            DWORD got = 0;
            const bool read = ReadFile(pipe.pipe, piece.data(), PieceBytes, &got, nullptr) != 0;
            const bool failed = !read && GetLastError() != ERROR_BROKEN_PIPE;
            const std::lock_guard<std::mutex> hold(pipe.lock);
            if (pipe.abandoned) break;
            pipe.bytes.insert(pipe.bytes.end(), piece.begin(),
                              piece.begin() + static_cast<std::ptrdiff_t>(got));
            if (!read || got == 0) {
                pipe.ended = true;
                pipe.failed = failed;
            }
            pipe.changed.notify_all();
            if (pipe.ended) break;
        }
        pipe.file.reset();
    }

    std::shared_ptr<Shared> shared_;
};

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
        // The stream is unbuffered (audio_file.cpp): what follows the bytes before is all in the
        // pipe still.
        if (type == FILE_TYPE_PIPE) pipe_ = std::make_unique<PipeReader>(handle, std::move(owned_));
    }

    result::Result<size_t> Read(std::span<uint8_t> into) override {
        size_t got = 0;
        if (beforeAt_ < before_.size()) {
            got = std::min(into.size(), before_.size() - beforeAt_);
            std::memcpy(into.data(), before_.data() + beforeAt_, got);
            beforeAt_ += got;
        }
        if (got < into.size() && pipe_) {
            const auto piped = pipe_->Read(into.subspan(got));
            if (!piped) return Failure(piped.error());
            got += *piped;
        } else if (got < into.size()) {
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

    size_t Ready() const override {
        if (!pipe_) return AllReady;
        const size_t piped = pipe_->Ready();
        return piped == AllReady ? AllReady : before_.size() - beforeAt_ + piped;
    }

private:
    owner::UniqueFile owned_;
    std::FILE* stream_ = nullptr;
    std::vector<uint8_t> before_;
    size_t beforeAt_ = 0;
    std::optional<uint64_t> size_;
    std::unique_ptr<PipeReader> pipe_;  // where the stream is a pipe or a FIFO
};

}  // namespace

std::unique_ptr<ByteSource> MakeFileSource(owner::UniqueFile file, std::vector<uint8_t> before) {
    return std::make_unique<FileSource>(std::move(file), std::move(before));
}

}  // namespace hostsim
