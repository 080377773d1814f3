/*
 * Wraps a QLineEdit and feeds what the user enters through TypeChar one character at a time. Keys
 * and input-method commits are caught in eventFilter, and pasted text comes from CEditPasteFilter.
 * TypeChar pads or refuses double-byte characters as they arrive; when the focus leaves,
 * PadForEvenPositions goes over the whole line again. SetWindowText bypasses these rules until
 * that moment.
 */
#include "controls/skin/ChEnEdit.h"

#include "controls/value/EditPasteFilter.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

CChEnEdit::CChEnEdit(QWidget* parent) : Window(parent), m_edit(new QLineEdit(this)) {
    m_edit->installEventFilter(this);
    new CEditPasteFilter(m_edit, [this](const QString& text) {
        for (const QChar ch : text) TypeChar(ch);
    });
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
}

CChEnEdit::~CChEnEdit() {
    // The inner edit must not report its focus loss into a half-destroyed window.
    m_edit->removeEventFilter(this);
}

QString CChEnEdit::GetWindowText() const {
    return m_edit->text();
}

void CChEnEdit::SetWindowText(const QString& text) {
    m_edit->setText(text);
}

void CChEnEdit::SetLimitText(int chars) {
    // The limit counts QString's UTF-16 units, not code-page bytes. Zero or less gives 32767, the
    // line edit's usual maximum.
    m_edit->setMaxLength(chars > 0 ? chars : 32767);
}

bool CChEnEdit::IsDoubleByte(QChar ch) {
    return ch.unicode() > 0x7F;
}

int CChEnEdit::ByteLength(const QString& text) {
    int bytes = 0;
    for (const QChar ch : text) bytes += IsDoubleByte(ch) ? 2 : 1;
    return bytes;
}

QString CChEnEdit::PadForEvenPositions(const QString& text) {
    QString out;
    int singles = 0;
    for (const QChar ch : text) {
        if (IsDoubleByte(ch)) {
            // Only single-byte characters can change the parity, so counting them is enough.
            // "a中b国" becomes "a 中b 国": each space completes a pair, after which the count restarts
            // at zero and the double-byte characters start at bytes 2 and 6.
            if (singles % 2 == 1) {
                out += QLatin1Char(' ');
                singles = 0;
            }
        } else {
            ++singles;
        }
        out += ch;
    }
    return out;
}

void CChEnEdit::TypeChar(QChar ch) {
    if (ch.unicode() < 0x20) return;  // line breaks and controls of pasted text type nothing
    if (IsDoubleByte(ch)) {
        if (!m_bDbcsGuard) return;
        // The whole line decides, wherever the caret is.
        if (ByteLength(m_edit->text()) % 2 == 1) m_edit->insert(QStringLiteral(" "));
    }
    m_edit->insert(QString(ch));
}

bool CChEnEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (typing) {
                for (const QChar ch : text) TypeChar(ch);
                // The event is consumed because TypeChar has already inserted the text; passing it
                // on would enter it twice.
                return true;
            }
        } else if (event->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(event);
            if (!im->commitString().isEmpty()) {
                // Text from an input method is typed through the filter like keys.
                for (const QChar ch : im->commitString()) TypeChar(ch);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_bDbcsGuard) {
            // Typing in the middle of the line can shift later characters to odd positions, which
            // this pass from the left finds. The event itself still goes on to the edit.
            const QString padded = PadForEvenPositions(m_edit->text());
            m_edit->setText(padded);
        }
    }
    return Window::eventFilter(watched, event);
}

void CChEnEdit::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    m_edit->setGeometry(rect());
}

void CChEnEdit::focusInEvent(QFocusEvent* event) {
    Window::focusInEvent(event);
    m_edit->setFocus(event->reason());
}
