#pragma once
// The program's own message box: every message, question and warning of the program (and of the
// lower layers, through platform::AfxMessageBox) is shown by CMessageBox on dialog template 115,
// with button texts in the interface language, a caption chosen by a code and an optional
// self-closing timer. Its text can be selected with the mouse and copied (the copy keys once
// clicked); it shows no text cursor and takes no typing.
//
// Enter answers with the focused button, the first unless the type carries MB_DEFBUTTON2: then the
// second (No, Cancel) has the focus and is the default, and Enter, Escape and the close box all
// give its answer.
//
// The text keeps a margin of TextMarginDlu at each side. A text that does not fit the template's
// label within it widens the box up to the width of its longest line (at most 5/8 of the screen),
// then grows it downwards; the buttons keep their places relative to the box's centre and bottom.
//
// Codes: 0 (and any value not listed) keep the caption given; 2000 and 2001 give "提示"/"Prompting"
// and "警告"/"Warning" by ChineseUi; -2 "提示", -3 "Prompting", -4 "警告", -5 "Warning" whatever
// the language. Every non-zero code also closes the box after that many milliseconds, read as an
// unsigned number (so the negative codes, which read as more than the longest timer, wait for the
// user). The period runs on the scaled clock: under a clock scale of 0.01 a 2000 ms box closes
// after 20 ms.
//
// Threads: a box asked for from another thread (the firmware update's poll thread, for one) is
// shown on the user-interface thread: the caller is blocked in a platform sendMessage to a hidden
// host window of the user-interface thread until the user has answered, and gets the result.
// The user-interface thread services such a send from its event loop, or from
// platform::waitServicingSends while it waits for a worker. InitMessageBox creates that host.
//
// A CMessageBox itself is a window of the user-interface thread: build one directly only there.
//
// A box that the program ends on its way out (platform::ModalLoops::endAll), or that is asked for
// while it leaves, returns IDCANCEL whatever its buttons: for a YES/NO question, no answer at all.
//
// Tests: a scripted answer (platform::ScriptedAnswers::KindMessageBox, an int result) is taken
// by CMessageBox::DoModal before anything would show, and becomes the result.
#include "platform/AfxMessageBox.h"
#include "platform/Dialog.h"

#include <QRect>
#include <QString>

class CMessageBox : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 115;
    static constexpr int TextControlId = 1001;
    static constexpr unsigned CloseTimerId = 300;
    // The text's margin at the box's left and right edges, in dialog units.
    static constexpr int TextMarginDlu = 7;

    // A box over template 115 without a parent.
    CMessageBox(const QString& text, unsigned type, const QString& caption, int code);
    // The second way: a box whose text, type and code SetParams gives, with WindowTitle as caption.
    explicit CMessageBox(QWidget* parent);
    void SetParams(const QString& text, unsigned type, const QString& ignored, int code);

    // Shows the box modally (or takes a scripted answer) and returns the result, which stays
    // readable through GetResult.
    int DoModal();
    int GetResult() const { return m_nResult; }

    // The timer period of a code on the current clock scale, in real milliseconds.
    static unsigned ClosePeriodMs(int code);

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    void onTimer(unsigned id) override;

private:
    bool HasIconBits() const { return (m_nType & platform::MB_ICONMASK) != 0; }
    unsigned ButtonType() const { return m_nType & platform::MB_TYPEMASK; }
    void SetResult(int result);
    void SetCancelResult();
    void CentreButton(platform::DialogItem* button);
    // Sizes the box to its text: margins on both sides, wider for a line that would wrap out of
    // the label's height, taller for what still does not fit.
    void FitText();
    void Finish(int endCode);

    platform::DialogItem* m_btnCancel = nullptr;  // control 2
    platform::DialogItem* m_btnOK = nullptr;      // control 1
    platform::DialogItem* m_stcText = nullptr;    // control 1001
    QRect m_rcDialog;                             // used while centring a button
    QRect m_rcButton;
    QString m_strText;
    unsigned m_nType = 0;
    int m_nCode = 0;
    QString m_strCaption;
    int m_nResult = 0;
    bool m_bResultSet = false;
};

// The application's message-box entry (the framework's DoMessageBox): a CMessageBox with the
// application title as caption; returns its result. Any thread.
int DoMessageBox(const QString& text, unsigned type, int code);

// The one way the program shows a message. The owner, caption and reserved arguments are not used:
// the caption is the application title unless the code chooses another.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption = QString(),
                   unsigned type = platform::MB_OK, int reserved = 0, int code = 0);

// The code of a box captioned "提示"/"Prompting" in the interface language that waits for the user.
int PromptingCode();

// At start, on the user-interface thread: creates the host that shows boxes asked for by other
// threads, makes DoMessageBox the handler of platform::AfxMessageBox and ShowMessageBox the
// reporter of the model's text fields. ReleaseMessageBox undoes it before the application object
// goes away.
void InitMessageBox();
void ReleaseMessageBox();
