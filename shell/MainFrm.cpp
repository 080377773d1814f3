#include "shell/MainFrm.h"

#include "model/Globals.h"
#include "shell/ChildFrm.h"
#include "shell/ViewGlobals.h"

#include "platform/Dialog.h"
#include "platform/ModalLoops.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <utility>

CMainFrame::CMainFrame() : platform::Window(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // A close destroys the window, as closing a frame does; the view's clean-up runs on the way.
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(0, 0, FrameWidth, FrameHeight);
    // A display change (resolution, screens added or removed) puts the window back in the corner.
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { OnDisplayChange(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watch);
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() {
    setWindowTitle(WindowTitle);
    setFixedSize(FrameWidth, FrameHeight);
    CentreOnDesktop();
    return true;
}

QRegion CMainFrame::VisibleRegion(int width, int height) {
    // The window's rectangle in its own coordinates shifted up by 2 pixels, then narrowed by 2
    // on the left and on the right: the left, right and bottom edges lose 2 pixels.
    return QRegion(2, 0, width - 4, height - 2);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    platform::Window::resizeEvent(event);
    if ((ViewMode == 1 || ViewMode == 2) && !isMinimized()) setWindowTitle(WindowTitle);
    setMask(VisibleRegion(event->size().width(), event->size().height()));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The close ends the program: from here on nothing waits for the user, since no box may hold
    // the program up once its window has gone. Boxes, dialogs, file choosers or pop-up menus
    // that wait already (the system's close, a session that ends) are ended first, and the
    // window closes once their loops have returned: the view they use goes with this window.
    platform::ModalLoops::endAll(platform::IDCANCEL);
    if (platform::ModalLoops::depth() > 0) {
        event->ignore();
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    platform::Window::closeEvent(event);
    if (event->isAccepted() && std::exchange(m_quitPending, false))
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Qt would close the other windows first and give the quit up at the first that stays (a
    // dialog's close box is its Cancel command, which may ask or do nothing): the program's
    // own close goes first, and takes every box and dialog with it.
    if (watched == qApp && event->type() == QEvent::Quit && isVisible()) {
        close();
        if (!isVisible()) return false;  // closed: the quit goes on
        m_quitPending = true;            // it comes again once the close is done
        return true;
    }
    return platform::Window::eventFilter(watched, event);
}

void CMainFrame::CentreOnDesktop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect desk = screen->availableGeometry();
    move(desk.center() - QPoint(FrameWidth / 2, FrameHeight / 2));
}

void CMainFrame::OnDisplayChange() {
    move(0, 0);
    resize(FrameWidth, FrameHeight);
    show();
}

platform::LRESULT CMainFrame::onMessage(unsigned msg, platform::WPARAM wParam,
                                        platform::LPARAM lParam) {
    // The start form's view-mode commands: the mode and the title follow. (The form that sends
    // them is never shown; no other view can be opened in place of the main view.)
    if (msg == platform::WM_COMMAND && (platform::LOWORD(wParam) == CommandFirstMode ||
                                        platform::LOWORD(wParam) == CommandSecondMode)) {
        ViewMode = platform::LOWORD(wParam) == CommandFirstMode ? 1 : 2;
        setWindowTitle(WindowTitle);
        return 0;
    }
    if (msg == WM_SYSCOMMAND) {
        switch (wParam & 0xFFF0) {
            case SC_CLOSE:
                close();
                return 0;
            case SC_MINIMIZE:
                showMinimized();
                return 0;
            default:
                break;
        }
    }
    return platform::Window::onMessage(msg, wParam, lParam);
}
