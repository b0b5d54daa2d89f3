#include "progress_block.h"

#include <cstring>
#include <string>

namespace hostsim {

using result::Failure;

namespace {

std::string Refused(const char* what, const std::string& name) {
    return std::string("cannot ") + what + " the shared memory " + name + " (error " +
           std::to_string(GetLastError()) + ")";
}

}  // namespace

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
    mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(ProgressBlock), name.c_str()));
    if (!mapping_) return Failure(Refused("create", name));
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProgressBlock)));
    if (!view_) return Failure(Refused("map", name));
    ResetProgress(*Block());
    return {};
}

result::Result<void> SharedProgress::Open(const std::string& name) {
    mapping_.reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping_) return Failure(Refused("open", name));
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProgressBlock)));
    if (!view_) return Failure(Refused("map", name));
    return {};
}

}  // namespace hostsim
