/*
 * Keeps at most one splash window up, held in a file-level pointer that the static functions
 * share. ShowSplash loads the picture, creates and places the window, starts its timer and
 * installs an application-wide event filter. The splash then ends through CloseSplash, reached
 * from the timer or, on a key or button press, from FilterAppMessage. Closing clears the shared
 * pointer, hides the window and takes the filter out, while the window and the filter object are
 * deleted later from the event loop.
 */
#include "controls/skin/SplashWnd.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>

namespace {

bool splashEnabled = false;
QPointer<CSplashWnd> currentSplash;

// Puts every event of the program through the splash's hook while a splash is up.
class SplashHook : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        return CSplashWnd::FilterAppMessage(receiver, event);
    }
};
SplashHook* hook = nullptr;

void RemoveHook() {
    if (!hook) return;
    if (qApp) qApp->removeEventFilter(hook);
    // Later: the hook may be the caller, closing the splash from its own filter.
    hook->deleteLater();
    hook = nullptr;
}

}  // namespace

void CSplashWnd::SetEnabled(bool enabled) {
    splashEnabled = enabled;
}

bool CSplashWnd::IsEnabled() {
    return splashEnabled;
}

CSplashWnd* CSplashWnd::Current() {
    return currentSplash.data();
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

// After CloseSplash the window lives on until its deferred deletion, and another splash may be up
// by then. The two tests keep the old window from clearing the newer pointer or removing the hook
// the newer splash needs.
CSplashWnd::~CSplashWnd() {
    if (currentSplash == this) currentSplash = nullptr;
    if (!currentSplash) RemoveHook();
}

bool CSplashWnd::ShowSplash(int ms, const QString& path, QWidget* parent) {
    Q_ASSERT(ms != 0);
    if (!splashEnabled || currentSplash || path.isEmpty() || ms <= 0) return false;
    QPixmap bitmap;
    if (!bitmap.load(path)) return false;

    auto* splash = new CSplashWnd(parent);
    currentSplash = splash;
    splash->m_bitmap = bitmap;
    splash->resize(bitmap.size());
    // Centred over the parent, or over the screen without one.
    const QRect over = parent ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size())
                              : (QGuiApplication::primaryScreen()
                                     ? QGuiApplication::primaryScreen()->availableGeometry()
                                     : QRect(0, 0, 1024, 768));
    splash->move(over.center() - QPoint(bitmap.width() / 2, bitmap.height() / 2));
    splash->show();
    // Draws the picture before ShowSplash returns, without waiting for the event loop. The timer
    // starts only after that, so the drawing takes nothing from the ms the splash stays up.
    splash->repaint();
    splash->m_timer = splash->startTimer(ms);
    if (!hook) {
        hook = new SplashHook;
        qApp->installEventFilter(hook);
    }
    return true;
}

bool CSplashWnd::FilterAppMessage(QObject*, QEvent* event) {
    if (!currentSplash) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            CloseSplash();
            return true;
        default:
            return false;
    }
}

void CSplashWnd::CloseSplash() {
    CSplashWnd* splash = currentSplash.data();
    if (!splash) return;
    // Cleared before hide(), so that events sent while hiding pass the filter untouched and a
    // nested CloseSplash returns at once.
    currentSplash = nullptr;
    splash->hide();
    // Later: the closing event may be on its way to the splash itself.
    splash->deleteLater();
    RemoveHook();
    // The main window repaints what the splash covered at once.
    if (QWidget* main = QApplication::activeWindow()) main->repaint();
}

bool CSplashWnd::ReplaceBitmap(const QString& path) {
    if (!currentSplash) return false;
    // Loaded into a local first: an unreadable file leaves the present picture in place.
    QPixmap bitmap;
    if (!bitmap.load(path)) return false;
    currentSplash->m_bitmap = bitmap;
    currentSplash->update();
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) CloseSplash();
}
