#pragma once
// The "Advanced settings" dialog (template 1189): the input noise threshold as a typed value over
// a background picture that carries its label. Every accepted change is stored in system unit 5
// and the change scan is asked to send the unit.
//
// The dialog also carries three hidden value pairs (a level, a dB value and a time, bytes 5 to 7 of
// system unit 2) and a hidden second-source selector (byte 4 of unit 2). Nothing shows them, but
// they are loaded, refreshed and handled like the threshold: a changed value of unit 2 is stored
// and the unit queued. Enter and Escape leave the dialog open; it closes by its close box.
//
// While it is open the main view calls RefreshFromDevice after new data has been loaded.
// User-interface thread only.
#include "platform/Dialog.h"

#include <QPixmap>

class CComBoxBtn;
class CNumEdit;
class CNumSpin;
class CSettingsDialogView;

class CInputNoise : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1189;
    static constexpr int IdDbValueSpin = 2853;
    static constexpr int IdLevelSpin = 2855;
    static constexpr int IdTimeSpin = 2854;
    static constexpr int IdDbValueEdit = 3582;
    static constexpr int IdLevelEdit = 3581;
    static constexpr int IdTimeEdit = 3583;
    static constexpr int IdSource = 2819;
    static constexpr int IdThresholdSpin = 2852;
    static constexpr int IdThresholdEdit = 3584;
    static constexpr int kSourceNotifyId = 1311;
    static constexpr int kBackgroundCn = 1190;
    static constexpr int kBackgroundEn = 1191;
    static constexpr int kSourceFace = 1273;
    static constexpr int kSourceFaceHover = 1274;
    // Second-source codes: 0 S/PDIF, 1 Hi.Level, 2 Phone, 3 AUX, 6 OFF.
    static constexpr int kSourceOff = 6;

    explicit CInputNoise(QWidget* parent = nullptr);
    ~CInputNoise() override;

    CSettingsDialogView* m_pView = nullptr;

    // Reloads the source list (refilling the view's own selector when the second source had to
    // be switched off) and the four value pairs from the system settings. Sends nothing.
    void RefreshFromDevice();
    // Fills the second-source list for main source m and selects the stored second source; a
    // stored second source equal to m becomes OFF (and, with notify set, the view's selector
    // follows).
    void FillSourceList(int mainSource, int notify);

    CNumEdit* ThresholdEdit() const { return m_edThreshold; }
    CNumSpin* ThresholdSpin() const { return m_spThreshold; }
    CNumEdit* LevelEdit() const { return m_edLevel; }
    CNumEdit* DbValueEdit() const { return m_edDbValue; }
    CNumEdit* TimeEdit() const { return m_edTime; }
    CComBoxBtn* SourceSelector() const { return m_cbSource; }

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DoDataExchange();
    void SetupPair(CNumSpin* spin, CNumEdit* edit, int min, int max, double offset, int type,
                   const QString& suffix, int limit);
    void LoadValues();
    void OnSourceSelect();
    // Unit 2: a changed value is shown, stored in its byte and unit 2 queued.
    void CommitUnit2(CNumSpin* spin, CNumEdit* edit, int byte);
    // Unit 5: a changed threshold is stored, the unit's send requested, then shown.
    void CommitThreshold();

    CNumSpin* m_spDbValue = nullptr;
    CNumSpin* m_spLevel = nullptr;
    CNumSpin* m_spTime = nullptr;
    CNumEdit* m_edDbValue = nullptr;
    CNumEdit* m_edLevel = nullptr;
    CNumEdit* m_edTime = nullptr;
    CComBoxBtn* m_cbSource = nullptr;
    CNumSpin* m_spThreshold = nullptr;
    CNumEdit* m_edThreshold = nullptr;
    QPixmap m_bmpChinese;
    QPixmap m_bmpEnglish;
};

// The open Advanced settings dialog, or null: set when it opens, cleared when it is destroyed.
// The view's panel refresh calls its RefreshFromDevice while it is set.
extern CInputNoise* OpenAdvancedDialog;

// The view's command 728: the dialog over the view, run modally; the result is not used.
void RunAdvancedSettingsDialog(CSettingsDialogView* view);
