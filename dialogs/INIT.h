#pragma once
// The factory-reset confirmation: a small modal window (template 1276) with a large red warning
// word, one line saying what the operation does, and OK and Cancel (Quit) buttons, in the current
// language. It holds no data and sends nothing; it ends with IDOK when the user confirms and with
// IDCANCEL on Cancel, Escape or the close box.
//
// User-interface thread only.
#include "platform/Dialog.h"

class CSettingsDialogView;

class CINIT : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1276;
    static constexpr int IdExplanation = 2884;
    static constexpr int IdWarning = 2885;
    static constexpr platform::COLORREF kWarningColour = platform::RGB(255, 0, 0);

    explicit CINIT(QWidget* parent = nullptr);
    ~CINIT() override;

protected:
    bool onInitDialog() override;

private:
    // The one control with a colour of its own: the warning line, red on a transparent ground.
    void OnCtlColor();
};

// The view's factory-reset command (32775): the confirmation without a parent; on OK system
// command 96 is queued while a link is open, and without a link the user is told that no
// connection can be opened (a box that closes by itself after 2 s). Anything else does nothing.
// True when the user confirmed.
bool RunFactoryResetCommand(CSettingsDialogView& view);
