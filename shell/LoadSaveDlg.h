#pragma once
// The memory dialog of the main view (template 1221): six buttons for the processor's memories
// 1-6 in two rows of three, captioned with the memories' names, over a background that names
// the mode. In recall mode a button recalls its memory; in store mode it asks for a name and
// stores the current settings under it (the caption follows the new name). A right click on a
// memory button offers to delete that memory in either mode. The close button at the top right
// ends the dialog; Enter and Escape do not.
//
// The dialog waits in a modal loop of its own, and the windows open behind it take no input while
// it runs, as under any modal dialog, except the widgets let through (the view's Recall and Store
// buttons): pressed while it is open, they turn it to their own mode, face, title and all, so that
// a click on a memory always does what the last pressed button says.
//
// While a transfer of the main window's holds the windows, the progress window disables the
// dialog beside the main window: the buttons show their faces and names dimmed. Free again, the
// captions show what the processor holds then (a way back reads the memories' names again).
//
// MemoryDialogOpen is 1 from construction until the dialog closes: only then do the memory
// buttons report right clicks.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

class CBitButton;
class CLTM372View;

class CLoadSaveDlg;
// The open memory dialog, or null: the progress window disables it while a transfer started from
// it runs.
extern CLoadSaveDlg* OpenMemoryDialog;

class CLoadSaveDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1221;
    // Control 2818 + m is memory m's button.
    static constexpr int MemoryButtonBase = 2818;
    static constexpr int MemoryCount = 6;
    enum Mode { ModeStore = 0, ModeRecall = 1 };

    explicit CLoadSaveDlg(QWidget* parent = nullptr);
    ~CLoadSaveDlg() override;

    // On an open dialog, the face and the title follow the mode at once and the dialog comes to
    // the front: the next memory click stores or recalls as the mode now says.
    void SetMode(int mode);
    // Widgets of other windows that keep their input while the dialog runs (set before the run).
    void LetThrough(std::initializer_list<QWidget*> widgets);
    // "保存场景" / "Store Memory", "调用场景" / "Recall Memory": the window title of the mode.
    static QString ModeTitle(int mode);
    // Where the dialog's top-left corner goes when it shows (screen pixels); unset, it is centred
    // over its owner. A place that is not wholly on the screen gives way to the place on it that
    // covers least of keepClear (screen pixels: what the user is to keep in sight).
    void SetPlace(QPoint topLeft, const QRect& keepClear = QRect()) {
        m_place = topLeft;
        m_keepClear = keepClear;
    }
    // That choice: `wanted` when a window of `size` there lies wholly in `area`; otherwise, of
    // the places that keep it in `area`, one that covers least of keepClear, the nearest to
    // `wanted` of those.
    static QPoint PlaceOnScreen(QPoint wanted, QSize size, const QRect& area,
                                const QRect& keepClear);
    int GetMode() const { return m_nMode; }
    // The text the last memory operation returned (empty: nothing stored).
    const QString& LastName() const { return m_strLastName; }

    // The text cut into lines of `width` bytes (GB2312 bytes): the text as it is when it fits
    // one line. A double-byte character is never split: its line ends one byte early.
    static QString WrapName(const QString& text, int width);
    // "场景m" / "Memorym".
    static QString DefaultCaption(int memory);

    CBitButton* MemoryButton(int memory) const;
    CBitButton* CloseButton() const { return m_btnClose; }
    // Memory 1-6's caption as the dialog opens with it: its name while linked (else the default
    // caption), with the view's mark below when the memory's store was cut part way.
    void ShowMemoryCaption(int memory);

    // Set by the opener before the modal run.
    CLTM372View* m_pView = nullptr;

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void setVisible(bool visible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMode();
    // Whether the event is input to a window the dialog holds back (not one let through): at a
    // widget, or at a held window for the inputs that would move the focus.
    bool IsHeldInput(QObject* watched, const QEvent* event) const;
    bool IsHeldWidget(const QWidget* widget) const;
    void OnMemoryButton(int memory);
    void OnMemoryRightClick(int controlId);
    void SetCaption(int memory, const QString& text);

    CBitButton* m_btnClose = nullptr;
    std::array<CBitButton*, MemoryCount> m_btnMemory{};
    int m_nMode = ModeRecall;
    int m_nLineWidth = 13;
    QString m_strLastName;
    QPixmap m_bmpBackground;
    std::optional<QPoint> m_place;
    QRect m_keepClear;
    std::vector<QPointer<QWidget>> m_letThrough;
    bool m_holding = false;
};
