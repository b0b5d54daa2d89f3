#include "audio_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "system_decoder.h"
#include "owner/unique_file.h"
#include "win32/utf8.h"
#include "wav_file.h"

namespace hostsim {

using result::Failure;

namespace {

constexpr size_t HeaderBytes = 12;

// A RIFF header of form "WAVE" (or its big-endian "RIFX" kind, which our parser names as such).
bool StartsAsWave(const std::vector<uint8_t>& start) {
    return start.size() == HeaderBytes &&
           (std::memcmp(start.data(), "RIFF", 4) == 0 ||
            std::memcmp(start.data(), "RIFX", 4) == 0) &&
           std::memcmp(start.data() + 8, "WAVE", 4) == 0;
}

bool IsFileOnDisk(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

// A song from a pipe (or standard input) that the system's decoders take: they need a file they
// open by its name and seek in, so the pipe is copied into a temporary file first, which goes
// when the song does.
class SpooledStream final : public AudioStream {
public:
    ~SpooledStream() override {
        inner_.reset();  // the decoder lets go of the file first
        if (!path_.empty()) DeleteFileW(win32::Wide(path_).c_str());
    }

    result::Result<void> Spool(const std::vector<uint8_t>& start, std::FILE* rest) {
        wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
        if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"hsm", 0, name))
            return Failure("cannot make a temporary file to decode it from");
        path_ = win32::Utf8(name);
        owner::UniqueFile copy(win32::OpenFile(path_, "wb"));
        if (!copy) return Failure("cannot write the temporary file " + path_);
        bool written = std::fwrite(start.data(), 1, start.size(), copy.get()) == start.size();
        std::vector<uint8_t> buffer(64 * 1024);
        size_t got;
        while (written && (got = std::fread(buffer.data(), 1, buffer.size(), rest)) > 0)
            written = std::fwrite(buffer.data(), 1, got, copy.get()) == got;
        if (std::ferror(rest)) return Failure("cannot be read");
        if (!owner::CloseWritten(copy) || !written)
            return Failure("cannot write the temporary file " + path_);
        auto opened = OpenWithSystem(path_);
        if (!opened) return Failure(opened.error());
        inner_ = std::move(*opened);
        return {};
    }

    const PcmFormat& Format() const override { return inner_->Format(); }
    const std::string& Description() const override { return inner_->Description(); }
    StreamLength Length() const override { return inner_->Length(); }
    result::Result<size_t> Read(size_t maxFrames, AudioBlock& block) override {
        return inner_->Read(maxFrames, block);
    }
    result::Result<void> Seek(uint64_t frame) override { return inner_->Seek(frame); }
    std::string TakeWarning() override { return inner_->TakeWarning(); }

private:
    std::string path_;
    AudioStreamPointer inner_;
};

}  // namespace

result::Result<AudioStreamPointer> OpenAudioFile(const std::string& path) {
    // Opened once and read in order, so that a pipe or a FIFO loses nothing to a first look.
    const bool standardInput = path == StandardInputName;
    owner::UniqueFile file(standardInput ? nullptr : win32::OpenFile(path, "rb"));
    if (!standardInput && !file) return Failure("cannot be opened");
    std::FILE* stream = standardInput ? stdin : file.get();
    if (standardInput) _setmode(_fileno(stdin), _O_BINARY);
    // A pipe is read unbuffered: what follows the bytes read here stays in the pipe, for the WAV
    // reader's source to read from the system (wav_file.cpp).
    if (!IsFileOnDisk(stream)) std::setvbuf(stream, nullptr, _IONBF, 0);
    std::vector<uint8_t> start(HeaderBytes);
    start.resize(std::fread(start.data(), 1, start.size(), stream));
    if (std::ferror(stream)) return Failure("cannot be read");
    if (start.empty()) return Failure("the file is empty");
    if (StartsAsWave(start)) {
        auto wav = WavStream::Open(MakeFileSource(std::move(file), std::move(start)));
        if (!wav) return Failure(wav.error());
        return AudioStreamPointer(std::move(*wav));
    }
    if (!standardInput && IsFileOnDisk(stream)) {
        file.reset();
        return OpenWithSystem(path);
    }
    auto spooled = std::make_unique<SpooledStream>();
    if (auto copied = spooled->Spool(start, stream); !copied) return Failure(copied.error());
    return AudioStreamPointer(std::move(spooled));
}

}  // namespace hostsim
