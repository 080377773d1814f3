/*
 * Catches the paste shortcut, the middle button's release and text drops on one line edit and
 * hands the text to the callback instead of letting the edit insert it. The constructor registers
 * the filter, so from then on the edit's events pass through eventFilter first. Returning true
 * ends an event there, while anything not handled goes on to the edit as usual.
 */
#include "controls/value/EditPasteFilter.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

CEditPasteFilter::CEditPasteFilter(QLineEdit* edit, TypeText typeText)
    : QObject(edit), m_edit(edit), m_typeText(std::move(typeText)) {
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->installEventFilter(this);
}

bool CEditPasteFilter::eventFilter(QObject* watched, QEvent* event) {
    // A read-only edit keeps its own handling, so the callback never runs for it.
    if (watched != m_edit || m_edit->isReadOnly()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste)) break;
            m_typeText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
            key->accept();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // On platforms without a mouse selection the release goes through to the edit
            // untouched.
            if (mouse->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection())
                break;
            m_edit->setCursorPosition(m_edit->cursorPositionAt(mouse->position().toPoint()));
            m_typeText(QGuiApplication::clipboard()->text(QClipboard::Selection));
            mouse->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasText()) break;
            m_edit->setFocus(Qt::OtherFocusReason);
            m_edit->deselect();
            m_edit->setCursorPosition(m_edit->cursorPositionAt(drop->position().toPoint()));
            m_typeText(drop->mimeData()->text());
            // Reporting a copy keeps a drag source that offered a move from deleting its own text.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
