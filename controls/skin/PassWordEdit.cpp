#include "controls/skin/PassWordEdit.h"

#include "controls/value/EditPasteFilter.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

CPassWordEdit::CPassWordEdit(QWidget* parent) : Window(parent), m_edit(new QLineEdit(this)) {
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->installEventFilter(this);
    // Pasted and dropped text keeps only what could have been typed.
    new CEditPasteFilter(m_edit, [this](const QString& text) {
        const QString typed = Accepted(text);
        if (!typed.isEmpty()) m_edit->insert(typed);
    });
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
}

CPassWordEdit::~CPassWordEdit() = default;

QString CPassWordEdit::GetWindowText() const {
    return m_edit->text();
}

void CPassWordEdit::SetWindowText(const QString& text) {
    m_edit->setText(text);
}

void CPassWordEdit::SetLimitText(int chars) {
    m_edit->setMaxLength(chars > 0 ? chars : 32767);
}

bool CPassWordEdit::IsAccepted(QChar ch) {
    const char16_t c = ch.unicode();
    return c == 8 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QString CPassWordEdit::Accepted(const QString& text) {
    QString kept;
    for (const QChar ch : text)
        if (IsAccepted(ch) && ch.unicode() != 8) kept += ch;
    return kept;
}

bool CPassWordEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::InputMethod) {
        // Text an input method commits is filtered as typed text is; the composition itself is
        // left to the edit, so that it ends as the input method meant.
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString commit = im->commitString();
        const QString kept = Accepted(commit);
        if (kept != commit) {
            QInputMethodEvent filtered(im->preeditString(), im->attributes());
            filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
            QCoreApplication::sendEvent(m_edit, &filtered);
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type a character are filtered; editing and navigation keys are not. Enter
        // and Tab type nothing into the edit and go on to the dialog.
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typing) {
            for (const QChar ch : text)
                if (!IsAccepted(ch)) return true;
        }
    }
    return Window::eventFilter(watched, event);
}

void CPassWordEdit::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    m_edit->setGeometry(rect());
}

void CPassWordEdit::focusInEvent(QFocusEvent* event) {
    Window::focusInEvent(event);
    m_edit->setFocus(event->reason());
}
