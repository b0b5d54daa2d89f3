// Reading a published block byte by byte at the offsets of its layout table, independently of
// the writer in info_block.h, so that a slip there cannot hide itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace blockpub_test {

uint32_t WordAt(std::span<const std::byte> block, std::size_t offset);
std::string BytesAt(std::span<const std::byte> block, std::size_t offset, std::size_t count);

// A copy of the first 1056 bytes of the block VELDRIXJUKORA, or nothing if it does not exist.
std::optional<std::vector<std::byte>> CopyPublishedBlock();
// Waits for the block to appear (a publisher just started); nothing if it never does.
std::optional<std::vector<std::byte>> WaitForPublishedBlock();
// True once no block of that name is left.
bool WaitForBlockGone();

}  // namespace blockpub_test
