#include "shared_block.h"

#include <utility>

namespace blockpub {

using result::Failure;

result::Result<SharedBlock, BlockError> SharedBlock::Create(const BlockOptions& options) {
    using Pages = win32::SharedMemory::Pages;
    auto made = win32::SharedMemory::Create(
        options.name, options.size, options.reserveOnly ? Pages::ReserveOnly : Pages::Committed);
    if (!made) {
        BlockError error = std::move(made).error();
        if (error.kind == BlockError::Kind::AlreadyExists)
            error.message = options.name + " already exists: another publisher is running";
        return Failure(std::move(error));
    }
    return SharedBlock(std::move(*made), options.reserveOnly ? 0 : options.size);
}

result::Result<SharedBlock, BlockError> SharedBlock::Open(const std::string& name) {
    auto opened = win32::SharedMemory::Open(name);
    if (!opened) return Failure(std::move(opened).error());
    const bool whole = opened->CommittedBytes() >= InfoBlockSize;
    return SharedBlock(std::move(*opened), whole ? InfoBlockSize : 0);
}

std::span<std::byte> SharedBlock::Bytes() {
    if (size_ == 0) return {};
    return {static_cast<std::byte*>(memory_.View()), size_};
}

std::span<const std::byte> SharedBlock::Bytes() const {
    if (size_ == 0) return {};
    return {static_cast<const std::byte*>(memory_.View()), size_};
}

}  // namespace blockpub
