#pragma once
// What a user can read on a window: every shown numeric field and label must show its whole text
// inside the part of its box that is on screen, fields side by side in a row must keep their
// values apart, an opened drop list must show its entries whole, and every control of a page
// must lie inside the part of the page that is on screen. The checks measure with the font the
// control paints with, so a font that grows inside a bigger window, a Chinese text drawn in a
// taller face, or a page taller than its host, shows up here.
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"
#include "controls/skin/FontStatic.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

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

// The pixels `text` covers when drawn in `box` with the Qt text flags given, in `font`, with
// nothing cutting it: their bounding rectangle in the coordinates of the box (empty when nothing
// is drawn). Anti-aliased fringes lighter than a quarter of the pen do not count.
inline QRect inkRect(const QFont& font, const QRect& box, int flags, const QString& text) {
    const int pad = 2 * QFontMetrics(font).height() + 4;
    QImage image(box.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(pad, pad), box.size()), flags | Qt::TextDontClip, text);
    }
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 64) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .translated(box.topLeft() - QPoint(pad, pad));
}

// Where a line edit writes its text, in the edit's coordinates: the text area, the text's
// advance from `left` (as the edit aligns it) and its baseline (the line centred upright as the
// edit centres it).
struct LineEditText {
    QString text;
    QRect area;
    int left = 0;
    int width = 0;
    int baseline = 0;
};

inline LineEditText lineEditText(const QLineEdit* e) {
    LineEditText t;
    t.text = e->displayText();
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
    t.area = area;
    const QFontMetrics fm(e->font());
    t.width = fm.horizontalAdvance(t.text);
    t.left = textSpan(area, t.width, e->alignment()).first;
    t.baseline = area.y() + (area.height() - fm.height() + 1) / 2 + fm.ascent();
    return t;
}

// Text a line edit cannot show whole: wider than its text area (the edit then scrolls its first
// characters away), or running past the part of the edit that is on screen.
inline QString cutLineEdit(const QLineEdit* e) {
    const LineEditText shown = lineEditText(e);
    const QString& text = shown.text;
    if (text.isEmpty()) return {};
    const QRect& area = shown.area;
    const QFontMetrics fm(e->font());
    const int width = shown.width;
    if (width > area.width())
        return QStringLiteral("%1 \"%2\": text %3 px in a %4 px field")
            .arg(describe(e), text)
            .arg(width)
            .arg(area.width());
    const QRect seen = visibleRect(e);
    const int left = shown.left;
    const int right = left + width;
    if (left < seen.left() || right > seen.right() + 1)
        return QStringLiteral("%1 \"%2\": text at %3..%4 px, shown %5..%6 px")
            .arg(describe(e), text)
            .arg(left)
            .arg(right)
            .arg(seen.left())
            .arg(seen.right() + 1);
    // Upright: the line is centred in the field as the line edit centres it; the glyphs of this
    // text (not the font's whole cell) must stay inside the part on screen.
    const QRect glyphs = fm.tightBoundingRect(text).translated(0, shown.baseline);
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
        if (longest > seen.width())
            return QStringLiteral("%1 \"%2\": needs %3 x %4 px, shown %5 x %6 px")
                .arg(describe(l), text)
                .arg(std::max(longest, need.width()))
                .arg(need.height())
                .arg(seen.width())
                .arg(seen.height());
    } else {
        int width = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, fm.horizontalAdvance(line));
        const auto [left, right] = textSpan(box, width, l->alignment());
        if (left < seen.left() || right > seen.right() + 1)
            return QStringLiteral("%1 \"%2\": text %3 px, shown %4 px")
                .arg(describe(l), text)
                .arg(width)
                .arg(seen.width());
    }
    // Upright: the lines where the label puts them, each from the ascent to the descent of every
    // face it is drawn in (Chinese text falls back to a face that reaches higher and lower than
    // Arial), must lie on the part on screen. A label short of its lines loses descenders or the
    // feet of its characters as soon as the font renders a pixel deeper.
    const int wrap = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QRect lines = fm.boundingRect(box, int(l->alignment()) | wrap, text);
    if (lines.top() < seen.top() || lines.bottom() > seen.bottom())
        return QStringLiteral("%1 \"%2\": lines at %3..%4 px, shown %5..%6 px")
            .arg(describe(l), text)
            .arg(lines.top())
            .arg(lines.bottom())
            .arg(seen.top())
            .arg(seen.bottom());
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

// The least gap in pixels between the values of two fields side by side in a row: two spaces of
// the 11-pixel font the band rows write in. Values closer than that read as one long number.
constexpr int kMinValueGap = 6;

// Fields side by side in a row (shown line edits under `root` with the same top and height whose
// boxes stand at most a few pixels apart) whose values, as written, come closer than
// kMinValueGap.
inline QStringList crowdedValues(const QWidget* root) {
    struct Field {
        const QLineEdit* edit;
        QRect box;  // in root's coordinates
        int inkLeft, inkRight;
    };
    std::vector<Field> fields;
    for (const QLineEdit* e : root->findChildren<QLineEdit*>()) {
        if (!e->isVisible()) continue;
        const LineEditText shown = lineEditText(e);
        if (shown.text.isEmpty()) continue;
        const QRect glyphs = QFontMetrics(e->font()).tightBoundingRect(shown.text);
        const int at = e->mapTo(root, QPoint(0, 0)).x() + shown.left;
        fields.push_back({e, QRect(e->mapTo(root, QPoint(0, 0)), e->size()), at + glyphs.left(),
                          at + glyphs.right()});
    }
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) {
        return std::tuple(a.box.top(), a.box.height(), a.box.left()) <
               std::tuple(b.box.top(), b.box.height(), b.box.left());
    });
    QStringList faults;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const Field& a = fields[i - 1];
        const Field& b = fields[i];
        const int boxGap = b.box.left() - a.box.right() - 1;
        if (a.box.top() != b.box.top() || a.box.height() != b.box.height() || boxGap < 0 ||
            boxGap > 4)
            continue;
        const int gap = b.inkLeft - a.inkRight - 1;
        if (gap < kMinValueGap)
            faults << QStringLiteral("%1 \"%2\" and %3 \"%4\": %5 px apart")
                          .arg(describe(a.edit->parentWidget()), a.edit->displayText(),
                               describe(b.edit->parentWidget()), b.edit->displayText())
                          .arg(gap);
    }
    return faults;
}

// What a drop-list selector shows cut when it is opened as a click opens it: an entry whose
// characters reach past its row (a row is as high as the item height, less the line it shares
// with the next row), a popup away from its selector, off the window that holds the selector, or
// higher than its rows and the list's maximum. The popup is closed again.
inline QStringList cutDropList(CComBoxBtn* selector) {
    QStringList faults;
    CDropWnd* drop = selector->GetDropWnd();
    CDropList* list = selector->GetDropList();
    if (!selector->isVisible() || !drop || !list) return faults;
    const QString name = describe(selector);
    QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    if (!drop->isVisible()) return {name + QStringLiteral(": the list did not open")};

    const QRect popup = drop->frameGeometry();
    const QRect button(selector->mapToGlobal(QPoint(0, 0)), selector->size());
    if (popup.top() != button.bottom() && popup.bottom() + 1 != button.top())
        faults << QStringLiteral("%1: popup at y %2..%3, selector at y %4..%5")
                      .arg(name)
                      .arg(popup.top())
                      .arg(popup.bottom())
                      .arg(button.top())
                      .arg(button.bottom());
    const QWidget* window = selector->window();
    if (const QRect on(window->mapToGlobal(QPoint(0, 0)), window->size()); !on.contains(popup))
        faults << QStringLiteral("%1: popup (%2, %3, %4 x %5) off its window (%6, %7, %8 x %9)")
                      .arg(name)
                      .arg(popup.x())
                      .arg(popup.y())
                      .arg(popup.width())
                      .arg(popup.height())
                      .arg(on.x())
                      .arg(on.y())
                      .arg(on.width())
                      .arg(on.height());
    const int rowHeight = list->GetItemHeight();
    const int rows = list->GetCount() * rowHeight;
    if (list->GetCount() > 0 && popup.height() > std::min(rows, CComBoxBtn::MaxListHeight) + 1)
        faults << QStringLiteral("%1: popup %2 px high for %3 px of rows")
                      .arg(name)
                      .arg(popup.height())
                      .arg(rows);

    const QFont font = list->ItemFont() ? *list->ItemFont() : list->font();
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    for (int i = 0; i < list->GetCount(); ++i) {
        const QRect row = list->GetItemRect(i).toQRect();
        if (row.top() < 0 || row.bottom() >= list->height()) continue;  // scrolled out of view
        // The entry writes its text centred in its row widened by the pixel of each border line.
        const QRect area(QPoint(4, row.top() - 1), QPoint(row.right() - 4, row.bottom() + 1));
        const QRect ink = inkRect(font, area, flags, list->GetText(i));
        const int last = row.top() + rowHeight - 2;  // the next row's border line follows
        if (!ink.isEmpty() && (ink.top() < row.top() || ink.bottom() > last))
            faults << QStringLiteral("%1 entry \"%2\": glyphs at %3..%4 px of a row at %5..%6 px")
                          .arg(name, list->GetText(i))
                          .arg(ink.top() - row.top())
                          .arg(ink.bottom() - row.top())
                          .arg(0)
                          .arg(last - row.top());
    }
    drop->HidePopup();
    QApplication::processEvents();
    return faults;
}

// Every shown drop-list selector under `root`, opened and checked in turn.
inline QStringList cutDropLists(const QWidget* root) {
    QStringList faults;
    for (CComBoxBtn* selector : root->findChildren<CComBoxBtn*>())
        if (selector->isVisible() && selector->isEnabled()) faults << cutDropList(selector);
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
