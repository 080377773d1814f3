#pragma once
// The one child frame inside the main window: 1284 x 732 at the main window's corner, without
// caption, border or system menu, holding the main view. It is shown "maximised": it fills the
// main window's client area.
#include "platform/Window.h"

class CLTM372View;

class CChildFrame : public platform::Window {
    Q_OBJECT

public:
    static constexpr int FrameWidth = 1284;
    static constexpr int FrameHeight = 732;

    explicit CChildFrame(QWidget* mainFrame);
    ~CChildFrame() override;

    // The view the frame holds (it becomes the frame's child).
    void SetView(CLTM372View* view);
    CLTM372View* GetActiveView() const { return m_pView; }

    // Fills the main window.
    void ShowMaximized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CLTM372View* m_pView = nullptr;
};
