/*
 * Moves fields between the caller's values and the block's fixed layout, one field at a time.
 * Writer and Reader hold only a span, so the memory must outlive them. Each checks the block's
 * size once, on construction, and the methods that take an index check it before they form an
 * address; together these checks keep every access within the block.
 */
#include "info_block.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace info_block {
namespace {

void RequireBlockSize(std::size_t size) {
    if (size < BlockSize) throw std::length_error("an information block needs 1056 bytes");
}

void RequireIndex(std::size_t index, std::size_t count, const char* what) {
    if (index >= count) throw std::out_of_range(std::string(what) + " index out of range");
}

void StoreLittleEndian(std::byte* at, uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>((word >> (8 * i)) & 0xFFu);
}

uint32_t LoadLittleEndian(const std::byte* at) {
    uint32_t word = 0;
    // Each byte is widened to 32 bits before the shift, so the top byte can move up by 24 without
    // loss: 04 03 02 01 gives 0x01020304.
    for (int i = 0; i < 4; ++i) word |= std::to_integer<uint32_t>(at[i]) << (8 * i);
    return word;
}

}  // namespace

Writer::Writer(std::span<std::byte> block) : block_(block) { RequireBlockSize(block.size()); }

void Writer::SetLeadWord(uint32_t word) { StoreLittleEndian(block_.data() + LeadWordOffset, word); }

void Writer::SetText(std::size_t index, std::string_view text) {
    RequireIndex(index, TextCount, "text");
    if (text.size() > TextSize) throw std::length_error("a text holds at most 255 bytes");
    std::byte* field = block_.data() + TextOffset(index);
    std::memcpy(field, text.data(), text.size());
    std::fill(field + text.size(), field + TextSize, std::byte{0});
}

// Copies a whole field as it is, with no NUL added and no zero fill, so bytes after a NUL are kept
// too. The span's fixed extent makes the length part of the type, which leaves only the index to
// check.
void Writer::SetTextBytes(std::size_t index, std::span<const std::byte, TextSize> bytes) {
    RequireIndex(index, TextCount, "text");
    std::memcpy(block_.data() + TextOffset(index), bytes.data(), TextSize);
}

void Writer::SetValue(std::size_t index, int32_t value) {
    RequireIndex(index, ValueCount, "value");
    StoreLittleEndian(block_.data() + ValueOffset(index), static_cast<uint32_t>(value));
}

// Bytes beyond BlockSize in a larger span are left alone.
void Writer::Clear() { std::fill(block_.begin(), block_.begin() + BlockSize, std::byte{0}); }

Reader::Reader(std::span<const std::byte> block) : block_(block) { RequireBlockSize(block.size()); }

uint32_t Reader::LeadWord() const { return LoadLittleEndian(block_.data() + LeadWordOffset); }

std::string Reader::Text(std::size_t index) const {
    RequireIndex(index, TextCount, "text");
    const char* field = reinterpret_cast<const char*>(block_.data() + TextOffset(index));
    // The search stops at the field's end, because a full field has no NUL and the next field
    // follows directly. The length is settled here, so a write by another process before the copy
    // can change characters but cannot make the copy run into the next field.
    const void* nul = std::memchr(field, 0, TextSize);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : TextSize;
    return std::string(field, length);
}

int32_t Reader::Value(std::size_t index) const {
    RequireIndex(index, ValueCount, "value");
    return static_cast<int32_t>(LoadLittleEndian(block_.data() + ValueOffset(index)));
}

}  // namespace info_block
