#pragma once
// The mode selection panel (template 874): a small stand-alone window for everyday use of the
// processor. Its cover view shows a logo with the Advanced, Mode selection and language buttons;
// its mode view shows six mode buttons, each recalling one processor memory, and a return button.
// The connection button connects or disconnects, the lit mode button follows the memory last
// read. Advanced asks for the access code (CAdd_PW_Dlg) and, when it is right, ends the panel with
// IDOK and the login flag set; the close button ends it with IDCANCEL unless a transfer is showing
// its progress. Enter and Escape never close it.
//
// No command of the program opens the panel; its opener gives it the main view (m_pView).
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>

#include <array>

class CBitButton;
class CSettingsDialogView;

class CAddSet_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 874;
    static constexpr int IdConnect = 2819;
    static constexpr int IdMinimize = 2820;
    static constexpr int IdClose = 2821;
    static constexpr int IdFirstMode = 2822;  // mode button n: 2821 + n
    static constexpr int kModeCount = 10;
    static constexpr int kShownModes = 6;
    static constexpr int IdAdvanced = 2832;
    static constexpr int IdModeSelection = 2833;
    static constexpr int IdReturn = 2834;
    static constexpr int IdLanguage = 2835;
    static constexpr int kModeViewCn = 875;
    static constexpr int kModeViewEn = 876;
    static constexpr int kCover = 877;

    explicit CAddSet_Dlg(QWidget* parent = nullptr);
    ~CAddSet_Dlg() override;

    CSettingsDialogView* m_pView = nullptr;

    int GetLoginFlag() const { return m_nLogin; }
    // Index 0-9 of the lit mode button.
    int GetSelectedMode() const { return m_nSelectedMode; }
    // 1: the mode view, 0: the cover view.
    int GetViewFlag() const { return m_nViewFlag; }
    // Mode button n (1-10), or null.
    CBitButton* ModeButton(int n) const;
    CBitButton* Button(int id) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onCancel() override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetupButtons();
    void SetLanguageFaces();
    void ShowControls();
    void LightMode(int index);

    void OnConnect();
    void OnMinimize();
    void OnClose();
    void OnModeButton(int n);
    void OnAdvanced();
    void OnModeSelection();
    void OnReturn();
    void OnLanguage();
    void OnOutputsRead(int slot);
    void OnLinkFailed();

    // Mode buttons 1-10 in order.
    std::array<CBitButton*, kModeCount> m_btnMode{};
    CBitButton* m_btnModeSelection = nullptr;
    CBitButton* m_btnReturn = nullptr;
    CBitButton* m_btnAdvanced = nullptr;
    CBitButton* m_btnMinimize = nullptr;
    CBitButton* m_btnLanguage = nullptr;
    CBitButton* m_btnConnect = nullptr;
    CBitButton* m_btnClose = nullptr;
    QPixmap m_bmpModeCn;
    QPixmap m_bmpModeEn;
    QPixmap m_bmpCover;
    int m_nLogin = 0;
    int m_nSelectedMode = 0;
    // The cover view comes first.
    int m_nViewFlag = 0;
};
