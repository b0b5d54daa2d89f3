#include "audio_file.h"

#include <cstdio>
#include <cstring>

#include "system_decoder.h"
#include "unique_file.h"
#include "utf8.h"
#include "wav_file.h"

namespace hostsim {

using result::Failure;

namespace {

// What the file starts with: a RIFF header of form "WAVE" (or its big-endian "RIFX" kind, which
// our parser names as such), and whether there is anything at all.
struct FileStart {
    bool opened = false;
    bool empty = true;
    bool wave = false;
};

FileStart LookAtStart(const std::string& path) {
    FileStart start;
    const owner::UniqueFile file(win32::OpenFile(path, "rb"));
    if (!file) return start;
    start.opened = true;
    char header[12] = {};
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    start.empty = got == 0;
    start.wave = got == sizeof header &&
                 (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RIFX", 4) == 0) &&
                 std::memcmp(header + 8, "WAVE", 4) == 0;
    return start;
}

}  // namespace

result::Result<FileAudio> ReadAudioFile(const std::string& path) {
    const FileStart start = LookAtStart(path);
    if (!start.opened) return Failure("cannot be opened");
    if (start.empty) return Failure("the file is empty");
    if (start.wave) {
        auto wav = ReadWavFile(path);
        if (!wav) return Failure(wav.error());
        return FileAudio{std::move(wav->audio), DescribeWavFormat(wav->format)};
    }
    auto decoded = DecodeWithSystem(path);
    if (!decoded) return Failure(decoded.error());
    return FileAudio{std::move(decoded->audio), std::move(decoded->description)};
}

// For now the whole file is read and decoded first, and the stream hands out the render copy.
result::Result<AudioStreamPointer> OpenAudioFile(const std::string& path) {
    auto file = ReadAudioFile(path);
    if (!file) return Failure(file.error());
    return MakeMemoryStream(std::move(file->audio), std::move(file->description));
}

}  // namespace hostsim
