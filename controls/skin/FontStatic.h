#pragma once
// The text label of the skinned windows: paints its window text in Arial of a settable height and
// colour, on one line, left-aligned, centred or right-aligned, optionally on a solid background.
// Without a background only the glyphs are painted and the window behind shows through, so every
// change of its text or look repaints the parent's area under the label.
//
// It can also blink: the text alternates between near-white and red every second (timer 1001).
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <cstdint>

class CFontStatic : public platform::Window {
    Q_OBJECT

public:
    // Style-word bits of SetFontStyle / ApplyStyle that choose the alignment.
    static constexpr unsigned StyleCentre = 0x20;
    static constexpr unsigned StyleLeft = 0x40;
    static constexpr unsigned StyleRight = 0x80;
    static constexpr unsigned BlinkTimerId = 1001;
    static constexpr unsigned BlinkPeriodMs = 1000;
    static constexpr platform::COLORREF BlinkOnColor = platform::RGB(250, 250, 250);
    static constexpr platform::COLORREF BlinkOffColor = platform::RGB(255, 0, 0);

    explicit CFontStatic(QWidget* parent = nullptr);
    ~CFontStatic() override;

    // The subclassing step: adds SS_NOTIFY, so that clicks are reported to the parent
    // (WM_COMMAND with STN_CLICKED, or STN_DBLCLK for a double click).
    void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();
    std::uint32_t GetStyle() const { return m_style; }

    // The text argument is not shown. Stores the height; when the colour differs from the
    // current one, stores it, applies the style word and repaints the parent's area under the
    // label; the same colour changes nothing else.
    void SetFontStyle(const QString& text, int height, platform::COLORREF color, unsigned style);
    // Only the alignment bits count: 0x20 centre, else 0x80 right, else 0x40 left; none of them
    // clears all three flags (which paints centred).
    void ApplyStyle(unsigned style);

    void SetText(const QString& text);
    QString GetText() const { return windowTitle(); }
    void SetTextColor(platform::COLORREF color);
    void SetBkColor(platform::COLORREF color);
    void SetFontHeight(int height);
    void SetAlignLeft(bool on) { m_bLeft = on; }
    void SetAlignRight(bool on) { m_bRight = on; }
    // Draws the text on several lines, broken between words, from the top.
    void SetWordWrap(bool on) { m_bWordWrap = on; }
    bool IsWordWrap() const { return m_bWordWrap; }
    void Refresh();

    // Shows "%d" of value - offset followed by the suffix.
    void SetValueFormat(int unused1, int unused2, int offset, const QString& suffix);
    void SetValue(int value);

    void StartBlink();
    void StopBlink();
    // Paints at once (not deferred to the next paint cycle).
    void PaintNow();

    // State, as the label paints it.
    platform::COLORREF GetTextColor() const { return m_crText; }
    platform::COLORREF GetBkColor() const { return m_crBack; }
    bool IsFilled() const { return m_bFill; }
    int GetFontHeight() const { return m_nFontHeight; }
    bool IsCentred() const { return m_bCentre; }
    bool IsAlignLeft() const { return m_bLeft; }
    bool IsAlignRight() const { return m_bRight; }
    bool IsBlinking() const { return m_bBlink; }
    bool GetBlinkPhase() const { return m_bBlinkPhase; }
    // The colour the text is painted in now (the blink colour while blinking).
    platform::COLORREF CurrentTextColor() const;
    // The DrawText flags of the painted text.
    unsigned TextFormat() const;

protected:
    // The label's font: Arial of the font height, weight 400. False when it cannot be made; the
    // label then says so and paints no text.
    virtual bool CreateLabelFont(QFont* font) const;

    void paintEvent(QPaintEvent* event) override;
    void onTimer(unsigned id) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The parent repaints the area under the label (with erasing); the label is repainted with it.
    void InvalidateUnder();
    void ReportFontFailure();

    bool m_bFill = false;
    bool m_bCentre = true;
    bool m_bLeft = false;
    bool m_bRight = false;
    bool m_bWordWrap = false;
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    platform::COLORREF m_crBack = platform::RGB(0, 0, 0);
    int m_nFontHeight = 14;
    int m_nValueOffset = 0;
    QString m_strSuffix;
    bool m_bBlink = false;
    bool m_bBlinkPhase = false;
    std::uint32_t m_style = 0;
    // A failed font is reported once until the label's font height changes or a font is made
    // again: a box per paint would come back each time it closed and uncovered the label.
    bool m_bFontFailureShown = false;
    bool m_bSubclassed = false;
};
