// A named block of shared memory in the layout of info_block.h, created or opened by name; the
// section and its view are owned by win32::SharedMemory, which lets go of both when it goes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include <windows.h>

#include "block_writer.h"
#include "result/result.h"
#include "win32/shared_memory.h"

namespace blockpub {

// Why a block could not be created or opened: the kind for callers that act on it, and one line
// for people.
using BlockError = win32::SharedMemoryError;

struct BlockOptions {
    std::string name = InfoBlockName;
    std::size_t size = InfoBlockSize;
    // A section whose pages are only reserved, never committed: a view of it maps, but none of
    // its bytes may be read or written. Readers must notice this rather than take it for data.
    bool reserveOnly = false;
};

class SharedBlock {
public:
    // Creates a new block, zero-filled. Fails AlreadyExists when some other process already holds
    // a block of that name (the new handle would only alias it), Failed otherwise.
    static result::Result<SharedBlock, BlockError> Create(const BlockOptions& options = {});
    // Opens an existing block with all access. Fails NotFound or Failed.
    static result::Result<SharedBlock, BlockError> Open(const std::string& name = InfoBlockName);

    HANDLE Mapping() const { return memory_.Mapping(); }
    // The block's bytes; empty for a reserve-only block, whose pages cannot be touched.
    std::span<std::byte> Bytes();
    std::span<const std::byte> Bytes() const;
    Writer Write() { return Writer(Bytes()); }

private:
    SharedBlock(win32::SharedMemory memory, std::size_t size)
        : memory_(std::move(memory)), size_(size) {}

    win32::SharedMemory memory_;
    std::size_t size_ = 0;  // 0 when the block's pages cannot be touched
};

}  // namespace blockpub
