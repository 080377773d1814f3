#pragma once
// A radio button or check box with a transparent background: the parent's skin shows around its
// box and caption, and the caption is drawn in a colour the owner chooses. The box is the
// standard one of the style. It reports clicks to its parent as a button does (WM_COMMAND,
// BN_CLICKED); an automatic radio button checks itself and clears the other automatic radio
// buttons of its group.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <cstdint>

class CButtonRadio : public platform::Window {
    Q_OBJECT

public:
    static constexpr int BST_UNCHECKED = 0;
    static constexpr int BST_CHECKED = 1;

    explicit CButtonRadio(QWidget* parent = nullptr);
    ~CButtonRadio() override;

    // The subclassing step: the button type of the style says radio button or check box (an
    // automatic radio button when there is no style).
    void PreSubclassWindow(std::uint32_t style = 0, std::uint32_t exStyle = 0);
    std::uint32_t GetStyle() const { return m_style; }
    bool IsRadio() const;
    bool IsAuto() const;

    // The caption colour; it shows at the next paint (no redraw of its own).
    void SetTextColor(platform::COLORREF color) { m_crText = color; }
    platform::COLORREF GetTextColor() const { return m_crText; }

    void SetCheck(int state);
    int GetCheck() const { return m_nCheck; }

    // A click as the user makes it: nothing when disabled; an automatic button changes its
    // check, then BN_CLICKED goes to the parent.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* e) override;

private:
    // The automatic radio buttons of the same group (between WS_GROUP marks in the dialog's
    // order), this one excluded.
    void UncheckGroup();

    std::uint32_t m_style = 0;
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    int m_nCheck = BST_UNCHECKED;
    bool m_bDown = false;
};
