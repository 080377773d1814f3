#pragma once
// What a user can read on a window: every shown numeric field and label must show its whole text
// inside the part of its box that is on screen, and every control of a page must lie inside the
// part of the page that is on screen. The checks measure with the font the control paints with,
// so a font that grows inside a bigger window, or a page taller than its host, shows up here.
#include "controls/skin/FontStatic.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>

namespace layoutcheck {

// A widget's name for a report: its class, its control id when it has one, and its text.
inline QString describe(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        auto* window = dynamic_cast<const platform::Window*>(p);
        if (window && window->ctrlId() != 0) {
            name += QStringLiteral(" #%1").arg(window->ctrlId());
            break;
        }
    }
    return name;
}

// The part of `w` that is on screen, in w's own coordinates: its rect cut by every ancestor.
inline QRect visibleRect(const QWidget* w) {
    QRect r = w->rect();
    QPoint offset(0, 0);  // w's origin in the current ancestor's coordinates
    for (const QWidget* a = w; a->parentWidget() && !a->isWindow(); a = a->parentWidget()) {
        offset += a->pos();
        r &= a->parentWidget()->rect().translated(-offset);
    }
    return r;
}

// The horizontal span a line of text takes in `box` with the alignment given.
inline std::pair<int, int> textSpan(const QRect& box, int textWidth, Qt::Alignment align) {
    int left = box.left();
    if (align & Qt::AlignRight)
        left = box.right() + 1 - textWidth;
    else if (align & Qt::AlignHCenter)
        left = box.left() + (box.width() - textWidth) / 2;
    return {left, left + textWidth};
}

// Text a line edit cannot show whole: wider than its text area (the edit then scrolls its first
// characters away), or running past the part of the edit that is on screen.
inline QString cutLineEdit(const QLineEdit* e) {
    const QString text = e->displayText();
    if (text.isEmpty()) return {};
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect area = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    area = area.marginsRemoved(m);
    area.adjust(2, 0, -2, 0);  // the line edit keeps two pixels free on each side of its text
    const QFontMetrics fm(e->font());
    const int width = fm.horizontalAdvance(text);
    if (width > area.width())
        return QStringLiteral("%1 \"%2\": text %3 px in a %4 px field")
            .arg(describe(e), text)
            .arg(width)
            .arg(area.width());
    const QRect seen = visibleRect(e);
    const auto [left, right] = textSpan(area, width, e->alignment());
    if (left < seen.left() || right > seen.right() + 1)
        return QStringLiteral("%1 \"%2\": text at %3..%4 px, shown %5..%6 px")
            .arg(describe(e), text)
            .arg(left)
            .arg(right)
            .arg(seen.left())
            .arg(seen.right() + 1);
    // Upright: the line is centred in the field as the line edit centres it; the glyphs of this
    // text (not the font's whole cell) must stay inside the part on screen.
    const int baseline = area.y() + (area.height() - fm.height() + 1) / 2 + fm.ascent();
    const QRect glyphs = fm.tightBoundingRect(text).translated(0, baseline);
    if (glyphs.top() < seen.top() || glyphs.bottom() > seen.bottom())
        return QStringLiteral("%1 \"%2\": glyphs at %3..%4 px, shown %5..%6 px")
            .arg(describe(e), text)
            .arg(glyphs.top())
            .arg(glyphs.bottom())
            .arg(seen.top())
            .arg(seen.bottom());
    return {};
}

// Text a label cannot show whole: a line wider than the label (or than its part on screen), or
// wrapped lines that need more height than it has.
inline QString cutLabel(const QLabel* l) {
    const QString text = l->text();
    if (text.isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) return {};
    QRect box = l->contentsRect();
    const int margin = l->margin();
    box.adjust(margin, margin, -margin, -margin);
    const QFontMetrics fm(l->font());
    const QRect seen = visibleRect(l) & box;
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(box, int(l->alignment()) | Qt::TextWordWrap, text);
        // A single word longer than the line is cut however the text wraps.
        int longest = 0;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = std::max(longest, fm.horizontalAdvance(word));
        if (longest > seen.width() || need.height() > seen.height() + 2)
            return QStringLiteral("%1 \"%2\": needs %3 x %4 px, shown %5 x %6 px")
                .arg(describe(l), text)
                .arg(std::max(longest, need.width()))
                .arg(need.height())
                .arg(seen.width())
                .arg(seen.height());
        return {};
    }
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    const auto [left, right] = textSpan(box, width, l->alignment());
    if (left < seen.left() || right > seen.right() + 1)
        return QStringLiteral("%1 \"%2\": text %3 px, shown %4 px")
            .arg(describe(l), text)
            .arg(width)
            .arg(seen.width());
    return {};
}

// The same for a painted label: its text in the font it paints with, on one line unless it wraps.
inline QString cutFontStatic(const CFontStatic* l) {
    const QString text = l->GetText();
    if (text.isEmpty() || l->IsWordWrap()) return {};
    const QFontMetrics fm(platform::makeFont(QStringLiteral("Arial"), l->GetFontHeight(), 400));
    const int width = fm.horizontalAdvance(text);
    Qt::Alignment align = Qt::AlignHCenter;
    if (l->IsAlignLeft())
        align = Qt::AlignLeft;
    else if (l->IsAlignRight())
        align = Qt::AlignRight;
    const QRect seen = visibleRect(l);
    const auto [left, right] = textSpan(l->rect(), width, align);
    if (left < seen.left() || right > seen.right() + 1)
        return QStringLiteral("%1 \"%2\": text %3 px, shown %4 px")
            .arg(describe(l), text)
            .arg(width)
            .arg(seen.width());
    return {};
}

// Every shown line edit and label under `root` that cuts its text.
inline QStringList cutTexts(const QWidget* root) {
    QStringList faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString fault;
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            fault = cutLineEdit(e);
        else if (auto* l = qobject_cast<const QLabel*>(w))
            fault = cutLabel(l);
        else if (auto* f = qobject_cast<const CFontStatic*>(w))
            fault = cutFontStatic(f);
        if (!fault.isEmpty()) faults << fault;
    }
    return faults;
}

// Every shown control of `page` (its direct children) that reaches past the part of the page on
// screen: such a control cannot be seen or reached whole. Only an empty frame lying wholly past
// the edge is let be.
inline QStringList outsidePage(const QWidget* page) {
    QStringList faults;
    const QRect seen = visibleRect(page);
    for (const QObject* o : page->children()) {
        auto* w = qobject_cast<const QWidget*>(o);
        if (!w || !w->isVisible() || w->isWindow()) continue;
        // An empty frame wholly past a window's deliberately cut edge holds nothing to miss.
        const bool frame = QByteArray(w->metaObject()->className()).contains("GroupBox");
        if (frame && !seen.intersects(w->geometry())) continue;
        if (!seen.contains(w->geometry()))
            faults << QStringLiteral("%1 at (%2, %3, %4 x %5) outside (%6, %7, %8 x %9)")
                          .arg(describe(w))
                          .arg(w->x())
                          .arg(w->y())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(seen.x())
                          .arg(seen.y())
                          .arg(seen.width())
                          .arg(seen.height());
    }
    return faults;
}

}  // namespace layoutcheck
