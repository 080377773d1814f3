#pragma once
// The font record the grid keeps per cell and for itself, laid out as the system's LOGFONT (60
// bytes: five 32-bit fields, eight bytes, a 32-byte face name) so that a whole record is copied
// in one assignment, and its translation to the Qt font the cell is drawn with.
#include <QFont>
#include <QString>

#include <cstdint>
#include <type_traits>

struct LOGFONT {
    std::int32_t lfHeight = 0;  // > 0 character cell height, < 0 em height, in pixels
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;  // 0 normal, 400 normal, 600 semi-bold, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};  // UTF-8, zero terminated

    bool operator==(const LOGFONT&) const = default;
};
static_assert(sizeof(LOGFONT) == 60, "a font record is copied as 60 bytes");
static_assert(std::is_trivially_copyable_v<LOGFONT>);

// The face name of a record as text, and the record with a new face (cut to 31 bytes at a
// character boundary).
QString LogFontFaceName(const LOGFONT& lf);
void SetLogFontFaceName(LOGFONT* lf, const QString& face);

// The Qt font that draws like the record: face, height (cell or em, by sign), weight, italic,
// underline and strike-out.
QFont LogFontToQFont(const LOGFONT& lf);

// The record of the stock system font, the grid's font until it is given another one: "System",
// a 16-pixel character cell, bold.
LOGFONT SystemLogFont();
