// The shared block "VELDRIXJUKORA" as the viewer reads it, and a writer for it.
//
// Offset  Size  Field      Content
// 0x000      4  leadWord   not shown by the viewer
// 0x004    255  text[0]    8-bit characters up to the first NUL within the field
// 0x103    255  text[1]    as text[0]
// 0x202    255  text[2]    as text[0]
// 0x301    255  text[3]    as text[0]
// 0x400      4  value[0]   signed 32-bit integer
// 0x404 .. 0x41C           value[1] .. value[7], 4 bytes each
// 1056 bytes in all, integers little-endian, no gaps: three of the texts begin at odd offsets.
//
// The block is shared with other processes that may write it at any moment, so nothing here casts
// a struct over it: each field is copied in or out at its offset, within the block's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Not namespace blockpub: the viewer's tests link this too (see CMakeLists.txt).
namespace info_block {

inline constexpr char BlockName[] = "VELDRIXJUKORA";
inline constexpr std::size_t BlockSize = 1056;

inline constexpr std::size_t TextCount = 4;
inline constexpr std::size_t ValueCount = 8;
inline constexpr std::size_t TextSize = 255;  // no room is kept for a NUL: a full field has none

inline constexpr std::size_t LeadWordOffset = 0;
inline constexpr std::size_t FirstTextOffset = 4;
inline constexpr std::size_t FirstValueOffset = FirstTextOffset + TextCount * TextSize;

constexpr std::size_t TextOffset(std::size_t index) { return FirstTextOffset + index * TextSize; }
constexpr std::size_t ValueOffset(std::size_t index) { return FirstValueOffset + index * 4; }

static_assert(TextOffset(1) == 0x103 && TextOffset(2) == 0x202 && TextOffset(3) == 0x301);
static_assert(ValueOffset(0) == 0x400 && ValueOffset(3) == 0x40C && ValueOffset(7) == 0x41C);
static_assert(ValueOffset(ValueCount) == BlockSize);

// Writes fields into a block of at least BlockSize bytes. Indexes out of range and texts longer
// than a field are refused with std::out_of_range / std::length_error: a writer that silently cut
// them would publish something other than what its caller asked for.
class Writer {
public:
    explicit Writer(std::span<std::byte> block);

    void SetLeadWord(uint32_t word);
    // Stores the text and, when it is shorter than the field, a NUL after it and zeros to the
    // field's end. A text of exactly TextSize bytes fills the field and has no NUL.
    void SetText(std::size_t index, std::string_view text);
    void SetValue(std::size_t index, int32_t value);
    void Clear();

private:
    std::span<std::byte> block_;
};

}  // namespace info_block
