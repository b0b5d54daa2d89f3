// A writer of the shared block's fields, at the offsets of its layout in the viewer's
// info_block.h.
//
// The block is shared with other processes that may write it at any moment, so nothing here casts
// a struct over it: each field is copied in at its offset, within the block's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "viewer/info_block.h"

namespace blockpub {

// Writes fields into a block of at least InfoBlockSize bytes. Indexes out of range and texts
// longer than a field are refused with std::out_of_range / std::length_error: a writer that
// silently cut them would publish something other than what its caller asked for.
class Writer {
public:
    explicit Writer(std::span<std::byte> block);

    void SetLeadWord(uint32_t word);
    // Stores the text and, when it is shorter than the field, a NUL after it and zeros to the
    // field's end. A text of exactly InfoTextSize bytes fills the field and has no NUL.
    void SetText(std::size_t index, std::string_view text);
    void SetValue(std::size_t index, int32_t value);
    void Clear();

private:
    std::span<std::byte> block_;
};

}  // namespace blockpub
