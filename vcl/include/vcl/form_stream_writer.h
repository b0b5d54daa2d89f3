// Writes a FormObject tree as a binary form stream ("TPF0" stream, layout in form_stream.h).
//
// Integers take the smallest of Int8 / Int16 / Int32 / Int64 that holds them; 8-bit strings of
// up to 255 bytes are String, longer ones LString; wide strings are WString; floating-point
// values are Extended, whatever kind they were read from. What the reader would not read back is
// refused with EReadError: names longer than a short string holds (class names longer than 239
// characters), nesting deeper than MaxFormNesting, a collection item's index beyond 32 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/form_stream.h"

namespace vcl {

std::vector<std::uint8_t> WriteFormStream(const FormObject& root);

}  // namespace vcl
