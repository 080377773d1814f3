/*
 * Turns a font record into a Qt font and builds the default record, with the face name read and
 * written through the same two helper functions.
 */
#include "controls/grid/LogFont.h"

#include "platform/Gdi.h"

#include <cstring>

QString LogFontFaceName(const LOGFONT& lf) {
    return QString::fromUtf8(lf.lfFaceName, static_cast<qsizetype>(strnlen(lf.lfFaceName, 32)));
}

void SetLogFontFaceName(LOGFONT* lf, const QString& face) {
    if (lf == nullptr) return;
    // Clearing all 32 bytes keeps the tail of a longer old name from making equal records compare
    // different.
    std::memset(lf->lfFaceName, 0, sizeof(lf->lfFaceName));
    QByteArray bytes;
    // Whole characters only, so a cut face name never ends in half a UTF-8 sequence.
    for (const char32_t cp : face.toUcs4()) {
        const QByteArray one = QString::fromUcs4(&cp, 1).toUtf8();
        // The limit of 31 leaves room for the terminating zero: after 30 bytes a two-byte
        // character would make 32, so the name ends there.
        if (bytes.size() + one.size() > 31) break;
        bytes += one;
    }
    std::memcpy(lf->lfFaceName, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont LogFontToQFont(const LOGFONT& lf) {
    QFont font = platform::makeFont(LogFontFaceName(lf), lf.lfHeight, lf.lfWeight);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LOGFONT SystemLogFont() {
    LOGFONT lf;
    lf.lfHeight = 16;
    lf.lfWeight = 700;
    lf.lfCharSet = 0;
    lf.lfPitchAndFamily = 0x22;  // variable pitch, Swiss
    SetLogFontFaceName(&lf, QStringLiteral("System"));
    return lf;
}
