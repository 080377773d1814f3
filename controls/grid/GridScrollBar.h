#pragma once
// A scroll bar of the grid that keeps its position the way the system's window scroll bars do:
// a range min..max, a page, and a position that never passes max - (page - 1); the bar is shown
// only while there is something to scroll. The bar does not move by itself: every user action
// becomes a scroll code (SB_LINEDOWN, SB_THUMBTRACK, ...) handed to the grid, which decides the
// new position and sets it.
#include <QScrollBar>

#include <functional>

class GridScrollBar : public QScrollBar {
    Q_OBJECT

public:
    GridScrollBar(Qt::Orientation orientation, QWidget* parent);

    // SIF_PAGE: the page is cut to the range's size; the position is clamped again.
    void SetPage(unsigned page);
    // SIF_RANGE: a range whose min lies above its max becomes 0..0; the page and position are
    // clamped again.
    void SetRange(int min, int max);
    // SIF_POS: clamped into [min, max - (page - 1)]. Returns the position as stored.
    int SetPos(int pos);

    int GetPos() const { return m_pos; }
    // Where the user drags the thumb (the position until a drag starts).
    int GetTrackPos() const { return m_trackPos; }
    unsigned GetPage() const { return m_page; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    // The highest position the bar takes.
    int GetMaxPos() const;
    // Shown while the range holds more than one page.
    bool IsShown() const { return m_shown; }

    // The scroll code of a user action (the grid's WM_HSCROLL / WM_VSCROLL).
    std::function<void(int code)> onScroll;
    // The bar appeared or disappeared: the grid's client area changed.
    std::function<void()> onShownChanged;

private:
    void Clamp();
    void Sync();
    void OnAction(int action);
    void OnReleased();

    int m_min = 0;
    int m_max = 0;
    unsigned m_page = 0;
    int m_pos = 0;
    int m_trackPos = 0;
    bool m_shown = false;
    bool m_syncing = false;
};
