// Colours and fonts as the form description names them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A font description. The window font is made from it by CreateHandle; its owner deletes it.
class TFont {
public:
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    int Height = -11;
    std::string Name = "MS Sans Serif";
    unsigned Style = 0;

    // Sets "Charset", "Color", "Height", "Name" or "Style" (the part after "Font.").
    bool SetProperty(std::string_view name, const PropertyReader& value);

    HFONT CreateHandle() const;
};

// Deletes a GDI object when it goes; move-only.
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(HGDIOBJ object) : object_(object) {}
    GdiObject(GdiObject&& other) noexcept : object_(other.release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~GdiObject() { reset(); }

    HGDIOBJ get() const { return object_; }
    HGDIOBJ release() {
        HGDIOBJ object = object_;
        object_ = nullptr;
        return object;
    }
    void reset(HGDIOBJ object = nullptr) {
        if (object_ != nullptr) DeleteObject(object_);
        object_ = object;
    }

private:
    HGDIOBJ object_ = nullptr;
};

}  // namespace vcl
