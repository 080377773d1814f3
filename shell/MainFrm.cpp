#include "shell/MainFrm.h"

#include "model/Globals.h"
#include "shell/ChildFrm.h"
#include "shell/ViewGlobals.h"

#include "platform/Dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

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
    // A close while boxes or dialogs wait for the user (the system's close, a session that
    // ends) ends them first and closes once their loops have returned: the view they use goes
    // with this window, and the program ends only when no window is left up.
    if (platform::Dialog::modalDepth() > 0) {
        event->ignore();
        platform::Dialog::endAllModal(platform::IDCANCEL);
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    platform::Dialog::allowModal();
    platform::Window::closeEvent(event);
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
