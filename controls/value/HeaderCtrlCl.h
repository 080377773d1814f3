#pragma once
// The header of the owner-drawn list: every heading is filled with a vertical gradient that
// darkens from a top colour by a fixed step per pixel row, its text drawn in the interface
// language's Arial with the column's alignment; the space right of the last heading gets the same
// gradient. Its height is a base height times a factor. The heading under the mouse is lit (hot
// tracking); dividers cannot be dragged, so the columns keep their widths.
//
// The list owns the header and keeps it in step: one text and one alignment character per column,
// in the order the columns were inserted, and the column widths.
//
// User-interface thread only.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>
#include <QStringList>

#include <vector>

class CHeaderCtrlCl : public platform::Window {
    Q_OBJECT

public:
    using COLORREF = platform::COLORREF;

    // The height before the factor: a heading row in the 16-pixel interface font.
    static constexpr int kBaseHeight = 20;
    // What hot tracking adds to each component of the gradient's top colour.
    static constexpr int kHotLift = 40;

    explicit CHeaderCtrlCl(QWidget* parent = nullptr);
    ~CHeaderCtrlCl() override;

    QStringList m_ColumnTexts;  // one heading per column
    QString m_strAlign;         // '0' left, '1' centred, '2' right, one per column
    int m_nTopRed = 180;
    int m_nTopGreen = 179;
    int m_nTopBlue = 179;
    int m_nGradientStep = 3;
    float m_fHeightScale = 1.0f;
    int m_nHeaderFontHeight = 15;  // stored for the owner; the painting uses the interface font
    int m_nHeaderFontWidth = 0;
    COLORREF m_crHeaderText = platform::RGB(0, 0, 0);

    // The column widths, kept by the list.
    void SetItemWidths(const std::vector<int>& widths);
    int GetItemCount() const { return static_cast<int>(m_widths.size()); }
    // The item's rectangle in header coordinates.
    QRect GetItemRect(int item) const;
    // The height the header takes in the list: the base height times the factor, truncated.
    int LayoutHeight() const;
    // The item under a point of the header, or -1.
    int HitTest(const QPoint& point) const;
    // The lit item, -1 when the mouse is not over a heading.
    int GetHotItem() const { return m_nHotItem; }
    // The colour of a pixel row (0 = top) of the gradient, with the hot lift when lit.
    COLORREF GradientColour(int row, bool hot = false) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FillGradient(QPainter& painter, const QRect& rect, bool hot) const;
    void SetHotItem(int item);

    std::vector<int> m_widths;
    int m_nHotItem = -1;
};
