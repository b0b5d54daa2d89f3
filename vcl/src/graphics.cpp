/*
 * Turns the colour, character set and style names of form properties into Win32 values, and stored
 * colours and fonts into what GDI takes. Names are matched against fixed tables, and one without a
 * match ends in the reader's Fail, which throws. CreateHandle takes the font's state at the moment
 * of the call, so a handle made earlier keeps its look when a property changes later.
 */
#include "vcl/graphics.h"

#include <cstring>

namespace vcl {
namespace {

// The value is unsigned so that system colours such as 0xFF00000F fit without narrowing.
struct NamedValue {
    const char* name;
    std::uint32_t value;
};

// The colour identifiers: the sixteen basic colours and the system colours (COLOR_... values).
constexpr NamedValue Colors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
};

constexpr NamedValue Charsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

constexpr NamedValue FontStyles[] = {
    {"fsBold", fsBold},
    {"fsItalic", fsItalic},
    {"fsUnderline", fsUnderline},
    {"fsStrikeOut", fsStrikeOut},
};

// Taking the table by reference lets N follow its size, so a new row needs no other change. The
// match is exact, case included. No return follows Fail because it throws.
template <std::size_t N>
std::uint32_t Lookup(const NamedValue (&table)[N], const PropertyReader& value, const char* what) {
    const std::string name = value.Ident();
    for (const NamedValue& entry : table) {
        if (name == entry.name) return entry.value;
    }
    value.Fail("unknown " + std::string(what) + " '" + name + "'");
}

}  // namespace

// An integer must fit 32 signed bits, so clBtnFace, 0xFF00000F, is written as -16777201 in numeric
// form.
TColor ReadColor(const PropertyReader& value) {
    if (value.Value().kind == FormValue::Kind::Integer) return value.Int32();
    return static_cast<TColor>(Lookup(Colors, value, "colour"));
}

// A top byte of 0xFF marks a system colour with its index in the low byte: 0xFF00000F asks for
// GetSysColor(15). Otherwise the top byte is dropped, and 0x02FF0000 gives 0x00FF0000, blue.
COLORREF ColorToRGB(TColor color) {
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(bits & 0xFFu));
    return bits & 0x00FFFFFFu;
}

// The name comes without its prefix: TForm passes "Font.Height" on as "Height". False means an
// unknown name; a bad value for a known one throws before the setter is reached.
bool TFont::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Charset") {
        if (value.Value().kind == FormValue::Kind::Integer) {
            const std::int32_t charset = value.Int32();
            // CreateHandle narrows the number to a BYTE, where 256 would turn into 0,
            // ANSI_CHARSET.
            if (charset < 0 || charset > 255) value.Fail("a character set is 0 to 255");
            SetCharset(charset);
        } else {
            SetCharset(static_cast<int>(Lookup(Charsets, value, "character set")));
        }
    } else if (name == "Color") {
        SetColor(ReadColor(value));
    } else if (name == "Height") {
        SetHeight(value.Int32());
    } else if (name == "Name") {
        std::string fontName = value.String();
        // LF_FACESIZE is 32 and counts the terminating null.
        if (fontName.size() >= LF_FACESIZE) value.Fail("a font name holds at most 31 characters");
        SetName(std::move(fontName));
    } else if (name == "Style") {
        // Starting from zero makes the set replace the previous style, so an empty set clears it.
        // A repeated member changes nothing.
        unsigned style = 0;
        for (const std::string& member : value.Set()) {
            bool known = false;
            for (const NamedValue& entry : FontStyles) {
                if (member == entry.name) {
                    style |= entry.value;
                    known = true;
                }
            }
            if (!known) value.Fail("unknown font style '" + member + "'");
        }
        SetStyle(style);
    } else {
        return false;
    }
    return true;
}

// The caller owns the returned handle and has to delete it; TForm holds it in fontHandle_.
HFONT TFont::CreateHandle() const {
    LOGFONTA font{};
    font.lfHeight = height_;
    font.lfWeight = (style_ & fsBold) != 0 ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style_ & fsItalic) != 0 ? TRUE : FALSE;
    font.lfUnderline = (style_ & fsUnderline) != 0 ? TRUE : FALSE;
    font.lfStrikeOut = (style_ & fsStrikeOut) != 0 ? TRUE : FALSE;
    font.lfCharSet = static_cast<BYTE>(charset_);
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    // At most 31 bytes are copied, and the zeroed structure supplies the terminating null.
    std::strncpy(font.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

}  // namespace vcl
