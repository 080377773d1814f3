/*
 * Turns the style bits of a static into DrawText flags and draws text with such flags.
 * StaticTextFormat only computes; DrawStaticText shortens the lines itself for the word and path
 * ellipses and leaves all other layout to platform::drawText.
 */
#include "controls/skin/StaticText.h"

#include "platform/Resources.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace skin {

unsigned StaticTextFormat(std::uint32_t style) {
    using namespace platform;
    unsigned dt = 0;
    if (style & SS_RIGHT)
        dt |= DT_RIGHT;
    else if (style & SS_CENTER)
        dt |= DT_CENTER;
    if (style & SS_CENTERIMAGE) dt |= DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX) dt |= DT_NOPREFIX;
    if (style & SS_ELLIPSISMASK) {
        dt |= DT_WORD_ELLIPSIS;
        if (style & SS_ENDELLIPSIS) dt |= DT_END_ELLIPSIS;
        if (style & SS_PATHELLIPSIS) dt |= DT_PATH_ELLIPSIS;
    }
    // The mask covers SS_CENTERIMAGE and both ellipsis bits, so an ellipsis style never wraps:
    // 0x4001 gives DT_CENTER, DT_WORD_ELLIPSIS and DT_END_ELLIPSIS without DT_WORDBREAK.
    if (!(style & 0xC20Cu)) dt |= DT_WORDBREAK;
    return dt;
}

void DrawStaticText(QPainter& painter, const platform::CRect& rect, const QString& text,
                    unsigned dtFlags) {
    using namespace platform;
    const bool wraps = (dtFlags & DT_WORDBREAK) && !(dtFlags & DT_SINGLELINE);
    if (!(dtFlags & (DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || wraps) {
        drawText(painter, rect, text, dtFlags & ~(DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS));
        return;
    }
    // Shorten each line to the width here; the path ellipsis keeps both ends of the text.
    const QFontMetrics fm(painter.font());
    const Qt::TextElideMode mode = (dtFlags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    const int mnemonic = (dtFlags & DT_NOPREFIX) ? 0 : int(Qt::TextShowMnemonic);
    QStringList lines = (dtFlags & DT_SINGLELINE) ? QStringList{text} : text.split(u'\n');
    for (QString& line : lines) line = fm.elidedText(line, mode, rect.Width(), mnemonic);
    // The lines already fit the width, so the ellipsis flags are taken out lest drawText shorten
    // them again.
    drawText(painter, rect, lines.join(u'\n'),
             dtFlags & ~(DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS));
}

}  // namespace skin
