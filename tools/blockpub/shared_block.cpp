#include "shared_block.h"

#include <cstring>
#include <utility>

namespace info_block {
namespace {

std::string SystemMessage(const char* what, DWORD error) {
    return std::string(what) + " (error " + std::to_string(error) + ")";
}

}  // namespace

SharedBlock SharedBlock::Create(const BlockOptions& options) {
    const DWORD protection = PAGE_READWRITE | (options.reserveOnly ? SEC_RESERVE : SEC_COMMIT);
    const auto size = static_cast<DWORD>(options.size);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protection, 0, size,
                                        options.name.c_str());
    const DWORD error = GetLastError();
    if (mapping == nullptr)
        throw BlockError(BlockError::Kind::Failed, SystemMessage("cannot create the block", error));
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        throw BlockError(BlockError::Kind::AlreadyExists,
                         options.name + " already exists: another publisher is running");
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view == nullptr) {
        const DWORD mapError = GetLastError();
        CloseHandle(mapping);
        throw BlockError(BlockError::Kind::Failed, SystemMessage("cannot map the block", mapError));
    }
    SharedBlock block(mapping, view, options.size, !options.reserveOnly);
    if (block.accessible_) std::memset(view, 0, options.size);
    return block;
}

SharedBlock SharedBlock::Open(const std::string& name) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) {
        const DWORD error = GetLastError();
        throw BlockError(error == ERROR_FILE_NOT_FOUND ? BlockError::Kind::NotFound
                                                       : BlockError::Kind::Failed,
                         SystemMessage("cannot open the block", error));
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view == nullptr) {
        const DWORD error = GetLastError();
        CloseHandle(mapping);
        throw BlockError(BlockError::Kind::Failed, SystemMessage("cannot map the block", error));
    }
    // The size and the state of the pages come from the view itself, not from the name.
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    const bool committed = info.State == MEM_COMMIT && info.RegionSize >= BlockSize;
    return SharedBlock(mapping, view, committed ? BlockSize : 0, committed);
}

SharedBlock::SharedBlock(HANDLE mapping, void* view, std::size_t size, bool accessible)
    : mapping_(mapping), view_(view), size_(size), accessible_(accessible) {}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      accessible_(std::exchange(other.accessible_, false)) {}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
    if (this != &other) {
        Release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        view_ = std::exchange(other.view_, nullptr);
        size_ = std::exchange(other.size_, 0);
        accessible_ = std::exchange(other.accessible_, false);
    }
    return *this;
}

SharedBlock::~SharedBlock() { Release(); }

void SharedBlock::Release() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
}

std::span<std::byte> SharedBlock::Bytes() {
    if (!accessible_) return {};
    return {static_cast<std::byte*>(view_), size_};
}

std::span<const std::byte> SharedBlock::Bytes() const {
    if (!accessible_) return {};
    return {static_cast<const std::byte*>(view_), size_};
}

}  // namespace info_block
