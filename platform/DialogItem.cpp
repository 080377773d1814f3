/*
 * Builds the standard Qt widget for one template control, keeps it in step with the control's
 * style and text, and reports user actions to the parent as notification codes. The constructor
 * creates the widget first, then applies style and text, and connects signals last. style_ and
 * text_ are the stored state: applyStyle and showText push them into the widget, while the edit
 * connections copy typed text back into text_. Spin and custom controls leave widget_ null, and
 * the later steps then do nothing.
 */
#include "platform/DialogItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>

namespace platform {

namespace {

constexpr std::uint32_t SBS_VERT = 0x1;

// The type is one number inside the mask, not a set of flags, so it is compared whole; types other
// than centre and right align left.
Qt::Alignment staticAlignment(std::uint32_t style) {
    switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            return Qt::AlignHCenter | Qt::AlignTop;
        case SS_RIGHT:
            return Qt::AlignRight | Qt::AlignTop;
        default:
            return Qt::AlignLeft | Qt::AlignTop;
    }
}

// Here the bits are separate flags, tested in turn: centre wins when both are set, and neither
// means left.
Qt::Alignment editAlignment(std::uint32_t style) {
    if (style & ES_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & ES_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Reads left to right, taking '&' in pairs: "A&&B &C" becomes "A&B C". A lone '&' at the end has
// no partner and is dropped.
QString staticDisplayText(const QString& text, std::uint32_t style) {
    if (style & SS_NOPREFIX) return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                // Steps over the second '&' of the pair, which would otherwise count as a marker
                // or start a new pair: "&&&x" gives "&x".
                ++i;
            }
            continue;  // a mnemonic marker
        }
        shown += text[i];
    }
    return shown;
}

DialogItem::DialogItem(const DialogControl& control, Language lang, QWidget* parent)
    : Window(parent), kind_(control.kind()), style_(control.style), text_(control.text.get(lang)) {
    setCtrlId(control.id);
    makeWidget(control);
    applyStyle();
    showText();
    if (widget_) {
        // Focus given to the item goes on to the inner widget, which handles the keys.
        setFocusProxy(widget_);
        widget_->setGeometry(rect());
    }

    // Connected last, so that setting up the widget reports nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        connect(button, &QAbstractButton::clicked, this, [this] { notifyParent(BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        // text_ is stored before the parent is told, so a handler that calls text() already reads
        // the new value.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) {
            text_ = t;
            notifyParent(EN_CHANGE);
        });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget_)) {
        // This signal carries no text, so the whole content is read back.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            text_ = memo->toPlainText();
            notifyParent(EN_CHANGE);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
        // activated comes from a choice by the user, so selecting an entry from code sends no
        // CBN_SELCHANGE.
        connect(combo, &QComboBox::activated, this, [this] { notifyParent(CBN_SELCHANGE); });
    } else if (auto* list = qobject_cast<QListWidget*>(widget_)) {
        // LBS_NOTIFY is read once, here; changing the bit later with modifyStyle neither adds nor
        // removes the connection.
        if (style_ & LBS_NOTIFY) {
            connect(list, &QListWidget::currentRowChanged, this,
                    [this] { notifyParent(LBN_SELCHANGE); });
        }
    }
}

// Each widget is created as a child of this item, so Qt destroys it together with the item.
void DialogItem::makeWidget(const DialogControl& control) {
    switch (kind_) {
        case ControlKind::PushButton:
        case ControlKind::OwnerDrawButton: {
            auto* b = new QPushButton(this);
            // Enter is routed by the dialog's own default-button rule, so Qt's auto-default is
            // turned off.
            b->setAutoDefault(false);
            widget_ = b;
            break;
        }
        case ControlKind::CheckBox:
            widget_ = new QCheckBox(this);
            break;
        case ControlKind::RadioButton: {
            auto* r = new QRadioButton(this);
            r->setAutoExclusive(false);  // groups are the owner's business (WS_GROUP)
            widget_ = r;
            break;
        }
        case ControlKind::GroupBox:
            widget_ = new QGroupBox(this);
            break;
        case ControlKind::Static: {
            auto* l = new QLabel(this);
            // Without this QLabel guesses the format, and a text that looks like HTML would be
            // shown as markup.
            l->setTextFormat(Qt::PlainText);
            widget_ = l;
            break;
        }
        case ControlKind::Edit:
            if (control.style & ES_MULTILINE) {
                auto* m = new QPlainTextEdit(this);
                m->setReadOnly(control.style & ES_READONLY);
                widget_ = m;
            } else {
                auto* e = new QLineEdit(this);
                e->setReadOnly(control.style & ES_READONLY);
                if (control.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
                widget_ = e;
            }
            break;
        case ControlKind::ComboBox: {
            auto* c = new QComboBox(this);
            // The low two bits hold one number: simple is 1, drop-down 2, drop-down list 3.
            // Testing them as flags would make the list kind editable too.
            c->setEditable((control.style & 0x3) == CBS_DROPDOWN ||
                           (control.style & 0x3) == CBS_SIMPLE);
            widget_ = c;
            break;
        }
        case ControlKind::ListBox:
            widget_ = new QListWidget(this);
            break;
        case ControlKind::ScrollBar:
            widget_ =
                new QScrollBar(control.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, this);
            break;
        case ControlKind::Tab:
            widget_ = new QTabBar(this);
            break;
        case ControlKind::Progress: {
            auto* p = new QProgressBar(this);
            // QProgressBar would otherwise draw a percentage, which the system's control does not
            // show.
            p->setTextVisible(false);
            p->setOrientation(control.style & PBS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
            widget_ = p;
            break;
        }
        case ControlKind::Slider:
            widget_ = new QSlider(control.style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, this);
            break;
        case ControlKind::ListView: {
            auto* v = new QTreeWidget(this);
            // Drops the expander column, so that the top-level rows read as a flat list.
            v->setRootIsDecorated(false);
            widget_ = v;
            break;
        }
        case ControlKind::Spin:
        case ControlKind::Custom:
            break;  // a panel binds its own control here
    }

    // Labels, group boxes and progress bars get NoFocus below; an item without a widget has no
    // policy set here at all.
    const bool takesFocus = kind_ != ControlKind::Static && kind_ != ControlKind::GroupBox &&
                            kind_ != ControlKind::Progress && widget_ != nullptr;
    if (takesFocus) {
        // A control without WS_TABSTOP is passed over by Tab but takes the focus when clicked.
        const Qt::FocusPolicy policy = control.tabStop() ? Qt::StrongFocus : Qt::ClickFocus;
        widget_->setFocusPolicy(policy);
        setFocusPolicy(policy);
    } else if (widget_) {
        widget_->setFocusPolicy(Qt::NoFocus);
    }
}

// Works from style_ alone, so it can run again after every style change. Only labels and
// single-line edits react; for other kinds the bits are merely stored.
void DialogItem::applyStyle() {
    if (auto* label = qobject_cast<QLabel*>(widget_)) {
        label->setAlignment(staticAlignment(style_));
        const std::uint32_t type = style_ & SS_TYPEMASK;
        // The text statics wrap their lines; the simple and no-wrap kinds do not.
        label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        edit->setAlignment(editAlignment(style_));
    }
}

// Removal comes first, so a bit named in both arguments ends up set. To change a static's type,
// remove SS_TYPEMASK as well: adding 2 to a type of 1 without removal gives 3, another type. The
// text is shown again because SS_NOPREFIX changes what a label displays.
void DialogItem::modifyStyle(std::uint32_t remove, std::uint32_t add) {
    style_ = (style_ & ~remove) | add;
    applyStyle();
    showText();
}

// On an edit a different text also fires textChanged, so the parent receives EN_CHANGE for changes
// made by code as well.
void DialogItem::setText(const QString& text) {
    text_ = text;
    showText();
}

void DialogItem::showText() {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        // '&' marks the mnemonic on a button, as on the system's buttons.
        button->setText(text_);
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
        label->setText(staticDisplayText(text_, style_));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
        group->setTitle(text_);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        // Setting an equal text would still clear the selection and undo history and move the
        // cursor. The test matters when code stores back what the user has just typed.
        if (edit->text() != text_) edit->setText(text_);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget_)) {
        // setPlainText resets the undo history and cursor even for an equal text, hence the same
        // test.
        if (memo->toPlainText() != text_) memo->setPlainText(text_);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
        // A combo that is not editable shows its selected entry, so there the text is only kept in
        // text_.
        if (combo->isEditable()) combo->setEditText(text_);
    }
}

// isEnabled is also false when a parent window is disabled. The notification is not sent here: the
// widget's clicked signal, connected in the constructor, sends it.
void DialogItem::click() {
    auto* button = qobject_cast<QAbstractButton*>(widget_);
    if (!button || !isEnabled()) return;
    button->click();
}

void DialogItem::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    // No layout manages the inner widget, so it must be resized by hand to keep filling the item.
    if (widget_) widget_->setGeometry(rect());
}

}  // namespace platform
