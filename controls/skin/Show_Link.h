#pragma once
// The link indicator of the main window: a button that paints its window text centred on a solid
// dark grey field, and that can blink, the text alternating between near-white and red about once
// a second (timer 1000, 1001 ms). The view shows "connected" steady and "not connected" blinking.
#include "controls/skin/Button.h"
#include "platform/Gdi.h"

#include <QFont>
#include <QString>

class CShow_Link : public CButton {
    Q_OBJECT

public:
    // How the button is drawn, decided at subclassing from its button type.
    enum Kind { KindOwnDraw = 0, KindStandard = 2, KindNone = 4 };

    static constexpr unsigned BlinkTimerId = 1000;
    static constexpr unsigned BlinkPeriodMs = 1001;
    // Lines of the field below the text band: the text is centred in the field less these.
    static constexpr int TextBandLift = 19;

    explicit CShow_Link(QWidget* parent = nullptr);
    ~CShow_Link() override;

    Kind GetKind() const { return m_kind; }

    // Sets the window text; the button's standard text handling redraws it.
    void SetText(const QString& text);
    QString GetText() const { return GetWindowText(); }

    // Blink on, near-white phase first; the first tick turns the text red. Starting again
    // restarts the period and the phase.
    void StartBlink();
    // Blink off; paints the steady text at once.
    void StopBlink();
    // The text font, borrowed (null: the window's own font).
    void SetFont(const QFont* font) { m_pFont = font; }

    bool IsBlinking() const { return m_bBlink; }
    bool GetBlinkPhase() const { return m_bBlinkPhase; }
    platform::COLORREF GetBkColor() const { return m_crBack; }
    // The colour the text is painted in now.
    platform::COLORREF CurrentTextColor() const;
    // The rectangle the text is centred in.
    platform::CRect TextRect() const;

    // Paints at once.
    void PaintIndicator();

protected:
    // A button type whose two low bits are both set (check box, group box, owner-draw) keeps the
    // standard drawing; an automatic radio type (bits 0 and 3) is drawn by the system and never
    // by the indicator; every other type becomes owner-drawn and is drawn by the indicator.
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void onTimer(unsigned id) override;

private:
    Kind m_kind = KindOwnDraw;
    platform::COLORREF m_crText = platform::RGB(250, 250, 250);
    platform::COLORREF m_crBlinkOff = platform::RGB(250, 250, 250);
    platform::COLORREF m_crBlinkOn = platform::RGB(255, 0, 0);
    platform::COLORREF m_crBack = platform::RGB(76, 76, 76);
    const QFont* m_pFont = nullptr;
    bool m_bBlink = false;
    bool m_bBlinkPhase = false;
};
