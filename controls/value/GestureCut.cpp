/*
 * Spreads a custom cut event through a window and lets each control recognise the events that end
 * its gesture. Cuts sets the flag that KeyActs reads, so both must be called on the same object.
 */
#include "controls/value/GestureCut.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

QEvent::Type CGestureCut::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CGestureCut::CutWindow(QWidget* window) {
    if (window == nullptr) return;
    QEvent cut(EventType());
    QCoreApplication::sendEvent(window, &cut);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QEvent each(EventType());
        QCoreApplication::sendEvent(w, &each);
    }
}

bool CGestureCut::Cuts(const QWidget* w, const QEvent* e) {
    bool cut = false;
    switch (e->type()) {
        // This event also comes when the widget is enabled again, which cuts nothing.
        case QEvent::EnabledChange:
            cut = !w->isEnabled();
            break;
        case QEvent::Hide:
        case QEvent::WindowBlocked:
            cut = true;
            break;
        default:
            cut = e->type() == EventType();
            break;
    }
    if (cut) m_keyStopped = true;
    return cut;
}

bool CGestureCut::KeyActs(const QKeyEvent* e) {
    // Only a fresh press lifts the stop; repeats of a key held across a cut stay refused.
    if (!e->isAutoRepeat()) m_keyStopped = false;
    return !m_keyStopped;
}

bool CGestureCut::ButtonGone(const QMouseEvent* e) {
    return !(e->buttons() & Qt::LeftButton);
}
