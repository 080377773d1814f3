#pragma once
// A window built from a dialog template of the resources: the template's controls become child
// windows with their control ids, placed by converting dialog units to pixels with the base units
// of the template's font, as the system's dialog manager does. Modal (doModal / endDialog) and
// modeless (create / show), and a child form (a template with WS_CHILD) inside another window.
//
// Every control of the template first becomes a plain DialogItem (a push button, a label, an
// edit...). A panel that wants its own control class for an id binds it: bind<T>(id) replaces the
// plain item by a T placed at the control's rectangle, with the id, visibility, enabled state and
// tab position of the template; the template text is the new control's window text
// (QWidget::windowTitle, which a child widget does not otherwise show).
//
// Buttons with the ids IDOK and IDCANCEL end the dialog through onOK and onCancel, as do Enter and
// Escape and the close box; override them (or onCommand) to do more. Enter clicks the push button
// that has the focus, else the one whose style is BS_DEFPUSHBUTTON (the template's, or the one a
// dialog gave that style since), else IDOK.
#include "platform/DialogItem.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <type_traits>

class QEventLoop;

namespace platform {

// Dialog results and the ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class Dialog : public Window {
    Q_OBJECT

public:
    // A dialog over template templateId of the resources. The parent is the owner of a pop-up
    // (the box is centred over it) or the host of a child form. Texts are taken in lang.
    explicit Dialog(int templateId, QWidget* parent = nullptr, Language lang = Language::English,
                    const Resources& res = Resources::global());
    // A dialog over a template given as a value.
    explicit Dialog(DialogTemplate dialogTemplate, QWidget* parent = nullptr,
                    Language lang = Language::English);
    ~Dialog() override;

    // Builds the controls and runs onInitDialog, once; false when the template is invalid (the
    // dialog then has no controls). The modeless way: create(), then show().
    bool create();
    bool isCreated() const { return created_; }

    // Creates the dialog when needed, shows it application-modal and runs a local event loop until
    // endDialog. Returns the code given to endDialog, or -1 when the template is invalid. When
    // onInitDialog already ended the dialog, returns at once without showing it. The loop is one
    // of platform::ModalLoops: while they are refused, returns their code at once, showing
    // nothing.
    int doModal();
    // Ends the modal loop with the code (a modeless dialog is hidden). Safe to call more than once:
    // the first code counts.
    void endDialog(int code);
    bool isEnded() const { return ended_; }
    int endCode() const { return endCode_; }

    Language language() const { return lang_; }
    const DialogTemplate& dialogTemplate() const { return template_; }

    // The base units of the template's font (cx: average character width, cy: text height), and
    // conversions of its dialog units to pixels.
    QSize baseUnits() const { return baseUnits_; }
    // x, y, cx and cy each converted, as the dialog manager places a control.
    QRect dluToPixels(const QRect& xywh) const { return dluToPixels(xywh, baseUnits_); }
    // Win32 MapDialogRect: the four edges converted.
    CRect mapDialogRect(const CRect& rect) const { return mapDialogRect(rect, baseUnits_); }

    static QRect dluToPixels(const QRect& xywh, QSize base);
    static CRect mapDialogRect(const CRect& rect, QSize base);
    // The dialog base units of a font as the dialog manager computes them on a 96-dpi screen: the
    // font's em is the point size at 96 dpi; cx = (width of "A".."Z""a".."z" / 26 + 1) / 2, cy =
    // the font's text height. See Dialog.cpp for how the height is measured.
    static QSize baseUnits(const QString& face, int pointSize);
    // The font of the template, as its controls draw with it.
    static QFont templateFont(const QString& face, int pointSize);

    // The plain item of a control id, or null (unknown id, or replaced by bind).
    DialogItem* item(int id) const;
    // The template entry of a control id, or null.
    const DialogControl* controlTemplate(int id) const { return template_.control(id); }
    // The pixel rectangle of a template control within the dialog; empty for an unknown id.
    QRect controlRect(int id) const;

    // Text of a plain item (SetDlgItemText / GetDlgItemText); nothing for other windows.
    void setItemText(int id, const QString& text);
    QString itemText(int id) const;

    // Replaces the control of the id by a new T(this) (T derives from Window), placed and set up as
    // the template says. Null (and a warning) when the template has no such id. Call after
    // create(), typically from onInitDialog.
    template <class T>
    T* bind(int id) {
        static_assert(std::is_base_of_v<Window, T>, "a bound control is a Window");
        if (!controlTemplate(id)) {
            warnUnknownControl(id);
            return nullptr;
        }
        T* control = new T(this);
        adopt(id, control);
        return control;
    }
    // The same for a control made by the caller: it becomes this dialog's child and takes the
    // template's place, id, text and states. Returns false (the control untouched) for an unknown
    // id or a null control.
    bool adopt(int id, Window* control);

protected:
    // After the controls are built. Return true to give the focus to the first tab stop.
    virtual bool onInitDialog();
    virtual void onOK();
    virtual void onCancel();
    // For a dialog that only its own buttons end: Enter, Return and Escape take the focus to the
    // dialog (an edit that had it commits its text) and go no further. Returns whether the key
    // was one of them, as preTranslateKey does.
    bool holdDialogKeys(QKeyEvent* event);
    // WM_COMMAND from a control: id and notification code. The default sends IDOK and IDCANCEL
    // clicks to onOK and onCancel. Returns whether the command was handled.
    virtual bool onCommand(unsigned id, unsigned code, LPARAM lParam);

    // For a template drawn over a picture of a fixed size: the base units become the largest whole
    // units at which the template's area fits `area`, and the dialog takes that size. Call before
    // create(), so that the controls are placed with them.
    void fitUnitsTo(QSize area);

    LRESULT onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void applyWindowStyle();
    void applyClientSize();
    int defaultButtonId() const;
    void focusFirstTabStop();
    void centreOverOwner();
    void warnUnknownControl(int id) const;

    DialogTemplate template_;
    Language lang_;
    QSize baseUnits_;
    bool created_ = false;
    bool ended_ = false;
    int endCode_ = 0;
    QPointer<QEventLoop> loop_;
};

}  // namespace platform
