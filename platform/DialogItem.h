#pragma once
// A plain control of a dialog template: a child Window with the template's control id around the
// standard Qt widget of its class (a push button, check box, radio button, group box, label, line
// or text edit, combo box, list box, scroll bar, tab bar, progress bar, slider or list view; an
// up-down or custom control has no widget until a panel binds its own class). It reports to its
// parent Window as a standard control does, by WM_COMMAND with its id and a notification code.
#include "platform/Resources.h"
#include "platform/Window.h"

#include <cstdint>

namespace platform {

// Notification codes: the high word of a WM_COMMAND wParam.
constexpr unsigned BN_CLICKED = 0;
constexpr unsigned CBN_SELCHANGE = 1;
constexpr unsigned LBN_SELCHANGE = 1;
constexpr unsigned EN_CHANGE = 0x300;

class DialogItem : public Window {
    Q_OBJECT

public:
    DialogItem(const DialogControl& control, Language lang, QWidget* parent);

    ControlKind kind() const { return kind_; }
    bool isPushButton() const {
        return kind_ == ControlKind::PushButton || kind_ == ControlKind::OwnerDrawButton;
    }
    std::uint32_t style() const { return style_; }
    // ModifyStyle: removes the bits, then adds the others; a label or edit takes the new alignment
    // and prefix rule at once.
    void modifyStyle(std::uint32_t remove, std::uint32_t add);

    // The Qt widget inside, or null for an up-down or custom control.
    QWidget* widget() const { return widget_; }
    template <class W>
    W* widgetAs() const {
        return qobject_cast<W*>(widget_);
    }

    // The window text, as set. A label without SS_NOPREFIX shows it the way the system's statics
    // do: "&&" as one '&', a single '&' (a mnemonic marker) not at all.
    QString text() const { return text_; }
    void setText(const QString& text);

    // A click on a button as the user makes it: nothing unless the button is enabled; then the
    // widget's own click handling runs and BN_CLICKED goes to the parent.
    void click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeWidget(const DialogControl& control);
    void applyStyle();
    void showText();

    ControlKind kind_;
    std::uint32_t style_;
    QString text_;
    QWidget* widget_ = nullptr;
};

// The text a static control shows for a window text: without SS_NOPREFIX "&&" becomes '&' and a
// single '&' is dropped.
QString staticDisplayText(const QString& text, std::uint32_t style);

}  // namespace platform
