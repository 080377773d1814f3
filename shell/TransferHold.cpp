#include "shell/TransferHold.h"

#include "controls/value/GestureCut.h"
#include "shell/MessageBox.h"
#include "shell/UserInput.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

CTransferHold::CTransferHold(QWidget* exempt, std::function<bool()> running)
    : m_exempt(exempt), m_running(std::move(running)) {}

CTransferHold::~CTransferHold() {
    End();
}

void CTransferHold::Begin() {
    ++m_begun;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == m_exempt || !top->isVisible()) continue;
        // A pop-up menu left open would still take its click and run its command: it goes.
        if (top->windowType() == Qt::Popup) {
            top->close();
            continue;
        }
        // A box asks or tells, and is answered whatever runs: what its answer does is refused by
        // the paths that store, recall or load while a transfer runs.
        if (top->windowType() == Qt::ToolTip || qobject_cast<CMessageBox*>(top)) continue;
        const bool known = std::any_of(m_held.begin(), m_held.end(),
                                       [top](const QPointer<QWidget>& w) { return w == top; });
        if (known) continue;
        m_held.emplace_back(top);
        // The release of a drag under way, or of an arrow held down, would be eaten here: the
        // gesture ends now, where it stands.
        CGestureCut::CutWindow(top);
    }
    if (!m_holding) qApp->installEventFilter(this);
    m_holding = true;
}

void CTransferHold::End() {
    if (m_holding) qApp->removeEventFilter(this);
    m_holding = false;
    m_held.clear();
}

bool CTransferHold::IsHeld(QObject* watched) const {
    if (watched->isWidgetType()) {
        const QWidget* top = static_cast<const QWidget*>(watched)->window();
        return std::any_of(m_held.begin(), m_held.end(),
                           [top](const QPointer<QWidget>& w) { return w == top; });
    }
    // The window system delivers input to a top-level window's QWindow first; Qt moves the focus
    // to the widget under a press before the widget's own event is filtered, so the hold stops
    // input there.
    if (!watched->isWindowType()) return false;
    const auto* window = static_cast<const QWindow*>(watched);
    return std::any_of(m_held.begin(), m_held.end(), [window](const QPointer<QWidget>& w) {
        return w && w->windowHandle() == window;
    });
}

bool CTransferHold::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type()) || !IsHolding() || !IsHeld(watched))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken as overridden: no shortcut of a held window fires either.
        event->accept();
    } else if (event->type() == QEvent::MouseButtonPress && m_exempt && m_exempt->isVisible()) {
        // The window that says why brings itself forward.
        m_exempt->raise();
        m_exempt->activateWindow();
    }
    return true;
}
