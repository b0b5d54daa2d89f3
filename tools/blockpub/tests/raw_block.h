// Reading a published block byte by byte at the offsets of its layout table, independently of
// the writer in block_writer.h, so that a slip there cannot hide itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win32/child_process.h"

namespace blockpub_test {

uint32_t WordAt(std::span<const std::byte> block, std::size_t offset);
std::string BytesAt(std::span<const std::byte> block, std::size_t offset, std::size_t count);

// A copy of the first 1056 bytes of the block VELDRIXJUKORA, or nothing if it does not exist.
std::optional<std::vector<std::byte>> CopyPublishedBlock();
// Waits until `publisher` (just started) says that it publishes, which it does once the block is
// filled, and copies the block; nothing if that never comes. The block's name appears before its
// content is written, so the name alone does not mean that the block is ready.
std::optional<std::vector<std::byte>> WaitForPublishedBlock(const win32::ChildProcess& publisher);
// True once no block of that name is left.
bool WaitForBlockGone();

}  // namespace blockpub_test
