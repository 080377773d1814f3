#pragma once
// A radio button or check box with a transparent background: the parent's skin shows around its
// box and caption, and the caption is drawn in a colour the owner chooses. Box, check, clicks and
// groups are the plain button's (CButton); only the caption colour is its own.
#include "controls/skin/Button.h"
#include "platform/Gdi.h"

class CButtonRadio : public CButton {
    Q_OBJECT

public:
    explicit CButtonRadio(QWidget* parent = nullptr);
    ~CButtonRadio() override;

    // The caption colour; it shows at the next paint (no redraw of its own).
    void SetTextColor(platform::COLORREF color) { m_crText = color; }
    platform::COLORREF GetTextColor() const { return m_crText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
};
