#pragma once
// The login dialog of the mode selection panel (template 938): a plain grey window with a masked
// code edit of six characters and a login button. The dialog ends with IDOK (and m_nResult 1)
// only when the typed code is the fixed access code; a wrong code is refused with "Password
// error!" and the dialog stays open for another try. Its close button cancels; Escape does not.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>

class CBitButton;
class CPassWordEdit;

// The window styles of the mode selection panel and of its login dialog: a window of its own with
// a taskbar button and minimise and maximise boxes, no frame, the model name as its title.
void ApplyStandAloneWindowStyle(QWidget* window);

class CAdd_PW_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 938;
    static constexpr int IdClose = 2819;
    static constexpr int IdMinimize = 2820;
    static constexpr int IdCode = 2818;
    static constexpr int IdLogin = platform::IDOK;
    static constexpr int kBackground = 939;
    static constexpr int kCodeLength = 6;

    explicit CAdd_PW_Dlg(QWidget* parent = nullptr);
    ~CAdd_PW_Dlg() override;

    // 1 when the code matched.
    int m_nResult = 0;

    CPassWordEdit* CodeEdit() const { return m_edCode; }
    CBitButton* LoginButton() const { return m_btnLogin; }
    CBitButton* CloseButton() const { return m_btnClose; }
    CBitButton* MinimizeButton() const { return m_btnMinimize; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnMinimize();
    void OnClose();

    CBitButton* m_btnClose = nullptr;
    CBitButton* m_btnMinimize = nullptr;
    CPassWordEdit* m_edCode = nullptr;
    CBitButton* m_btnLogin = nullptr;
    QPixmap m_bmpBackground;
};
