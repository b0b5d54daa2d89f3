/*
 * Writes a text log with one line a frame, in raw counts; the header line gives the counter's
 * ticks a second and the song's frames a second, by which a reader can turn them into seconds.
 * Open must have succeeded before Frame is called, and the destructor closes the file.
 */
#include "timing_log.h"

#include <windows.h>

namespace hostsim {

using result::Failure;

TimingLog::~TimingLog() {
    if (file_) std::fclose(file_);
}

result::Result<void> TimingLog::Open(const std::string& path, uint32_t sampleRate) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return Failure("cannot write the timing log " + path);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::fprintf(file_, "hostsim timing: counter %lld ticks a second, song %u frames a second\n",
                 static_cast<long long>(frequency.QuadPart), static_cast<unsigned>(sampleRate));
    return {};
}

void TimingLog::Frame(size_t frame, int64_t sentTicks, uint64_t heardFrames) {
    // The casts fit the arguments to the format, as the width of size_t and the type behind
    // int64_t vary between platforms.
    std::fprintf(file_, "frame %u sent %lld heard %llu\n", static_cast<unsigned>(frame),
                 static_cast<long long>(sentTicks), static_cast<unsigned long long>(heardFrames));
}

}  // namespace hostsim
