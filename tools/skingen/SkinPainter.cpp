/*
 * Draws the images described by SkinEntry with QPainter, in the colours of the theme and the
 * entry's overrides. sheet() asks face() for one picture per state and copies them side by side or
 * one below another. face() first has lookFor turn the state name into a Look, a set of ready
 * colours and flags, then adds the caption for the chosen language, fills the background and calls
 * the drawing method for the entry's kind. The drawing methods share the one painter and leave
 * pen, brush and font as they last set them, so the order of calls within a face matters.
 */
#include "tools/skingen/SkinPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>

namespace skingen {

namespace {

// Blends linearly, alpha included: t of 0 gives a, 1 gives b, and 0.55 takes 45 percent of a and
// 55 percent of b. Keep t between 0 and 1, as channels beyond that range make no valid colour.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// A default-constructed QColor is invalid, so an override that was never set falls through to the
// theme.
QColor orTheme(const QColor& own, const QColor& theme) {
    return own.isValid() ? own : theme;
}

// The prefix covers checked, checkedHover, checkedPressed and checkedDisabled. A lamp's "on"
// counts as checked too, and so gets the accent-tinted colours.
bool isChecked(const QString& s) {
    return s.startsWith("checked") || s == "on";
}

}  // namespace

// What one state of one entry looks like, worked out once so that the drawing methods need not
// examine state names. lookFor fills all but the caption, which depends on the language and is
// added by face().
struct SkinPainter::Look {
    QColor top;     // face gradient, top
    QColor bottom;  // face gradient, bottom
    QColor border;
    QColor text;
    QColor accent;
    QColor ground;
    // Also serves as the pressed flag: drawButton and drawSliderThumb test it for a value other
    // than 0.
    int offset = 0;  // caption shift of a pressed face
    bool checked = false;
    bool disabled = false;
    bool hover = false;
    bool lit = false;  // lamps
    QString caption;
};

// Later blocks overwrite earlier ones, so their order is the priority: the base look, then hover,
// then pressed, with disabled last. The states off, downLit and upLit match none of the tests and
// get the same look as normal.
SkinPainter::Look SkinPainter::lookFor(const SkinEntry& e, const QString& state) const {
    const QColor base = orTheme(e.colors.face, m_theme.face);
    Look l;
    l.accent = orTheme(e.colors.accent, m_theme.accent);
    l.ground = orTheme(e.colors.ground, m_theme.ground);
    l.text = orTheme(e.colors.text, m_theme.text);
    l.checked = isChecked(state);
    // The endings leave out the first letter so that one test covers both spellings, "disabled"
    // and "checkedDisabled". The tests for "over" and "ressed" work the same way.
    l.disabled = state.endsWith("isabled");
    l.hover = state.endsWith("over") || state == "hover";
    l.lit = state == "on";
    const bool pressed = state.endsWith("ressed");

    // With the default theme, the face (58, 62, 68) moves 55 percent of the way to the accent (47,
    // 164, 231), which gives about (52, 118, 158).
    const QColor face = l.checked ? mix(base, l.accent, 0.55) : base;
    // QColor takes percentages here: lighter(114) multiplies the brightness by 1.14 and
    // darker(108) divides it by 1.08, so the face fades slightly from top to bottom.
    l.top = face.lighter(114);
    l.bottom = face.darker(108);
    l.border = l.checked ? l.accent.lighter(125) : m_theme.border;
    if (l.hover) {
        l.top = face.lighter(140);
        l.bottom = face.lighter(115);
        l.border = l.checked ? l.accent.lighter(150) : mix(m_theme.border, l.accent, 0.6);
        l.text = l.text.lighter(110);
    }
    if (pressed) {
        // Pressed faces are darker and lit from below, and the caption sinks by a pixel.
        l.top = face.darker(135);
        // Dividing by 1.12 rather than 1.35 keeps the bottom brighter than the top, the reverse of
        // a raised face.
        l.bottom = face.darker(112);
        l.border = l.accent.darker(115);
        l.offset = 1;
    }
    // Replaces even the entry's own text colour and the hover lightening, so that the caption
    // stands out from the accent-tinted face.
    if (l.checked && !l.disabled) l.text = QColor(Qt::white);
    // Comes last because checkedDisabled has already been tinted as checked. The flat blend
    // towards the ground keeps a trace of that tint, so a disabled checked face still differs from
    // a disabled plain one. The text takes the theme's disabled colour, whatever the entry asks
    // for.
    if (l.disabled) {
        const QColor flat = mix(face, l.ground, 0.55);
        l.top = l.bottom = flat;
        l.border = mix(m_theme.border, l.ground, 0.5);
        l.text = m_theme.textDisabled;
    }
    return l;
}

// Paints a single state at the entry's size. A kind without a branch below comes out as the plain
// background fill.
QImage SkinPainter::face(const SkinEntry& e, const QString& state, bool chinese) const {
    QImage image(e.size, QImage::Format_ARGB32_Premultiplied);
    Look look = lookFor(e, state);
    look.caption = e.caption(chinese);
    // Bitmaps are opaque on the ground colour; PNGs keep what lies outside the shape clear.
    image.fill(e.png ? QColor(Qt::transparent) : look.ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (e.kind == "button")
        drawButton(p, e, look, false);
    else if (e.kind == "tab")
        drawButton(p, e, look, true);
    else if (e.kind == "panel") {
        // The panel fills its whole face, so the marks have to be drawn after it.
        drawPanel(p, e, look);
        drawMarks(p, e, look, chinese);
    } else if (e.kind == "label")
        drawLabel(p, e, look);
    else if (e.kind == "sliderTrack")
        drawSliderTrack(p, e, look);
    else if (e.kind == "sliderThumb")
        drawSliderThumb(p, e, look);
    else if (e.kind == "lamp")
        drawLamp(p, e, look);
    else if (e.kind == "dropList")
        drawDropList(p, e, look);
    else if (e.kind == "stepField")
        drawStepField(p, e, state, look);
    else if (e.kind == "carPanel")
        drawCarPanel(p, e, look);
    else if (e.kind == "lockedPage")
        drawLockedPage(p, e, look);
    else if (e.kind == "appIcon")
        drawAppIcon(p, e, look);
    return image;
}

// Three states of 80 by 24 pixels give an image of 240 by 24 with the faces at x 0, 80 and 160, or
// one of 80 by 72 when vertical. The strips follow the order of e.states, which must not be empty,
// or the image would have no pixels.
QImage SkinPainter::sheet(const SkinEntry& e, bool chinese) const {
    const int n = static_cast<int>(e.states.size());
    const QSize size = e.vertical ? QSize(e.size.width(), e.size.height() * n)
                                  : QSize(e.size.width() * n, e.size.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Source mode copies the faces' pixels together with their alpha instead of blending them with
    // what is already there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < n; ++i) {
        const QPoint at =
            e.vertical ? QPoint(0, i * e.size.height()) : QPoint(i * e.size.width(), 0);
        p.drawImage(at, face(e, e.states.at(i), chinese));
    }
    return image;
}

void SkinPainter::drawCaption(QPainter& p, const SkinEntry& e, const QRectF& rect, const Look& look,
                              int flags) const {
    // Four pixels of the width are kept free when the text is fitted, so a narrower rectangle has
    // no room for any.
    if (look.caption.isEmpty() || rect.width() < 4) return;
    QFont font;
    // Characters that the Latin font lacks are taken from the CJK font, which lets one caption mix
    // both scripts.
    font.setFamilies({m_theme.fontLatin, m_theme.fontCjk});
    font.setBold(e.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without a size from the entry, the text takes 55 percent of the rectangle's height, held
    // between 9 and 16. A button 24 pixels high passes a rectangle 21 high: 11.55, cut to 11
    // pixels.
    int px = e.fontPx > 0 ? e.fontPx : std::clamp(int(rect.height() * 0.55), 9, 16);
    // A caption wider than its face is drawn smaller rather than cut.
    for (; px > 7; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(look.caption) <= rect.width() - 4) break;
    }
    // Needed when the loop runs out: the last size tried was 8, but px has dropped to 7. It also
    // sets a requested size of 6 or 7, for which the loop body never runs. A text still too wide
    // at 7 pixels is drawn all the same.
    font.setPixelSize(px);
    p.setFont(font);
    p.setPen(look.text);
    // A pressed face moves its caption one pixel to the right as well as down.
    p.drawText(rect.translated(look.offset, look.offset), flags | Qt::TextSingleLine, look.caption);
}

// Draws buttons and tabs alike, in layers from back to front: the gradient body, the outline, the
// line along the top edge, a checked tab's bar and the caption.
void SkinPainter::drawButton(QPainter& p, const SkinEntry& e, const Look& look, bool tab) const {
    // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres, so
    // antialiasing does not smear it over two rows. A face 80 pixels wide gets its edges at 0.5
    // and 79.5, which fills columns 0 and 79.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(e.size)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Corners are 4 pixels, less on small faces: a height of 12 gives 11 / 4 = 2.75.
    const double radius = std::min(4.0, std::min(r.width(), r.height()) / 4);
    QPainterPath shape;
    if (tab) {
        // Rounded at the top only: a tab sits on the page below it.
        shape.moveTo(r.bottomLeft());
        shape.lineTo(r.left(), r.top() + radius);
        shape.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
        shape.lineTo(r.right() - radius, r.top());
        shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
        shape.lineTo(r.bottomRight());
        shape.closeSubpath();
    } else {
        shape.addRoundedRect(r, radius, radius);
    }
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, look.top);
    gradient.setColorAt(1, look.bottom);
    p.fillPath(shape, gradient);
    p.setPen(QPen(look.border, 1));
    // The painter's brush has not been set yet on this face, so drawPath strokes the outline and
    // leaves the gradient visible.
    p.drawPath(shape);
    if (look.offset > 0) {
        // A shadow along the top edge of a pressed face.
        p.setPen(QPen(QColor(0, 0, 0, 110), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5),
                   QPointF(r.right() - radius, r.top() + 1.5));
    } else if (!look.disabled) {
        // A faint highlight along the top edge of a raised face.
        p.setPen(QPen(QColor(255, 255, 255, look.hover ? 70 : 40), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5),
                   QPointF(r.right() - radius, r.top() + 1.5));
    }
    // The bar marks the selected tab. It is drawn after the highlight and lies over it, since both
    // run along the same rows near the top edge.
    if (tab && look.checked) {
        p.fillRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, 2),
                   look.disabled ? look.border : look.accent.lighter(130));
    }
    drawCaption(p, e, r.adjusted(2, 1, -2, -1), look, Qt::AlignCenter);
}

// The colours start from the theme's panel colour, not from look.top and look.bottom, which derive
// from the control face. Hover and pressed states therefore do not change the background.
void SkinPainter::drawPanel(QPainter& p, const SkinEntry& e, const Look& look) const {
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    const QColor panel = orTheme(e.colors.face, m_theme.panel);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, look.disabled ? mix(panel, look.ground, 0.5) : panel.lighter(106));
    gradient.setColorAt(1, look.disabled ? mix(panel, look.ground, 0.5) : look.ground);
    p.fillRect(r, gradient);
    p.setPen(QPen(m_theme.border, 1));
    // Relies on the painter still having no brush, or the frame would be filled and hide the
    // gradient. That holds because face() and drawCarPanel call drawPanel before anything else is
    // painted.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (look.caption.isEmpty()) return;
    // The heading band is 10 pixels higher than the font size, with 13 assumed when none is given,
    // and takes at most a third of the panel. That makes 23 pixels on a panel 300 high, but 20 on
    // one 60 high.
    const double band = std::min(r.height() / 3, (e.fontPx > 0 ? e.fontPx : 13) + 10.0);
    const QRectF header(r.left() + 1, r.top() + 1, r.width() - 2, band);
    p.fillRect(header, panel.lighter(118));
    // A short accent rule under the title marks the panel's heading.
    p.fillRect(QRectF(header.left(), header.bottom() - 2, std::min(header.width(), 48.0), 2),
               look.disabled ? m_theme.border : look.accent);
    Look captionLook = look;
    drawCaption(p, e, header.adjusted(8, 0, -8, -2), captionLook, Qt::AlignLeft | Qt::AlignVCenter);
}

// Draws the marks in list order, so a later mark covers an earlier one where they overlap. Font,
// pen and brush are set anew for a mark because the painter still holds those of the one before.
void SkinPainter::drawMarks(QPainter& p, const SkinEntry& e, const Look& look, bool chinese) const {
    for (const SkinMark& m : e.marks) {
        const QRectF r = QRectF(m.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const QString text = chinese ? m.textCn : m.textEn;
        QFont font;
        font.setFamilies({m_theme.fontLatin, m_theme.fontCjk});
        font.setBold(m.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPixelSize(m.fontPx > 0 ? m.fontPx : 12);
        p.setFont(font);
        const QFontMetricsF fm(font);
        // The frame's top edge runs through the middle of the title line: with a line height of 14
        // it lies 7 pixels below the mark's top, and the upper half of the title rises above it.
        if (m.frame == "group") {
            // A rounded frame whose title interrupts its top edge near the left.
            const double top = r.top() + fm.height() / 2;
            const QRectF frame(r.left(), top, r.width(), r.bottom() - top);
            p.setPen(QPen(m_theme.border, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame, 4, 4);
            if (!text.isEmpty()) {
                // This patch hides the piece of the frame behind the title. It is 8 pixels wider
                // than the text, which starts 4 pixels in, so a title of 60 pixels gets a gap of
                // 68 with 4 free on both sides.
                const QRectF title(r.left() + 8, r.top(), fm.horizontalAdvance(text) + 8,
                                   fm.height());
                p.fillRect(title, look.ground.lighter(104));
                // A short accent mark on the frame's edge leads into the title.
                p.fillRect(QRectF(r.left() + 2, top - 1, 6, 2), look.accent);
                p.setPen(look.text);
                p.drawText(title.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            }
            // The alignment and the word wrap below therefore do not apply to group titles.
            continue;
        }
        // No continue here: a box goes on to the text code, so that its text is drawn inside the
        // field.
        if (m.frame == "box") {
            // The sunken field a value control sits on.
            p.setPen(QPen(m_theme.border, 1));
            p.setBrush(look.ground.darker(135));
            p.drawRoundedRect(r, 2, 2);
        }
        if (text.isEmpty()) continue;
        const Qt::Alignment h = m.align == "center"  ? Qt::AlignHCenter
                                : m.align == "right" ? Qt::AlignRight
                                                     : Qt::AlignLeft;
        p.setPen(look.text);
        p.drawText(r.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter | Qt::TextWordWrap), text);
    }
}

// A label has no body of its own; in its plain state the caption stands directly on the
// background. Hover and checked states add a rounded plate behind it.
void SkinPainter::drawLabel(QPainter& p, const SkinEntry& e, const Look& look) const {
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    Look l = look;
    // The order sets the priority: disabled wins over checked, and checked over hover. A checked
    // label drops the white text from lookFor in favour of a light accent, and hover brightens a
    // text that lookFor has already lightened.
    l.text = look.disabled  ? m_theme.textDisabled
             : look.checked ? look.accent.lighter(130)
             : look.hover   ? look.text.lighter(115)
                            : look.text;
    if (look.hover || look.checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.checked ? mix(look.ground, look.accent, 0.2) : look.ground.lighter(130));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    drawCaption(p, e, r, l, Qt::AlignCenter);
}

// The longer side gives the direction, and a square face counts as horizontal. A quarter of the
// shorter side, held between 3 and 6 pixels, is the groove's thickness.
void SkinPainter::drawSliderTrack(QPainter& p, const SkinEntry& e, const Look& look) const {
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    const bool horizontal = e.size.width() >= e.size.height();
    const double thickness =
        std::max(3.0, std::min(6.0, (horizontal ? r.height() : r.width()) / 4));
    // Half of this is left free at both ends of the groove. A track of 200 by 24 has an inset of
    // 12, so the groove runs from x 6 to 194 and is 6 pixels thick.
    const double inset = horizontal ? r.height() / 2 : r.width() / 2;
    QRectF groove = horizontal ? QRectF(r.left() + inset / 2, r.center().y() - thickness / 2,
                                        r.width() - inset, thickness)
                               : QRectF(r.center().x() - thickness / 2, r.top() + inset / 2,
                                        thickness, r.height() - inset);
    // A single tick would divide by zero below, so it draws none. The first and last ticks fall on
    // the groove's ends: with 11 ticks on a groove 188 long, they stand 18.8 pixels apart.
    if (e.ticks > 1) {
        p.setPen(QPen(look.disabled ? m_theme.border : m_theme.textDisabled, 1));
        for (int i = 0; i < e.ticks; ++i) {
            const double t = double(i) / (e.ticks - 1);
            if (horizontal) {
                const double x = groove.left() + t * groove.width();
                p.drawLine(QPointF(x, r.bottom() - 4), QPointF(x, r.bottom() - 1));
            } else {
                const double y = groove.top() + t * groove.height();
                p.drawLine(QPointF(r.right() - 4, y), QPointF(r.right() - 1, y));
            }
        }
    }
    p.setPen(QPen(look.disabled ? look.border : QColor(0, 0, 0, 160), 1));
    p.setBrush(look.disabled ? look.bottom : look.ground.darker(150));
    p.drawRoundedRect(groove, thickness / 2, thickness / 2);
    if (look.checked || look.hover) {
        // An active track is underlined in the accent colour.
        QRectF glow = groove.adjusted(1, 1, -1, -1);
        // The fill lies one pixel inside the groove and leaves its rim visible. The corner radius
        // shrinks by the same pixel, and the minimum thickness of 3 keeps it at 0.5 or more.
        p.setPen(Qt::NoPen);
        p.setBrush(look.checked ? look.accent : mix(look.accent, look.ground, 0.5));
        p.drawRoundedRect(glow, thickness / 2 - 1, thickness / 2 - 1);
    }
}

// The lines cross the thumb's shorter side: vertical on a wide thumb, horizontal on a tall one.
void SkinPainter::drawSliderThumb(QPainter& p, const SkinEntry& e, const Look& look) const {
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(e.size)).adjusted(1, 1, -1, -1);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, look.top.lighter(110));
    gradient.setColorAt(1, look.bottom);
    p.setPen(QPen(look.border, 1));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 3, 3);
    // Grip lines across the thumb, and an accent line through its middle while active.
    const bool wide = r.width() >= r.height();
    const QPointF c = r.center();
    p.setPen(QPen(look.disabled ? look.border : QColor(0, 0, 0, 120), 1));
    for (int i = -1; i <= 1; i += 2) {
        if (wide)
            p.drawLine(QPointF(c.x() + i * 3, r.top() + 4), QPointF(c.x() + i * 3, r.bottom() - 4));
        else
            p.drawLine(QPointF(r.left() + 4, c.y() + i * 3), QPointF(r.right() - 4, c.y() + i * 3));
    }
    // A pressed, hovered or checked thumb shows the accent here, with look.offset standing for
    // pressed. Disabled is tested first, so a checkedDisabled thumb gets the border colour.
    const QColor mark = look.disabled                                 ? look.border
                        : (look.hover || look.offset || look.checked) ? look.accent.lighter(120)
                                                                      : look.text;
    p.setPen(QPen(mark, 2));
    if (wide)
        p.drawLine(QPointF(c.x(), r.top() + 3), QPointF(c.x(), r.bottom() - 3));
    else
        p.drawLine(QPointF(r.left() + 3, c.y()), QPointF(r.right() - 3, c.y()));
}

void SkinPainter::drawLamp(QPainter& p, const SkinEntry& e, const Look& look) const {
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    // Two pixels less than the shorter side leave room for the outline and the hover ring. A lamp
    // of 16 by 16 gets a bulb 14 across, from 1 to 15.
    const double d = std::min(r.width(), r.height()) - 2;
    const QRectF bulb(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    // The lit colour comes from the entry's "on" colour, or else from the accent.
    const QColor on = orTheme(e.colors.on, look.accent);
    // Checked states light the lamp as "on" does, except checkedDisabled, which is drawn unlit.
    const bool lit = look.lit || (look.checked && !look.disabled);
    if (lit) {
        // The gradient's centre sits a sixth of the diameter up and to the left, so the bulb
        // appears lit from that side.
        QRadialGradient gradient(bulb.center() - QPointF(d / 6, d / 6), d / 1.6);
        gradient.setColorAt(0, on.lighter(170));
        gradient.setColorAt(0.6, on);
        gradient.setColorAt(1, on.darker(140));
        p.setBrush(gradient);
    } else {
        QRadialGradient gradient(bulb.center() - QPointF(d / 6, d / 6), d / 1.6);
        // A quarter of the lit colour remains in the unlit bulb, so that lamps of different
        // colours can be told apart while off.
        gradient.setColorAt(0, look.disabled ? look.top : mix(on, look.ground, 0.75));
        gradient.setColorAt(1, look.ground.darker(130));
        p.setBrush(gradient);
    }
    p.setPen(QPen(lit ? on.darker(160) : m_theme.border, 1));
    p.drawEllipse(bulb);
    // The caption, if any, beside or under the bulb is not drawn: lamps are read by colour.
    if (look.hover && !look.disabled) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.accent, 1));
        p.drawEllipse(bulb.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
}

void SkinPainter::drawDropList(QPainter& p, const SkinEntry& e, const Look& look) const {
    // A dark field for the chosen entry's text (drawn by the control), with a small down triangle
    // in the 20 pixels at its right end: light in the normal face, the accent while hovered.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(e.size)).adjusted(0.5, 0.5, -0.5, -0.5);
    // The field is darker than the ground and ignores the face colour, so a pressed list differs
    // from a normal one in its border alone. A disabled list takes the flat disabled colour
    // instead.
    const QColor field = look.ground.darker(125);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, look.disabled ? look.top : field.lighter(112));
    gradient.setColorAt(1, look.disabled ? look.bottom : field);
    p.setPen(QPen(look.border, 1));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 2, 2);
    // For a list 24 pixels high the width is 9, as half of 23 would be more. The triangle then
    // reaches from 2.25 above the centre to 3.25 below it.
    const double w = std::min(9.0, r.height() * 0.5);
    const QPointF c(r.right() - 10, r.center().y());
    QPolygonF triangle;
    triangle << QPointF(c.x() - w / 2, c.y() - w / 4) << QPointF(c.x() + w / 2, c.y() - w / 4)
             << QPointF(c.x(), c.y() + w / 4 + 1);
    const QColor mark = look.disabled ? m_theme.textDisabled
                        : look.hover  ? look.accent.lighter(115)
                                      : QColor(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawPolygon(triangle);
}

void SkinPainter::drawStepField(QPainter& p, const SkinEntry& e, const QString& state,
                                const Look& look) const {
    // The face of a value field that steps: a down arrow at the left end and an up arrow at the
    // right end, each in the end zone of 1/5.5 of the width that the control tests. The idle
    // face ("normal") is a plain dark field; "hover" is the active field, lighter, with both
    // arrows; "downLit" and "upLit" light one arrow in the accent colour.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(e.size)).adjusted(0.5, 0.5, -0.5, -0.5);
    // The state name is compared directly because lookFor gives downLit and upLit the same look as
    // normal.
    const bool active = state == "hover";
    const bool downLit = state == "downLit";
    const bool upLit = state == "upLit";
    const QColor field = active ? mix(look.ground, m_theme.face, 0.8) : look.ground.darker(125);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, look.disabled ? look.top : field.lighter(112));
    gradient.setColorAt(1, look.disabled ? look.bottom : field);
    p.setPen(QPen(active ? mix(m_theme.border, look.accent, 0.4) : m_theme.border, 1));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 2, 2);
    // Idle and disabled fields end here without arrows. Other states draw both, lit or not.
    if (state == "normal" || look.disabled) return;

    // A field 110 by 24 has zones 20 pixels wide, with arrows of 11 pixels: 55 percent of the
    // zone, since half the height would allow 11.5. If the divisor is changed, the lit zone no
    // longer matches the one the control tests.
    const double zone = e.size.width() / 5.5;
    const double w = std::min(zone * 0.55, r.height() * 0.5);
    // Draws one arrow centred at cx. The glow is painted before the triangle, which would
    // otherwise disappear under it.
    auto arrow = [&](double cx, bool up, bool lit) {
        if (lit) {
            // The lit zone glows faintly behind its arrow.
            const QRectF cell = up ? QRectF(r.right() - zone, r.top(), zone, r.height())
                                   : QRectF(r.left(), r.top(), zone, r.height());
            p.setPen(Qt::NoPen);
            p.setBrush(mix(field, look.accent, 0.35));
            p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 2, 2);
        }
        const double cy = r.center().y();
        QPolygonF triangle;
        if (up)
            triangle << QPointF(cx - w / 2, cy + w / 4 + 0.5)
                     << QPointF(cx + w / 2, cy + w / 4 + 0.5) << QPointF(cx, cy - w / 4 - 0.5);
        else
            triangle << QPointF(cx - w / 2, cy - w / 4 - 0.5)
                     << QPointF(cx + w / 2, cy - w / 4 - 0.5) << QPointF(cx, cy + w / 4 + 0.5);
        p.setPen(Qt::NoPen);
        // darker(100) leaves the colour as it is, so both arrows are at full strength in the
        // active field. While one arrow is lit, darker(125) dims the other.
        p.setBrush(lit ? look.accent.lighter(125) : look.text.darker(active ? 100 : 125));
        p.drawPolygon(triangle);
    };
    arrow(r.left() + zone / 2, false, downLit);
    arrow(r.right() - zone / 2, true, upLit);
}

namespace {

// A car seen from above, nose up, filling the rectangle: body, wheels, windows and seats. The
// speaker-position buttons of the output page sit on it.
void drawCarPlan(QPainter& p, const QRectF& a, const QColor& body, const QColor& line,
                 const QColor& glass) {
    // All main sizes below are fractions of the given rectangle, so the car stretches with it and
    // does not keep proportions of its own.
    const double w = a.width();
    const double h = a.height();
    const QRectF shell = a.adjusted(w * 0.07, h * 0.01, -w * 0.07, -h * 0.01);
    // Wheels first, so the body covers their inner halves.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    // 45 percent of a wheel's width sticks out of the body on both sides. In an area 200 wide the
    // body runs from 14 to 186 and the wheels from 5.9 to 194.1, still inside the area.
    const double ww = w * 0.09;
    const double wh = h * 0.13;
    for (double cy : {0.2, 0.78}) {
        const double y = a.top() + h * cy - wh / 2;
        p.drawRoundedRect(QRectF(shell.left() - ww * 0.45, y, ww, wh), 3, 3);
        p.drawRoundedRect(QRectF(shell.right() - ww * 0.55, y, ww, wh), 3, 3);
    }
    QPainterPath outline;
    outline.addRoundedRect(shell, shell.width() * 0.3, shell.height() * 0.12);
    // The gradient runs across the car, lightest in the middle, which makes the roof look curved.
    QLinearGradient fill(shell.topLeft(), shell.topRight());
    fill.setColorAt(0, body.darker(115));
    fill.setColorAt(0.5, body.lighter(112));
    fill.setColorAt(1, body.darker(115));
    p.setBrush(fill);
    p.setPen(QPen(line, 1.5));
    p.drawPath(outline);
    // Windscreen and rear window as trapezoids across the body.
    auto pane = [&](double top, double bottom, double inTop, double inBottom) {
        // The first two arguments are heights as fractions of the whole area, and the last two are
        // the insets from both body sides at the upper and lower edge, as fractions of the body's
        // width.
        QPolygonF g;
        g << QPointF(shell.left() + shell.width() * inTop, a.top() + h * top)
          << QPointF(shell.right() - shell.width() * inTop, a.top() + h * top)
          << QPointF(shell.right() - shell.width() * inBottom, a.top() + h * bottom)
          << QPointF(shell.left() + shell.width() * inBottom, a.top() + h * bottom);
        p.setBrush(glass);
        p.setPen(QPen(line, 1));
        p.drawPolygon(g);
    };
    // The windscreen widens towards the seats, its inset going from 16 to 10 percent, while the
    // rear window narrows towards the tail.
    pane(0.24, 0.33, 0.16, 0.1);
    pane(0.74, 0.8, 0.12, 0.18);
    // Seats: two in front, a bench behind, drawn faintly.
    p.setBrush(body.darker(125));
    p.setPen(QPen(line.darker(130), 1));
    // The front seats leave a gap of a tenth of the body's width between them, 5 percent on either
    // side of the centre line.
    const double sw = shell.width() * 0.26;
    const double sh = h * 0.13;
    p.drawRoundedRect(
        QRectF(shell.center().x() - sw - shell.width() * 0.05, a.top() + h * 0.38, sw, sh), 4, 4);
    p.drawRoundedRect(QRectF(shell.center().x() + shell.width() * 0.05, a.top() + h * 0.38, sw, sh),
                      4, 4);
    p.drawRoundedRect(QRectF(shell.left() + shell.width() * 0.2, a.top() + h * 0.57,
                             shell.width() * 0.6, sh * 0.9),
                      4, 4);
}

// A padlock centred on c, `size` pixels high.
void drawPadlock(QPainter& p, QPointF c, double size, const QColor& colour) {
    // With a size of 100 the body is 78 by 55 and lies from 7.5 above c to 47.5 below it, while
    // the shackle starts 49.5 above c. The whole lock is thus nearly centred on c and about 97
    // high.
    const double bodyW = size * 0.78;
    const double bodyH = size * 0.55;
    const QRectF body(c.x() - bodyW / 2, c.y() - bodyH / 2 + size * 0.2, bodyW, bodyH);
    const double shackleW = bodyW * 0.62;
    const QRectF shackle(c.x() - shackleW / 2, body.top() - size * 0.42, shackleW, size * 0.62);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.darker(115), size * 0.1, Qt::SolidLine, Qt::FlatCap));
    QPainterPath arc;
    // The shackle goes up the left side, over the top in a half turn clockwise (the sweep of -180)
    // and down the right side. It stops at the body's top edge and is drawn first, so the body's
    // outline covers its cut ends.
    arc.moveTo(shackle.left(), body.top());
    arc.lineTo(shackle.left(), shackle.center().y());
    arc.arcTo(shackle.left(), shackle.top(), shackle.width(), shackle.height() * 0.8, 180, -180);
    arc.lineTo(shackle.right(), body.top());
    p.drawPath(arc);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(125));
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(body, size * 0.06, size * 0.06);
    // The keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 10, 10));
    // A circle slightly above the body's middle, with a narrow slot running down from its centre.
    const QPointF k(body.center().x(), body.center().y() - bodyH * 0.08);
    p.drawEllipse(k, bodyH * 0.11, bodyH * 0.11);
    p.drawRect(QRectF(k.x() - bodyH * 0.04, k.y(), bodyH * 0.08, bodyH * 0.26));
}

}  // namespace

// The panel comes first because it fills the whole face. Without an area in the manifest the
// rectangle is empty, and the result is a plain panel.
void SkinPainter::drawCarPanel(QPainter& p, const SkinEntry& e, const Look& look) const {
    drawPanel(p, e, look);
    if (e.area.isEmpty()) return;
    // The same override colours panel and car; without it they take different theme colours, panel
    // and face, so that the car stands out.
    const QColor body = orTheme(e.colors.face, m_theme.face);
    drawCarPlan(p, QRectF(e.area), body, mix(m_theme.border, look.text, 0.25),
                mix(body.darker(160), look.accent, 0.15));
}

void SkinPainter::drawLockedPage(QPainter& p, const SkinEntry& e, const Look& look) const {
    // The output page greyed out: its ground, the frame and grid of the response graph in the
    // area, faint band columns below it; a red padlock on the graph and the notice under it.
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    const QColor panel = orTheme(e.colors.face, m_theme.panel);
    QLinearGradient ground(r.topLeft(), r.bottomLeft());
    ground.setColorAt(0, mix(panel, look.ground, 0.5));
    ground.setColorAt(1, look.ground.darker(115));
    p.fillRect(r, ground);
    const QColor ghost = mix(m_theme.border, look.ground, 0.45);
    // Without an area the graph takes the upper right part of the face: on 800 by 480 it runs from
    // (160, 8) to (792, 240).
    const QRectF graph =
        e.area.isEmpty() ? r.adjusted(r.width() * 0.2, 8, -8, -r.height() * 0.5) : QRectF(e.area);
    p.setPen(QPen(ghost, 1));
    p.setBrush(look.ground.darker(130));
    p.drawRect(graph.adjusted(0.5, 0.5, -0.5, -0.5));
    // Nine vertical and five horizontal lines divide the graph into 10 by 6 cells.
    for (int i = 1; i < 10; ++i) {
        const double x = graph.left() + graph.width() * i / 10;
        p.drawLine(QPointF(x, graph.top() + 1), QPointF(x, graph.bottom() - 1));
    }
    for (int i = 1; i < 6; ++i) {
        const double y = graph.top() + graph.height() * i / 6;
        p.drawLine(QPointF(graph.left() + 1, y), QPointF(graph.right() - 1, y));
    }
    const double colTop = graph.bottom() + 30;
    const double pitch = graph.width() / 31;
    // The height test does not depend on b, so either all 31 columns are drawn or none, the latter
    // when fewer than about 40 pixels remain below their top. They keep the pen and the dark brush
    // set for the graph.
    for (int b = 0; b < 31 && colTop + 40 < r.bottom(); ++b) {
        const double x = graph.left() + pitch * b + pitch * 0.2;
        p.drawRoundedRect(QRectF(x, colTop, pitch * 0.6, r.bottom() - colTop - 20), 2, 2);
    }
    // Left column of the page, dimmed.
    p.drawRoundedRect(QRectF(12, 12, std::max(20.0, graph.left() - 28), r.height() - 24), 8, 8);
    // Darkens everything drawn so far by about 35 percent (90 of 255). The padlock and the notice
    // come afterwards and so keep their full brightness.
    p.fillRect(r, QColor(0, 0, 0, 90));

    // Half the graph's height, but at most 140 pixels. For a graph 232 high the lock is 116 in
    // size and the notice below it ends at about 98 percent of the graph's height, so both stay
    // inside.
    const double size = std::min(graph.height() * 0.5, 140.0);
    const QPointF c(graph.center().x(), graph.top() + graph.height() * 0.42);
    drawPadlock(p, c, size, QColor(0xd0, 0x2b, 0x2b));
    // The copy changes the text colour alone; the caption chosen by face() is kept. An empty
    // caption leaves the padlock without a notice.
    Look notice = look;
    notice.text = QColor(0xf0, 0xd0, 0xd0);
    const QRectF text(graph.left(), c.y() + size * 0.62, graph.width(), size * 0.5);
    drawCaption(p, e, text, notice, Qt::AlignCenter);
}

void SkinPainter::drawAppIcon(QPainter& p, const SkinEntry& e, const Look& look) const {
    // The program's icon on the desktop: a rounded graphite tile with equaliser bars under a
    // response curve in the accent colour, readable from 16 to 256 pixels.
    const QRectF r(QPointF(0, 0), QSizeF(e.size));
    // On a face that is not square the tile is centred and sized by the shorter side, with a
    // margin of 3 percent of it around.
    const double s = std::min(r.width(), r.height());
    const QRectF tile(r.center().x() - s / 2 + s * 0.03, r.center().y() - s / 2 + s * 0.03,
                      s * 0.94, s * 0.94);
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, m_theme.face);
    ground.setColorAt(1, m_theme.ground);
    p.setPen(QPen(m_theme.border, std::max(1.0, s / 64)));
    p.setBrush(ground);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);

    const QRectF inner = tile.adjusted(s * 0.16, s * 0.2, -s * 0.16, -s * 0.16);
    // Bar heights as fractions of the inner area. The number of bars follows from this list, so
    // another value makes the bars narrower without further changes.
    static constexpr double heights[] = {0.35, 0.6, 0.85, 0.55, 0.7, 0.4, 0.25};
    const int bars = static_cast<int>(std::size(heights));
    const double step = inner.width() / bars;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        const double h = inner.height() * heights[i];
        // A bar takes 64 percent of its step, with 18 percent left free on both sides.
        const QRectF bar(inner.left() + i * step + step * 0.18, inner.bottom() - h, step * 0.64, h);
        p.setBrush(mix(look.accent, m_theme.text, 0.35));
        p.drawRoundedRect(bar, step * 0.12, step * 0.12);
    }
    QPainterPath curve;
    // The curve starts at 45 percent of the inner height, rises, dips and climbs again to 80
    // percent at the right. The two control points lie above and below the inner area, but pull
    // the line towards them without its reaching them.
    curve.moveTo(inner.left(), inner.bottom() - inner.height() * 0.45);
    curve.cubicTo(inner.left() + inner.width() * 0.3, inner.top() - inner.height() * 0.15,
                  inner.left() + inner.width() * 0.6, inner.bottom() + inner.height() * 0.05,
                  inner.right(), inner.top() + inner.height() * 0.2);
    p.setBrush(Qt::NoBrush);
    // The line grows with the icon, about 11.6 pixels at 256, but never falls below 1.5: at 16
    // pixels, s / 22 would give a mere 0.7 and the curve would fade.
    p.setPen(QPen(look.accent, std::max(1.5, s / 22), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(curve);
}

}  // namespace skingen
