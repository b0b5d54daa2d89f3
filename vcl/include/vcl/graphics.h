// Colours and fonts as the form description names them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vcl/classes.h"

namespace vcl {

// A colour: 0x00BBGGRR, or 0xFF0000NN for the system colour NN (COLOR_BTNFACE is 0xFF00000F).
using TColor = std::int32_t;

inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);

// A colour identifier ("clBtnFace") or integer from a form description.
TColor ReadColor(const PropertyReader& value);
// The RGB value to paint with.
COLORREF ColorToRGB(TColor color);

// The style bits of a font.
inline constexpr unsigned fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// A font description. The window font is made from it by CreateHandle; its owner deletes it
// (a win32::UniqueGdiObject<HFONT>).
class TFont {
public:
    int Charset() const { return charset_; }
    void SetCharset(int charset) { charset_ = charset; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int Height() const { return height_; }
    void SetHeight(int height) { height_ = height; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    unsigned Style() const { return style_; }  // fsBold | fsItalic ...
    void SetStyle(unsigned style) { style_ = style; }

    // Sets "Charset", "Color", "Height", "Name" or "Style" (the part after "Font.").
    bool SetProperty(std::string_view name, const PropertyReader& value);

    HFONT CreateHandle() const;

private:
    int charset_ = DEFAULT_CHARSET;
    TColor color_ = clWindowText;
    int height_ = -11;
    std::string name_ = "MS Sans Serif";
    unsigned style_ = 0;
};

}  // namespace vcl
