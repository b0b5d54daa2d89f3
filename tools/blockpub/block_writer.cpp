#include "block_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace blockpub {
namespace {

void RequireBlockSize(std::size_t size) {
    if (size < InfoBlockSize) throw std::length_error("an information block needs 1056 bytes");
}

void RequireIndex(std::size_t index, std::size_t count, const char* what) {
    if (index >= count) throw std::out_of_range(std::string(what) + " index out of range");
}

void StoreLittleEndian(std::byte* at, uint32_t word) {
    // The lowest byte goes first whatever the machine's order: 0x01020304 is stored as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>((word >> (8 * i)) & 0xFFu);
}

}  // namespace

Writer::Writer(std::span<std::byte> block) : block_(block) { RequireBlockSize(block.size()); }

void Writer::SetLeadWord(uint32_t word) {
    StoreLittleEndian(block_.data() + InfoLeadWordOffset, word);
}

void Writer::SetText(std::size_t index, std::string_view text) {
    RequireIndex(index, InfoTextCount, "text");
    if (text.size() > InfoTextSize) throw std::length_error("a text holds at most 255 bytes");
    std::byte* field = block_.data() + InfoTextOffset(index);
    std::memcpy(field, text.data(), text.size());
    // Clears what a longer earlier text left behind. At exactly 255 bytes the range is empty and
    // nothing is written.
    std::fill(field + text.size(), field + InfoTextSize, std::byte{0});
}

void Writer::SetValue(std::size_t index, int32_t value) {
    RequireIndex(index, InfoValueCount, "value");
    StoreLittleEndian(block_.data() + InfoValueOffset(index), static_cast<uint32_t>(value));
}

void Writer::Clear() { std::fill(block_.begin(), block_.begin() + InfoBlockSize, std::byte{0}); }

}  // namespace blockpub
