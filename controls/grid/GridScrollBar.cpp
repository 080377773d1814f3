/*
 * Keeps its own range, page and position; the Qt slider only displays them and senses the user.
 * The setters clamp the stored numbers, then push them into the slider with m_syncing raised, so
 * that OnAction ignores the signals this causes. User actions go the other way, as scroll codes to
 * onScroll, whose handler moves the bar through SetPos.
 */
#include "controls/grid/GridScrollBar.h"

#include "controls/grid/GridNotify.h"

#include <algorithm>

GridScrollBar::GridScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::NoFocus);
    setVisible(false);
    setRange(0, 0);
    connect(this, &QAbstractSlider::actionTriggered, this, &GridScrollBar::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this, &GridScrollBar::OnReleased);
}

int GridScrollBar::GetMaxPos() const {
    // With range 0..99 and page 10 the last position is 99 - 10 + 1 = 90; page 0 counts as 1 and
    // gives 99. 64 bits keep extreme ranges from overflowing.
    const long long top = static_cast<long long>(m_max) - std::max<long long>(m_page, 1) + 1;
    return static_cast<int>(std::max<long long>(m_min, top));
}

void GridScrollBar::SetPage(unsigned page) {
    m_page = page;
    Clamp();
    Sync();
}

void GridScrollBar::SetRange(int min, int max) {
    if (min > max) min = max = 0;
    m_min = min;
    m_max = max;
    Clamp();
    Sync();
}

int GridScrollBar::SetPos(int pos) {
    m_pos = pos;
    Clamp();
    m_trackPos = m_pos;
    Sync();
    return m_pos;
}

void GridScrollBar::Clamp() {
    const long long span = static_cast<long long>(m_max) - m_min + 1;
    // The page is cut first because GetMaxPos depends on it: on 0..99 a page of 250 becomes 100,
    // leaving 0 as the only position.
    if (static_cast<long long>(m_page) > span) m_page = static_cast<unsigned>(span);
    m_pos = std::clamp(m_pos, m_min, GetMaxPos());
}

void GridScrollBar::Sync() {
    m_syncing = true;
    setRange(m_min, GetMaxPos());
    setPageStep(static_cast<int>(std::min<unsigned>(m_page, 0x7FFFFFFF)));
    setSingleStep(1);
    setSliderPosition(m_pos);
    setValue(m_pos);
    m_syncing = false;

    const bool shown = GetMaxPos() > m_min;
    if (shown != m_shown) {
        // Stored before the callback, which may change the page or range and so re-enter Sync.
        m_shown = shown;
        setVisible(shown);
        if (onShownChanged) onShownChanged();
    }
}

void GridScrollBar::OnAction(int action) {
    if (m_syncing) return;
    int code = -1;
    switch (action) {
        case SliderSingleStepAdd:
            code = gridwin::SB_LINEDOWN;
            break;
        case SliderSingleStepSub:
            code = gridwin::SB_LINEUP;
            break;
        case SliderPageStepAdd:
            code = gridwin::SB_PAGEDOWN;
            break;
        case SliderPageStepSub:
            code = gridwin::SB_PAGEUP;
            break;
        case SliderToMinimum:
            code = gridwin::SB_TOP;
            break;
        case SliderToMaximum:
            code = gridwin::SB_BOTTOM;
            break;
        case SliderMove:
            m_trackPos = sliderPosition();
            code = gridwin::SB_THUMBTRACK;
            break;
        default:
            break;
    }
    // SB_LINEUP is 0, so -1 stands for an action without a code.
    if (code >= 0 && onScroll) onScroll(code);
    // The grid has set the position it wants; the slider shows that, not its own step.
    m_syncing = true;
    setSliderPosition(m_pos);
    m_syncing = false;
}

void GridScrollBar::OnReleased() {
    if (m_syncing || !onScroll) return;
    onScroll(gridwin::SB_THUMBPOSITION);
    onScroll(gridwin::SB_ENDSCROLL);
    m_trackPos = m_pos;
}
