#include "progress_block.h"

#include <cstring>
#include <string>
#include <utility>

namespace hostsim {

using result::Failure;

void ResetProgress(ProgressBlock& block) {
    std::memset(&block, 0, sizeof block);
    block.check = -1;
}

int64_t CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double MillisecondsSince(int64_t start) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(CounterNow() - start) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

result::Result<void> SharedProgress::Create(const std::string& name) {
    auto made = win32::SharedMemory::Create(name, sizeof(ProgressBlock));
    if (!made) return Failure(std::move(made).error().message);
    memory_ = std::move(*made);
    ResetProgress(*Block());
    return {};
}

result::Result<void> SharedProgress::Open(const std::string& name) {
    auto opened = win32::SharedMemory::Open(name);
    if (!opened) return Failure(std::move(opened).error().message);
    if (opened->CommittedBytes() < sizeof(ProgressBlock))
        return Failure("the shared memory " + name + " is smaller than a progress block");
    memory_ = std::move(*opened);
    return {};
}

}  // namespace hostsim
