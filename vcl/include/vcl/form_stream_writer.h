// Writes a FormObject tree as a binary form stream ("TPF0" stream, layout in form_stream.h).
//
// Integers take the smallest of Int8 / Int16 / Int32 / Int64 that holds them; 8-bit strings of
// up to 255 bytes are String, longer ones LString; wide strings are WString. Names longer than a
// short string holds, floating-point values and collections are refused with EReadError.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/form_stream.h"

namespace vcl {

std::vector<std::uint8_t> WriteFormStream(const FormObject& root);

}  // namespace vcl
