/*
 * Sets up the shared memory that holds one ProgressBlock, backed by the paging file. Create has to
 * succeed before Open can find the block under the same name, and each keeps both the mapping and
 * its view in the object.
 */
#include "progress_block.h"

#include <cstring>
#include <string>

namespace hostsim {

using result::Failure;

namespace {

// Reads the thread's last error, so call it before another system call can replace it.
std::string Refused(const char* what, const std::string& name) {
    return std::string("cannot ") + what + " the shared memory " + name + " (error " +
           std::to_string(GetLastError()) + ")";
}

}  // namespace

result::Result<void> SharedProgress::Create(const std::string& name) {
    mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(ProgressBlock), name.c_str()));
    if (!mapping_) return Failure(Refused("create", name));
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProgressBlock)));
    if (!view_) return Failure(Refused("map", name));
    std::memset(view_.get(), 0, sizeof(ProgressBlock));
    // Zero is the position of a real check, so "none" needs a value of its own.
    Block()->check = -1;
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
