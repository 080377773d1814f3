#pragma once
// A two-state indicator: a filled rectangle with a centred word, "On" in white on a dark ground or
// "OFF" in red on a light one. Colours, texts and font can be changed; every setter but
// SetLanguage repaints at once. The state changes only by SetState; the mouse shows the hand
// cursor over it.
//
// User-interface thread only.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

class CMuteStatic : public platform::Window {
    Q_OBJECT

public:
    using COLORREF = platform::COLORREF;

    explicit CMuteStatic(QWidget* parent = nullptr);
    ~CMuteStatic() override;

    void SetState(int on);
    int GetState() const { return m_bOn; }
    void SetBkColors(COLORREF on, COLORREF off);
    void SetTextColors(COLORREF on, COLORREF off);
    void SetTexts(QString on, QString off);
    void SetTextFont(int height, int weight);
    // Puts back the texts of the language (1: "开" and "关", otherwise "On" and "OFF"); they show
    // at the next repaint.
    void SetLanguage(int chinese);

    COLORREF m_crOnBk = platform::RGB(100, 105, 109);
    COLORREF m_crOffBk = platform::RGB(200, 201, 205);
    COLORREF m_crOnText = platform::RGB(255, 255, 255);
    COLORREF m_crOffText = platform::RGB(255, 0, 0);
    QString m_strOn = QStringLiteral("On");
    QString m_strOff = QStringLiteral("OFF");
    int m_bOn = 1;
    int m_nFontHeight = 16;  // the character cell, as the font is asked for
    int m_nFontWeight = 900;
    int m_nLanguage = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Redraw();
};
