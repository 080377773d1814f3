#pragma once
// The enhanced tab control: gradient tab faces, coloured edges and labels in its own font, with a
// look chosen by flags that every enhanced tab control of the process shares (EnTabLookFlags).
// The main view uses one, without tabs, as the frame of its pages.
#include "controls/skin/BaseTabCtrl.h"

#include <QFont>

// The look flags shared by all CEnTabCtrl objects (0 at start):
//   0x01 self-drawn look (required by the edge painting); without 0x10 unselected tabs take the
//        background colour
//   0x02 colour: unselected tabs take fixed colours, the gradient ends in the background colour
//   0x04 highlighted selected tab (black with 0x02, else a lightened button face)
//   0x08 vertical gradient on the faces (on displays of 16 bits per pixel or more)
//   0x10 unselected tabs get full edges (and the fixed colours)
extern int EnTabLookFlags;

class CEnTabCtrl : public CBaseTabCtrl {
    Q_OBJECT

public:
    static constexpr int LookSelfDrawn = 0x01;
    static constexpr int LookColor = 0x02;
    static constexpr int LookHighlightSelected = 0x04;
    static constexpr int LookGradient = 0x08;
    static constexpr int LookFullEdges = 0x10;

    explicit CEnTabCtrl(QWidget* parent = nullptr);
    ~CEnTabCtrl() override;

    // Also adds TCS_OWNERDRAWFIXED while any look flag is set.
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0) override;

    // EnTabLookFlags := flags when enabled, else 0.
    static void EnableCustomLook(bool enable, int flags);

    // Each channel times the factor (a single-precision number), truncated. DarkenColor wants a
    // factor in (0, 1) and clamps it to 0..1; LightenColor wants one above 1 (smaller counts as 1)
    // and caps each channel at 255.
    static platform::COLORREF DarkenColor(platform::COLORREF color, double factor);
    static platform::COLORREF LightenColor(platform::COLORREF color, double factor);

    // The label shortened with an end ellipsis to fit the width, measured on one line.
    static QString FitTabText(const QString& text, const QFont& font, int width);

    // The tab being or last painted (3 before any tab was painted).
    int GetCurrentTab() const { return m_nCurrentTab; }
    const QFont& GetTabFont() const { return m_tabFont; }

    platform::COLORREF TabBackColor(bool selected) const override;
    platform::COLORREF TabTextColor(bool selected) const override;

protected:
    void PaintTab(TabDrawItem* record) override;
    void PaintPageFrame(TabDrawItem* record) override;
    void PaintTabEdges(TabDrawItem* record) override;
    QFont ItemFont() const override { return m_tabFont; }

private:
    int m_nCurrentTab = 3;
    QFont m_tabFont;
};
