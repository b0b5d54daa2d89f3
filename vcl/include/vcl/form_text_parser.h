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
// Floating-point numbers ("0.5", "1E15", "-1.5E-3") become Extended values, rounded to the
// nearest. Collections: "< item ... end item [2] ... end >", each item its properties, with an
// optional index. True, False and nil are their own kinds; other bare words are identifiers.
// Lines end at LF, CR LF or a lone CR.
//
// Everything accepted here can be written as a stream that reads back (form_stream.h): names
// too long for a short string and nesting too deep are refused at the place in the text. Errors
// raise EParserError with the line and the column; a byte order mark, a binary form and bytes
// that would not show are named, not shown raw; at the end of the text the message names the
// component that is not closed and where it began.
#pragma once

#include <string_view>

#include "vcl/form_stream.h"

namespace vcl {

FormObject ParseTextForm(std::string_view text);

}  // namespace vcl
