#pragma once
// The output panel's delay-unit pop-up (template 103): a small child window over a background
// picture with three unit buttons (milliseconds, centimetres, inches) that work as one exclusive
// choice, and three picture buttons without action. A click on a unit button checks it, unchecks
// the others and posts WM_STRIP_SELECT to the parent (wParam the pop-up's id, lParam 1 ms, 2 cm,
// 3 inch); a click on the checked one posts again. Enter and Escape never close it.
//
// The main view creates it as a hidden child of the output panel and hands it to the panel, which
// sets its unit states and, on a language switch, its faces.
//
// User-interface thread only.
#include "panels/OutputDlg.h"
#include "platform/Dialog.h"

#include <QPixmap>

#include <array>

class CBitButton;

class CDelayDlg : public platform::Dialog, public CDelayUnitPopup {
    Q_OBJECT

public:
    static constexpr int IDD = 103;
    static constexpr int IdMilliseconds = 2819;
    static constexpr int IdCentimetres = 2820;
    static constexpr int IdInches = 2821;
    static constexpr int IdPicture = 2851;
    static constexpr int IdMode = 2823;
    static constexpr int IdLink = 2824;
    static constexpr int kBackgroundCn = 873;
    static constexpr int kBackgroundEn = 1005;

    explicit CDelayDlg(QWidget* parent = nullptr);
    ~CDelayDlg() override;

    // CDelayUnitPopup.
    void SetButton1(int check) override;
    void SetButtonStates(int ms, int cm, int inch) override;
    void SetModeButtonCheck(int check) override;
    void SetButton2(int check);
    void SetButton3(int check);

    // The checked state of unit button 0 (ms), 1 (cm) or 2 (inch).
    int UnitState(int unit) const;
    CBitButton* UnitButton(int unit) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    // Never ended by a default or cancel button.
    void onOK() override {}
    void onCancel() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUnit(int unit, int check);
    void OnUnitButton(int unit);
    void SetPictureFaces();

    std::array<CBitButton*, 6> m_buttons{};  // 2851, 2824, 2823, 2819, 2820, 2821
    std::array<int, 3> m_states{};           // ms, cm, inch
    QPixmap m_bmpChinese;
    QPixmap m_bmpEnglish;
};
