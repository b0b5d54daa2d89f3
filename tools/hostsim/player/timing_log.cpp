/*
 * Writes the log through a file it owns: Open must have succeeded before the first Frame, which
 * prints without checking the file.
 */
#include "timing_log.h"

#include <windows.h>

#include <cstdio>

#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

result::Result<void> TimingLog::Open(const std::string& path) {
    file_.reset(win32::OpenFile(path, "w"));
    if (!file_) return Failure("cannot write the timing log " + path);
    LARGE_INTEGER frequency;
    // The rate turns tick differences into time: 5000000 ticks at 10000000 a second are half a
    // second.
    QueryPerformanceFrequency(&frequency);
    std::fprintf(file_.get(), "hostsim timing: counter %lld ticks a second\n",
                 static_cast<long long>(frequency.QuadPart));
    return {};
}

void TimingLog::Frame(size_t song, size_t frame, int64_t sentTicks, uint64_t heardFrames) {
    std::fprintf(file_.get(), "song %u frame %u sent %lld heard %llu\n",
                 static_cast<unsigned>(song), static_cast<unsigned>(frame),
                 static_cast<long long>(sentTicks), static_cast<unsigned long long>(heardFrames));
}

}  // namespace hostsim
