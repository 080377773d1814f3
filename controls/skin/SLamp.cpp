/*
 * Draws a row of segments from a packed level byte. InitLayout derives the segment geometry from
 * the window's size, SetLevel decodes the byte into m_lit and repaints when that differs from
 * m_shown or a repaint is pending, and paintEvent reads m_lit and the geometry. A resize does not
 * redo the layout, so InitLayout has to run again after one.
 */
#include "controls/skin/SLamp.h"

#include <QPainter>

using namespace platform;

CSLamp::CSLamp(QWidget* parent) : Window(parent) {
    m_lit.fill(true);
    m_shown.fill(true);
}

CSLamp::~CSLamp() = default;

void CSLamp::InitLayout() {
    m_rcClient = CRect::fromQRect(rect());
    m_nSegWidth = m_rcClient.Width() / 13;  // twelve segments and their gaps
    m_nSegHeight = m_rcClient.bottom;
    m_rcSegment = CRect(m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nSegWidth,
                        m_rcClient.top + m_nSegHeight);
}

bool CSLamp::IsLit(int segment) const {
    return segment >= 0 && segment < SegmentCount && m_lit[static_cast<std::size_t>(segment)];
}

COLORREF CSLamp::SegmentColor(int segment) {
    if (segment < GreenCount) return GreenColor;
    if (segment == 9) return AmberColor;
    if (segment == 10) return OrangeColor;
    return RedColor;
}

CRect CSLamp::SegmentRect(int segment) const {
    CRect r = m_rcSegment;
    // One pixel separates neighbours: in a client 169 wide a segment is 13 wide, so segment 11
    // starts at 154 and ends at 167.
    r.OffsetRect(segment * (m_nSegWidth + 1), 0);
    r.top += 1;
    return r;
}

void CSLamp::SetLevel(std::uint8_t level) {
    m_lit[11] = (level & 0x10) != 0;
    m_lit[10] = (level & 0x20) != 0;
    m_lit[9] = (level & 0x40) != 0;
    const int n = level & 0x0F;
    // 0x45 gives n = 5 and lights segments 0 to 4, with 0x40 lighting segment 9; an n above 9
    // keeps the previous green part.
    if (n <= GreenCount) {
        for (int i = 0; i < GreenCount; ++i) m_lit[static_cast<std::size_t>(i)] = i < n;
    }
    for (std::size_t i = 0; i < m_lit.size(); ++i) {
        if (m_lit[i] != m_shown[i]) {
            m_bRepaint = true;
            m_shown[i] = m_lit[i];
        }
    }
    if (m_bRepaint) {
        PaintSegments();
        m_bRepaint = false;
    }
}

void CSLamp::Clear() {
    m_lit.fill(false);
    m_shown.fill(false);
    m_bRepaint = true;
    PaintSegments();
}

void CSLamp::PaintSegments() {
    repaint();
}

void CSLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(BackColor));
    for (int i = 0; i < SegmentCount; ++i) {
        const CRect r = SegmentRect(i);
        if (!r.IsRectEmpty())
            p.fillRect(r.toQRect(), toQColor(IsLit(i) ? SegmentColor(i) : UnlitColor));
    }
}
