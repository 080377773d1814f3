#pragma once
// The progress bar of the bulk transfers and the firmware update. It keeps its own range and
// position and paints a red-to-blue gradient fixed to the whole bar, uncovered from the left up to
// the position; the rest shows the background colour. A bar at 30 % shows the reddest 30 %.
//
// Threads: SetPos, GetPos and GetUpper may be called from the I/O worker. SetPos only stores the
// position and posts PBM_SETPOS to the bar's own window; the repaint happens on the
// user-interface thread. Everything else is for the user-interface thread.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <atomic>
#include <cstdint>

class QPainter;

// The standard progress-bar message the bar posts to itself (wParam the position).
inline constexpr unsigned PBM_SETPOS = 0x402;

class CGradientProgressCtrl : public platform::Window {
    Q_OBJECT

public:
    explicit CGradientProgressCtrl(QWidget* parent = nullptr);
    ~CGradientProgressCtrl() override;

    // The subclassing step: PBS_VERTICAL makes the bar fill downward from the top.
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();
    bool IsVertical() const;

    // Stores both bounds and moves the position to the lower bound (the 32-bit twin does the
    // same).
    void SetRange(int lower, int upper);
    void SetRange32(int lower, int upper);
    int GetLower() const { return m_nLower.load(); }
    int GetUpper() const { return m_nUpper.load(); }

    // Any thread. A position above the upper bound becomes the upper bound (there is no lower
    // clamp); stores it and posts PBM_SETPOS to the bar's own window. Does not paint.
    void SetPos(int pos);
    int GetPos() const { return m_nPos.load(); }

    void SetStep(int step);
    int GetStep() const { return m_nStep; }
    // Adds the step to the position, without clamping.
    void StepIt();

    // Paints the percentage over the gradient: "%3.0f %%" at the upper bound, else "%3.2f %%", in
    // white or black, whichever reads better over what lies behind it.
    void SetShowPercent(bool show);
    bool GetShowPercent() const { return m_bShowPercent; }
    void SetBkColor(platform::COLORREF color);
    platform::COLORREF GetBkColor() const { return m_clrBkGround; }
    platform::COLORREF GetStartColor() const { return m_clrStart; }
    platform::COLORREF GetEndColor() const { return m_clrEnd; }

    // The percentage text for the present position and range (what SetShowPercent paints).
    QString PercentText() const;
    // Where the filled part ends, in pixels from the left (top) edge, for the present position;
    // -1 when the bar shows empty.
    int BarEnd() const;

protected:
    bool event(QEvent* e) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The gradient as the bar draws it: `count` bands of `width` pixels from the start colour to
    // the end colour along the bar.
    struct Bands {
        platform::COLORREF start = 0;
        platform::COLORREF end = 0;
        int count = 1;
        float width = 0;
        QColor colour(int i) const;
        int from(int i) const;  // where band i begins
        QColor colourAt(int at) const;
    };
    Bands GradientBands(const platform::CRect& client) const;
    void DrawGradient(QPainter& painter, const platform::CRect& client, int end);

    // Read by the worker through GetPos and GetUpper.
    std::atomic<int> m_nLower{0};
    std::atomic<int> m_nUpper{100};
    int m_nStep = 10;
    std::atomic<int> m_nPos{0};
    platform::COLORREF m_clrStart = platform::RGB(255, 0, 0);
    platform::COLORREF m_clrEnd = platform::RGB(0, 0, 255);
    platform::COLORREF m_clrBkGround;
    bool m_bShowPercent = false;
    std::uint32_t m_style = 0;
    // The window, for posting from another thread.
    platform::WindowRef m_self;
    bool m_bSubclassed = false;
};
