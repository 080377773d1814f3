#pragma once
// The main window: one fixed 1284 x 733 window without caption or border that holds the child
// frame, which holds the main view. It opens centred on the desktop and returns to the screen's
// corner with its size when the display changes. It shows 2 pixels less on its left, right and
// bottom edges than its size (the visible area is the view's 1280-pixel background).
//
// A close (the view's exit button, or one from the system) destroys the window and with it the
// child frame and the view; nothing asks whether to save. A quit asked of the application (a
// desktop session that ends) is such a close: the window closes first, then the quit goes on.
#include "platform/Window.h"

#include <QRegion>

class CChildFrame;

class CMainFrame : public platform::Window {
    Q_OBJECT

public:
    static constexpr int FrameWidth = 1284;
    static constexpr int FrameHeight = 733;

    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation: size, title, no caption or border, centred on the desktop.
    bool LoadFrame();

    // The one child frame (set by the application when it opens the document).
    void SetChildFrame(CChildFrame* child) { m_pChildFrame = child; }
    CChildFrame* GetActiveChild() const { return m_pChildFrame; }

    // The system commands the view sends: SC_CLOSE closes (and so destroys) the window,
    // SC_MINIMIZE minimises it.
    static constexpr unsigned SC_MINIMIZE = 0xF020;
    static constexpr unsigned SC_CLOSE = 0xF060;
    static constexpr unsigned WM_SYSCOMMAND = 0x0112;
    // The start form's commands: view mode 1 and 2.
    static constexpr unsigned CommandFirstMode = 8000;
    static constexpr unsigned CommandSecondMode = 8001;

    // The area the window shows of itself, in its own coordinates.
    static QRegion VisibleRegion(int width, int height);

    // WM_DISPLAYCHANGE: back to the screen's corner at the frame's size, shown.
    void OnDisplayChange();

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How often a pending close looks whether the boxes it ended have returned (real ms).
    static constexpr int kCloseRetryMs = 10;
    void CentreOnDesktop();
    CChildFrame* m_pChildFrame = nullptr;
    // A quit waits for this window's close, which waits for the boxes to end.
    bool m_quitPending = false;
};
