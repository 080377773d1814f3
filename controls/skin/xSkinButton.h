#pragma once
// CxSkinButton: a button drawn wholly from a skin of up to six bitmaps (normal, pressed, hover,
// disabled, focus and a mask), at natural size, stretched or tiled. Through the mask, white mask
// pixels let the parent show through; the mask's other pixels also become the window's region,
// so the button is exactly its picture and clicks beside it reach the window below.
//
// It is a push button, a check box or a radio button as its template's style says, and keeps its
// own check: a radio button checks itself when released over itself and posts
// WM_SKINBUTTON_UNCHECK to the rest of its dialog group; a check box changes only with the space
// bar. With repeat on it posts WM_SKINBUTTON_REPEAT (id, the repeat value) every 200 ms while
// held. The click reaches the parent as WM_COMMAND / BN_CLICKED.
#include "controls/skin/Button.h"
#include "controls/skin/HandCursor.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <optional>

class CxSkinButton : public CButton {
    Q_OBJECT

public:
    enum Kind { PushButton = 0, CheckBox = 2, RadioButton = 4 };
    enum DrawMode { Natural = 0, Stretched = 1, Tiled = 2 };
    static constexpr unsigned RepeatTimer = 6;
    static constexpr unsigned RepeatPeriodMs = 200;

    explicit CxSkinButton(QWidget* parent = nullptr);
    ~CxSkinButton() override;

    // Loads the skin: bitmap ids (0: none; a disabled id of 0 takes the normal one, dimmed), the
    // draw mode (limited to 0..2), the border flag (a 3-D edge) and the focus margin (negative: 0).
    void LoadSkin(int normal, int pressed, int hover, int disabled, int focus, int mask,
                  int drawMode = Stretched, int border = 0, int focusMargin = 0);
    // The normal caption colour; returns the one before.
    platform::COLORREF SetCaptionColor(platform::COLORREF colour);
    // First call: the tooltip with this text; later calls change the text.
    void SetTipText(const QString& text);
    // The tooltip's text and background colours, once it exists.
    void SetTipColors(platform::COLORREF text, platform::COLORREF background);
    // Switches the repeat message on (for good) with the value it carries.
    void EnableRepeat(int value);

    // The button's own check (BM_SETCHECK / BM_GETCHECK).
    void SetCheck(int check);
    int GetCheck();

    Kind GetKind() const { return m_nKind; }
    int GetDrawMode() const { return m_nDrawMode; }
    bool IsHover() const { return m_bHover; }
    bool IsHeld() const { return m_bHeld; }
    bool HasTip() const { return m_bTipCreated; }
    // The window region made from the mask, empty when there is none.
    QRegion WindowRegion() const { return m_region; }

    // The region of a mask: every maximal run of pixels in a row that differ from the
    // transparent colour, as one-pixel-high rectangles, bottom row first. Empty for an all-white
    // (or empty) mask.
    static QRegion RegionFromMask(const QImage& mask, QRgb transparent = qRgb(255, 255, 255));

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseLeave() override;
    void onTimer(unsigned id) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool event(QEvent* event) override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QImage LoadBitmap(int id) const;
    // A skin bitmap into the item rectangle by the draw mode, through the mask where there is one.
    void DrawBitmap(QPainter& painter, const QImage& bitmap, const QRect& item) const;
    void FillFace(QPainter& painter, const QRect& item) const;
    void DrawEdge(QPainter& painter, const QRect& item, bool sunken) const;

    std::optional<QCursor> m_hCursor;
    int m_nCheck = 0;
    Kind m_nKind = PushButton;
    bool m_bHover = false;
    bool m_bHeld = false;
    bool m_bPointerOver = false;  // at the last mouse event
    bool m_bTipCreated = false;
    QImage m_bNormal, m_bPressed, m_bDisabled, m_bMask, m_bHoverBmp, m_bFocus;
    int m_nFocusMargin = 0;
    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    platform::COLORREF m_crHover = platform::RGB(255, 0, 0);
    QRegion m_region;
    bool m_bBorder = false;
    int m_nDrawMode = Stretched;
    QFont m_font;
    bool m_bRepeat = false;
    int m_nRepeatValue = 0;
    std::optional<std::pair<QColor, QColor>> m_tipColors;
};
