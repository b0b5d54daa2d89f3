#include "progress_block.h"

#include <cstring>

namespace hostsim {

bool SharedProgress::Create(const std::string& name) {
    mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProgressBlock),
                                      name.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProgressBlock)));
    if (!view_) return false;
    std::memset(view_.get(), 0, sizeof(ProgressBlock));
    Block()->check = -1;
    return true;
}

bool SharedProgress::Open(const std::string& name) {
    mapping_.reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProgressBlock)));
    return static_cast<bool>(view_);
}

}  // namespace hostsim
