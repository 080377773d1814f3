/*
 * Turns a size in tenths of a point into a pixel height and builds a QFont from it, with the
 * italic, underline and strikeout flags copied over.
 */
#include "controls/skin/SxLogFont.h"

#include "platform/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

SxLogFont::SxLogFont(int pointSizeTenths, int weight, bool italic, const QString& faceName)
    : lfHeight(pointSizeTenths), lfWeight(weight), lfItalic(italic), lfFaceName(faceName) {
    if (lfFaceName.size() > MaxFaceLength) {
        qWarning("SxLogFont: face name \"%s\" is longer than %d characters",
                 qUtf8Printable(faceName), MaxFaceLength);
        lfFaceName.truncate(MaxFaceLength);
    }
}

int SxLogFont::PixelHeight() const {
    // 96 pixels per inch, 72 points per inch, tenths of a point: x 96 / 720, rounded.
    return static_cast<int>(std::lround(std::abs(lfHeight) * 96.0 / 720.0));
}

QFont SxLogFont::CreateFont() const {
    // The height goes in negative and is at least 1 pixel: a size of 90 gives 12, passed as -12,
    // and a size of 0 gives -1.
    QFont font = platform::makeFont(lfFaceName, -std::max(1, PixelHeight()), lfWeight);
    font.setItalic(lfItalic);
    font.setUnderline(lfUnderline);
    font.setStrikeOut(lfStrikeOut);
    return font;
}
