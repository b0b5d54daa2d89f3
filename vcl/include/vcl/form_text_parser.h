// Parses the text form of a form description (the readable form kept in a source tree) into a
// FormObject tree:
//
//   object Form1: TForm1          (or "inherited" / "inline"; "object TForm1" for no name;
//     Left = 201                   a child position as "object Edit1: TEdit [2]")
//     Caption = 'It''s'#13#10'two lines'
//     Font.Style = [fsBold, fsItalic]
//     Lines.Strings = (
//       'Memo1')
//     Data = {0A0B}
//     object Edit1: TEdit
//     end
//   end
//
// Strings: pieces in single quotes ('' for a quote) and #NNN / #$HH character codes, joined when
// adjacent or by '+'; a code above 255 makes the string a wide string. Integers: decimal or $hex.
// True, False and nil are their own kinds; other bare words are identifiers.
// Floating-point values and collections (< >) are refused. Errors raise EParserError with the
// line and column.
#pragma once

#include <string_view>

#include "vcl/form_stream.h"

namespace vcl {

FormObject ParseTextForm(std::string_view text);

}  // namespace vcl
