/*
 * Cuts text entering a line edit so that it stays within a byte count. Key presses and
 * input-method commits arrive through eventFilter, pasted text through the callback given to
 * CEditPasteFilter; all are measured by Room and cut by FittingPart. Input that fits whole is left
 * to the edit's own handling, and only input that must be shortened is replaced here.
 */
#include "controls/skin/ByteLimitFilter.h"

#include "controls/value/EditPasteFilter.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

int Bytes(const QString& text) {
    return static_cast<int>(platform::gbLength(text));
}

}  // namespace

CByteLimitFilter::CByteLimitFilter(QLineEdit* edit, int bytes)
    : QObject(edit), m_edit(edit), m_nBytes(bytes) {
    // Installed before this filter, so this one sees the keys first and leaves Paste to it.
    new CEditPasteFilter(edit, [this](const QString& text) { Insert(text); });
    edit->installEventFilter(this);
}

QString CByteLimitFilter::FittingPart(const QString& text, int room) {
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one character of the field (one byte).
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString ch = text.mid(i, n);
        // The loop's own ++i supplies the last step, so a surrogate pair advances by two in total.
        i += n - 1;
        if (ch.at(0).unicode() < 0x20 || ch.at(0).unicode() == 0x7F) continue;
        const int bytes = Bytes(ch);
        // The first character that is too wide ends the scan, so nothing after it can slip in out
        // of order: with room 2, "a中b" gives "a", although "b" alone would still fit.
        if (bytes > room) break;
        part += ch;
        room -= bytes;
    }
    return part;
}

int CByteLimitFilter::Room() const {
    // With a limit of 10, 8 bytes of text and 2 of them selected, the room is 4. It is negative
    // when the program has set a longer text, and then FittingPart returns nothing.
    return m_nBytes - Bytes(m_edit->text()) + Bytes(m_edit->selectedText());
}

void CByteLimitFilter::Insert(const QString& text) {
    const QString part = FittingPart(text, Room());
    if (!part.isEmpty()) m_edit->insert(part);
}

bool CByteLimitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit || m_edit->isReadOnly()) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typing && FittingPart(text, Room()) != text) {
            Insert(text);
            return true;
        }
    } else if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString commit = im->commitString();
        const QString part = FittingPart(commit, Room());
        if (!commit.isEmpty() && part != commit) {
            // The same event with the part that fits, so that the edit's composition ends as the
            // input method meant.
            QInputMethodEvent cut(im->preeditString(), im->attributes());
            cut.setCommitString(part, im->replacementStart(), im->replacementLength());
            // The shortened event passes through this filter again; its commit string now fits the
            // same room, so it goes on to the edit.
            QCoreApplication::sendEvent(m_edit, &cut);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
