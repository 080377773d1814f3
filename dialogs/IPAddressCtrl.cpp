/*
 * Builds a dotted address field from four line edits and paints the dots into the gaps between
 * them. The text is split over the edits when set and joined again when read; the control keeps no
 * copy of its own. Each user edit is reported to the parent window first, and only then may the
 * focus move on. The event filter catches the dot key before an edit sees it.
 */
#include "dialogs/IPAddressCtrl.h"

#include "platform/Theme.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : Window(parent) {
    const platform::Theme& theme = platform::Theme::current();
    for (int i = 0; i < kFields; ++i) {
        auto* field = new QLineEdit(this);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                 .arg(theme.text.name()));
        field->installEventFilter(this);
        // textEdited fires for typing but not for setText, so SetWindowText sends the parent no
        // notification.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        m_fields[static_cast<std::size_t>(i)] = field;
    }
    // Focus given to the control as a whole lands in the first field.
    setFocusProxy(m_fields[0]);
    setFocusPolicy(Qt::StrongFocus);
}

CIPAddressCtrl::~CIPAddressCtrl() = default;

QLineEdit* CIPAddressCtrl::Field(int i) const {
    return i >= 0 && i < kFields ? m_fields[static_cast<std::size_t>(i)] : nullptr;
}

bool CIPAddressCtrl::HasFieldFocus() const {
    for (QLineEdit* f : m_fields)
        if (f->hasFocus()) return true;
    return false;
}

QString CIPAddressCtrl::GetWindowText() const {
    QStringList parts;
    for (QLineEdit* f : m_fields) parts << QString::number(f->text().toInt());
    return parts.join(QLatin1Char('.'));
}

void CIPAddressCtrl::SetWindowText(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < kFields; ++i) {
        bool ok = false;
        const int v = i < parts.size() ? parts.at(i).toInt(&ok) : -1;
        m_fields[static_cast<std::size_t>(i)]->setText(ok && v >= 0 && v <= 255 ? QString::number(v)
                                                                                : QString());
    }
}

void CIPAddressCtrl::OnFieldEdited(int i) {
    QLineEdit* field = m_fields[static_cast<std::size_t>(i)];
    // The record lives on the stack and is passed by address, so the parent has to read it during
    // the call and must not keep the pointer.
    NMIPADDRESS record;
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = static_cast<platform::WPARAM>(ctrlId());
    record.hdr.code = IPN_FIELDCHANGED;
    record.iField = i;
    record.iValue = field->text().toInt();
    if (platform::Window* parent = parentWindow())
        parent->sendMessage(WM_NOTIFY, record.hdr.idFrom,
                            reinterpret_cast<platform::LPARAM>(&record));
    // A full field goes on to the next one.
    if (field->text().size() == 3 && i + 1 < kFields) {
        m_fields[static_cast<std::size_t>(i + 1)]->setFocus(Qt::OtherFocusReason);
        // With the old digits selected, the next digit typed replaces them instead of being added.
        m_fields[static_cast<std::size_t>(i + 1)]->selectAll();
    }
}

bool CIPAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < kFields; ++i) {
            if (watched != m_fields[static_cast<std::size_t>(i)]) continue;
            if (key->text() == QStringLiteral(".") || key->key() == Qt::Key_Period) {
                if (i + 1 < kFields) {
                    m_fields[static_cast<std::size_t>(i + 1)]->setFocus(Qt::OtherFocusReason);
                    m_fields[static_cast<std::size_t>(i + 1)]->selectAll();
                }
                // The dot is swallowed in the last field too, where there is no next field to go
                // to.
                return true;
            }
        }
    }
    return Window::eventFilter(watched, event);
}

// Three gaps of 6 pixels separate four equal fields: a width of 178 gives (178 - 18) / 4 = 40, so
// the fields start at 0, 46, 92 and 138. A remainder of the division stays unused at the right
// edge.
void CIPAddressCtrl::LayoutFields() {
    const int dot = 6;
    const int w = (width() - 3 * dot) / kFields;
    for (int i = 0; i < kFields; ++i)
        m_fields[static_cast<std::size_t>(i)]->setGeometry(i * (w + dot), 0, w, height());
}

void CIPAddressCtrl::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    LayoutFields();
}

void CIPAddressCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const platform::Theme& theme = platform::Theme::current();
    painter.setPen(theme.text);
    // The same gap and field width as in LayoutFields; change both together, or the dots slide
    // under the edits.
    const int dot = 6;
    const int w = (width() - 3 * dot) / kFields;
    for (int i = 1; i < kFields; ++i)
        painter.drawText(QRect(i * (w + dot) - dot, 0, dot, height()), Qt::AlignCenter,
                         QStringLiteral("."));
}
