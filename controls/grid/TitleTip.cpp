#include "controls/grid/TitleTip.h"

#include "controls/grid/VirtualKey.h"
#include "controls/grid/WindowFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using platform::CPoint;
using platform::CRect;

namespace {

CRect toScreen(const QWidget* window, const CRect& rect) {
    const QPoint topLeft = window->mapToGlobal(QPoint(rect.left, rect.top));
    return {topLeft.x(), topLeft.y(), topLeft.x() + rect.Width(), topLeft.y() + rect.Height()};
}

}  // namespace

CTitleTip::CTitleTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ZTitleTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // Every move counts, with or without a button held: the tip goes when the pointer leaves.
    setMouseTracking(true);
}

CTitleTip::~CTitleTip() {
    WatchApplication(false);
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

bool CTitleTip::Create(QWidget* pParentWnd) {
    if (m_bCreated || pParentWnd == nullptr) return false;
    m_pParent = pParentWnd;
    m_bCreated = true;
    hide();
    return true;
}

void CTitleTip::Show(CRect rectTitle, const QString& strTitle, int xoffset,
                     const CRect* lpHoverRect, const LOGFONT* lpLogFont) {
    if (!m_bCreated || !m_pParent) return;
    if (rectTitle.IsRectEmpty()) return;

    // The hover rectangle is kept on the screen, so that it stays right wherever the tip is
    // moved to below.
    m_rcHover = toScreen(m_pParent, lpHoverRect != nullptr ? *lpHoverRect : rectTitle);

    // A tip already up only follows the new hover rectangle; and a program without the
    // keyboard focus is not in front of the user.
    if (isVisible() || QApplication::focusWidget() == nullptr) return;

    const CRect title = toScreen(m_pParent, rectTitle);
    const QString display = QLatin1Char(' ') + strTitle + QLatin1Char(' ');
    const QFont font = lpLogFont != nullptr ? LogFontToQFont(*lpLogFont) : WindowFont(m_pParent);
    const int textWidth = QFontMetrics(font).horizontalAdvance(display);

    CRect rectDisplay = title;
    rectDisplay.left += xoffset;
    rectDisplay.right = rectDisplay.left + textWidth + xoffset;

    // Only a text that does not fit gets a tip.
    if (rectDisplay.right <= title.right - xoffset) return;

    m_strDisplay = display;
    m_font = font;
    setGeometry(rectDisplay.toQRect());
    show();
    raise();
    update();
    grabMouse();
    WatchApplication(true);
}

void CTitleTip::Hide() {
    if (!m_bCreated) return;
    if (QWidget::mouseGrabber() == this) releaseMouse();
    WatchApplication(false);
    hide();
}

void CTitleTip::OnMouseMove(unsigned nFlags, CPoint point) {
    const QPoint global = mapToGlobal(QPoint(point.x + kBorder, point.y + kBorder));
    if (m_rcHover.PtInRect(CPoint(global.x(), global.y()))) return;

    Hide();
    // The move belongs to the window now under the pointer. Qt has no non-client area inside a
    // window, so every window takes it as a move over its client area.
    QWidget* target = WindowUnder(global);
    if (target == nullptr) return;
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    QCoreApplication::postEvent(
        target,
        new QMouseEvent(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)), QPointF(global),
                        Qt::NoButton, buttons, QApplication::keyboardModifiers()));
}

QWidget* CTitleTip::WindowUnder(const QPoint& global) const {
    QWidget* under = QApplication::widgetAt(global);
    if (under == this || (under != nullptr && isAncestorOf(under))) under = m_pParent;
    return under;
}

void CTitleTip::ForwardMouse(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    QWidget* target = nullptr;
    if (e->type() == QEvent::MouseButtonRelease) {
        // The release goes where its press went, as it would under the press's capture.
        target = m_pPressTarget;
        m_pPressTarget = nullptr;
    } else {
        Hide();
        target = WindowUnder(global);
        m_pPressTarget = target;
    }
    if (target == nullptr) return;
    QCoreApplication::postEvent(
        target, new QMouseEvent(e->type(), QPointF(target->mapFromGlobal(global)), QPointF(global),
                                e->button(), e->buttons(), e->modifiers()));
}

void CTitleTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette pal = QApplication::palette();
    painter.fillRect(rect(), pal.color(QPalette::ToolTipBase));
    painter.setPen(pal.color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(m_font);
    const QFontMetrics fm(m_font);
    painter.drawText(QPoint(kBorder, kBorder + fm.ascent()), m_strDisplay);
}

void CTitleTip::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    OnMouseMove(gridwin::MouseKeyFlags(e->buttons(), e->modifiers()),
                CPoint(p.x() - kBorder, p.y() - kBorder));
}

void CTitleTip::mousePressEvent(QMouseEvent* e) {
    ForwardMouse(e);
}

void CTitleTip::mouseReleaseEvent(QMouseEvent* e) {
    ForwardMouse(e);
}

void CTitleTip::mouseDoubleClickEvent(QMouseEvent* e) {
    ForwardMouse(e);
}

void CTitleTip::WatchApplication(bool on) {
    if (on == m_bWatching) return;
    m_bWatching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool CTitleTip::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: {
            // A key hides the tip and goes to the window the tip stands over.
            auto* key = static_cast<QKeyEvent*>(e);
            Hide();
            if (m_pParent)
                QCoreApplication::postEvent(
                    m_pParent,
                    new QKeyEvent(key->type(), key->key(), key->modifiers(), key->text(),
                                  key->isAutoRepeat(), static_cast<ushort>(key->count())));
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationStateChange:
            if (QApplication::focusWidget() == nullptr ||
                QApplication::applicationState() != Qt::ApplicationActive)
                Hide();
            return false;
        default:
            return false;
    }
}
