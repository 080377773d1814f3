#pragma once
// A self-closing message box: Show puts the text up in the program's message box and presses
// Enter on the user's behalf one second later, which closes the box by its default button. The
// timer lives on a small hidden window that Create makes under a parent.
//
// A box the user closes within the second takes the timer with it, so no stray Enter reaches
// whatever window has the focus afterwards.
//
// User-interface thread only.
#include "platform/Window.h"

#include <QPointer>
#include <QString>

class CMsgBox {
public:
    static constexpr unsigned kTimerId = 100;
    static constexpr unsigned kDelayMs = 1000;
    static constexpr int kControlId = 1000;
    static inline const QString kWindowName =
        QStringLiteral("{62BAB41D-B6BB-402C-89EF-5B86830DF68C}");

    CMsgBox();
    // Creates the hidden window under the parent at once.
    explicit CMsgBox(QWidget* parent);
    ~CMsgBox();
    CMsgBox(const CMsgBox&) = delete;
    CMsgBox& operator=(const CMsgBox&) = delete;

    // Creates the hidden window once; a second call does nothing, also after a failed creation.
    void Create(QWidget* parent);
    // Shows the text with OK and returns when the box has closed (by itself or by the user).
    void Show(QString text);
    // One press and release of Enter into the window with the keyboard focus.
    void PressEnter();

    bool IsCreated() const { return m_bCreated != 0; }
    platform::Window* GetHiddenWindow() const;

private:
    class HiddenWindow;
    void OnTimer(unsigned id);

    QString m_strText;
    int m_bCreated = 0;
    QPointer<platform::Window> m_wnd;
};
