#pragma once
// The title tip: a small bordered popup laid exactly over a cell whose text is wider than the
// cell, showing the whole text in the cell's font. It stays while the pointer stays over the
// cell and goes as soon as the pointer leaves, a button is pressed or a key is typed; those
// presses and keys are passed on to the window underneath, so the tip never swallows a click.
//
// While shown the tip holds the mouse (Qt's mouse grab), so that it sees the pointer leave even
// where it does not cover the hover rectangle, and watches the application's keys.
#include "controls/grid/LogFont.h"
#include "platform/Gdi.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class CTitleTip : public QWidget {
    Q_OBJECT

public:
    using CRect = platform::CRect;
    using CPoint = platform::CPoint;

    // Makes no window yet: the tip is a window only after Create.
    CTitleTip();
    ~CTitleTip() override;
    CTitleTip(const CTitleTip&) = delete;
    CTitleTip& operator=(const CTitleTip&) = delete;

    // The tip for the window it will be shown over (not owned); hidden. False when it already
    // is a window or there is no parent.
    bool Create(QWidget* pParentWnd);
    bool HasWindow() const { return m_bCreated; }
    QWidget* GetParentWnd() const { return m_pParent; }

    // Shows the whole text over rectTitle (the parent's client coordinates, right and bottom
    // exclusive) when it does not fit there; xoffset is where the text starts from the left
    // edge. The tip stays while the pointer is within lpHoverRect (the parent's client
    // coordinates; rectTitle when null). Drawn in lpLogFont, else in the parent's font.
    void Show(CRect rectTitle, const QString& strTitle, int xoffset = 0,
              const CRect* lpHoverRect = nullptr, const LOGFONT* lpLogFont = nullptr);
    void Hide();

    // What the tip shows (the text between two blanks) and where it stays, in screen
    // coordinates.
    const QString& GetDisplayText() const { return m_strDisplay; }
    const QFont& GetDisplayFont() const { return m_font; }
    CRect GetHoverRect() const { return m_rcHover; }

protected:
    // The pointer moved to point (the tip's client coordinates).
    void OnMouseMove(unsigned nFlags, CPoint point);

    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The border around the client area.
    static constexpr int kBorder = 1;

    // The window under a screen point once the tip is out of the way (the parent when the tip
    // itself is there); null over no window of the program.
    QWidget* WindowUnder(const QPoint& global) const;
    // Passes a mouse message on to the window under its point.
    void ForwardMouse(QMouseEvent* e);
    void WatchApplication(bool on);

    QPointer<QWidget> m_pParent;
    CRect m_rcHover;  // screen coordinates
    QString m_strDisplay;
    QFont m_font;
    bool m_bCreated = false;
    bool m_bWatching = false;
    QPointer<QWidget> m_pPressTarget;  // where a forwarded press went; its release follows it
};
