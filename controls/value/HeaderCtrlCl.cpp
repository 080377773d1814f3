/*
 * Paints a row of gradient headings and lights the one under the mouse. The widths set by
 * SetItemWidths decide how many headings there are and where each lies; painting and hit testing
 * both go through GetItemRect, so they agree. Mouse moves and leaving the header end in
 * SetHotItem, which repaints only when the lit heading changes.
 */
#include "controls/value/HeaderCtrlCl.h"

#include "model/Globals.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using platform::COLORREF;

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : Window(parent) {
    // Without tracking, moves would arrive only while a button is held and no heading would light
    // under a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

CHeaderCtrlCl::~CHeaderCtrlCl() = default;

void CHeaderCtrlCl::SetItemWidths(const std::vector<int>& widths) {
    m_widths = widths;
    // With fewer columns the lit index could point past the end, so it is dropped.
    if (m_nHotItem >= GetItemCount()) m_nHotItem = -1;
    update();
}

QRect CHeaderCtrlCl::GetItemRect(int item) const {
    if (item < 0 || item >= GetItemCount()) return QRect();
    int x = 0;
    for (int i = 0; i < item; ++i) x += m_widths[static_cast<std::size_t>(i)];
    return QRect(x, 0, m_widths[static_cast<std::size_t>(item)], height());
}

int CHeaderCtrlCl::LayoutHeight() const {
    // A factor of 1.33 gives 26.6, which is cut to 26.
    return static_cast<int>(static_cast<float>(kBaseHeight) * m_fHeightScale);
}

int CHeaderCtrlCl::HitTest(const QPoint& point) const {
    if (point.y() < 0 || point.y() >= height()) return -1;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemRect(i).contains(point)) return i;
    return -1;
}

COLORREF CHeaderCtrlCl::GradientColour(int row, bool hot) const {
    const int lift = hot ? kHotLift : 0;
    // Each component darkens by the step per row and stops at 0.
    const auto component = [&](int top) {
        // The top is limited to 255 before the rows darken it. With top 180 and step 3, row 10
        // gives 150, or 190 when hot, and from row 60 on the plain colour is 0.
        return std::max(0, std::min(255, top + lift) - row * m_nGradientStep);
    };
    return platform::RGB(component(m_nTopRed), component(m_nTopGreen), component(m_nTopBlue));
}

void CHeaderCtrlCl::FillGradient(QPainter& painter, const QRect& rect, bool hot) const {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        painter.fillRect(QRect(rect.left(), y, rect.width(), 1),
                         platform::toQColor(GradientColour(y - rect.top(), hot)));
}

void CHeaderCtrlCl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont& font = ChineseUi ? UiFont6 : UiFont1;
    painter.setFont(font);
    const int charHeight = QFontMetrics(font).height();
    for (int i = 0; i < GetItemCount(); ++i) {
        const QRect item = GetItemRect(i);
        // The first pixel column stays unpainted: it reads as the divider.
        FillGradient(painter, item.adjusted(1, 0, 0, 0), i == m_nHotItem);

        // A column without an alignment character is centred.
        const QChar align = i < m_strAlign.size() ? m_strAlign.at(i) : QLatin1Char('1');
        QRect text = item;
        unsigned flags = platform::DT_CENTER;
        if (align == QLatin1Char('0')) {
            flags = platform::DT_LEFT;
            text.setLeft(text.left() + 3);
        } else if (align == QLatin1Char('2')) {
            flags = platform::DT_RIGHT;
            text.setRight(text.right() - 3);
        }
        // Centres the line vertically: a 20-pixel header with a 16-pixel font moves the text down
        // by 2.
        text.translate(0, (text.height() - charHeight) / 2);
        painter.setPen(platform::toQColor(m_crHeaderText));
        platform::drawText(painter, platform::CRect::fromQRect(text), m_ColumnTexts.value(i),
                           flags | platform::DT_NOPREFIX);
    }
    // The space after the last heading (all of it when there is none).
    const int right = GetItemCount() > 0 ? GetItemRect(GetItemCount() - 1).right() + 1 : 0;
    if (right < width()) FillGradient(painter, QRect(right, 0, width() - right, height()), false);
}

void CHeaderCtrlCl::SetHotItem(int item) {
    if (item == m_nHotItem) return;
    m_nHotItem = item;
    update();
}

void CHeaderCtrlCl::mouseMoveEvent(QMouseEvent* event) {
    SetHotItem(HitTest(event->position().toPoint()));
    Window::mouseMoveEvent(event);
}

void CHeaderCtrlCl::leaveEvent(QEvent* event) {
    SetHotItem(-1);
    Window::leaveEvent(event);
}
