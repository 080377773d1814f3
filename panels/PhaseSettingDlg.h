#pragma once
// The phase dialog of one output: a modal window (template 1137) with a background picture, the
// output's number and speaker-position name, two horizontal bitmap sliders (phase 20-200 and
// frequency 20-20000 through value mode 34) and a polarity button that shows the output's
// polarity. The output's route panel runs it (OpenPhaseDialog); nothing in the program does.
// Enter and Escape leave it open; it closes from its window frame.
//
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>
#include <QString>

class CBitButton;
class CBitmapSlider;
class CKTV_OutData;
class COutRoute_Dlg;

class CPhaseSettingDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1137;
    static constexpr int IdPhaseSlider = 2850;
    static constexpr int IdFreqSlider = 2854;
    static constexpr int IdPolarity = 2819;
    static constexpr int kBackgroundCn = 1173;
    static constexpr int kBackgroundEn = 1174;
    // Where the channel text is drawn, and its colour (0x00BBGGRR).
    static constexpr int kTextX = 280;
    static constexpr int kTextY = 40;
    static constexpr unsigned kTextColor = 0x292929;

    explicit CPhaseSettingDlg(QWidget* parent = nullptr);
    ~CPhaseSettingDlg() override;

    COutRoute_Dlg* m_pPanel = nullptr;
    int m_nChannel = 0;
    CKTV_OutData* m_pOutData = nullptr;
    QString m_strPosition;

    // Shows the dialog modally; the title and the polarity faces follow the interface language
    // and the output's polarity at each run.
    int RunModal();
    // Polarity faces from the output's polarity; limiter attack on the phase slider and limiter
    // release on the frequency slider.
    void RefreshPhase();
    // "CH<n>  <position>", as painted.
    QString ChannelText() const;

    CBitmapSlider* PhaseSlider() const { return m_sldPhase; }
    CBitmapSlider* FreqSlider() const { return m_sldFreq; }
    CBitButton* PolarityButton() const { return m_btnPolarity; }

protected:
    bool onInitDialog() override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyLanguage();
    void SetPolarityBitmaps();

    CBitmapSlider* m_sldFreq = nullptr;
    CBitmapSlider* m_sldPhase = nullptr;
    CBitButton* m_btnPolarity = nullptr;
    QPixmap m_bmpBackCn;
    QPixmap m_bmpBackEn;
};
