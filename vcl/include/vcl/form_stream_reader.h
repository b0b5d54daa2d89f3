// Reads a binary form stream into a FormObject tree. Pure C++: no window, no resource.
//
// The reader knows where the buffer ends and never reads past it. A damaged stream raises
// EReadError with a message that says what was wrong, at which byte offset, and in which
// component or property ("truncated at offset 57 while reading the value of Form1.Caption").
// Nesting deeper than MaxFormNesting levels is refused rather than recursed into.
#pragma once

#include <cstdint>
#include <span>

#include "vcl/form_stream.h"

namespace vcl {

FormObject ReadFormStream(std::span<const std::uint8_t> stream);

}  // namespace vcl
