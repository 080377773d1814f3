#pragma once
// The link indicator of the main window: a button that paints its window text centred on a solid
// dark grey field, and that can blink, the text alternating between near-white and red about once
// a second (timer 1000, 1001 ms). The view shows "connected" steady and "not connected" blinking.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QFont>
#include <QString>

#include <cstdint>

class CShow_Link : public platform::Window {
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

    // The subclassing step: a button type whose two low bits are both set (check box, group box,
    // owner-draw) keeps the standard drawing; an automatic radio type (bits 0 and 3) draws
    // nothing; every other type is drawn by the indicator.
    void PreSubclassWindow(std::uint32_t style = 0, std::uint32_t exStyle = 0);
    Kind GetKind() const { return m_kind; }

    // Sets the window text; the button's standard text handling redraws it.
    void SetText(const QString& text);
    QString GetText() const { return windowTitle(); }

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
    void paintEvent(QPaintEvent* event) override;
    void onTimer(unsigned id) override;
    bool event(QEvent* e) override;

private:
    void PaintStandard(QPainter& painter);

    Kind m_kind = KindOwnDraw;
    std::uint32_t m_style = 0;
    platform::COLORREF m_crText = platform::RGB(250, 250, 250);
    platform::COLORREF m_crBlinkOff = platform::RGB(250, 250, 250);
    platform::COLORREF m_crBlinkOn = platform::RGB(255, 0, 0);
    platform::COLORREF m_crBack = platform::RGB(76, 76, 76);
    const QFont* m_pFont = nullptr;
    bool m_bBlink = false;
    bool m_bBlinkPhase = false;
};
