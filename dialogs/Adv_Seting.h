#pragma once
// The older "Advanced" dialog (template 675): the network address and port of the processor's
// Wi-Fi module with its reset, the input noise threshold and the second input source, the switch
// of the auxiliary equaliser curves, and the output limiter of each output channel (a channel
// list, the dynamics curve and four typed values). Several value pairs of system units 2 and 5
// are created hidden; they are set up, loaded and handled all the same.
//
// The group labels are painted by the background picture (788 English, 789 Chinese), to whose
// size the window is fitted. Enter and Tab move the focus along a fixed order of ten fields;
// Escape leaves the dialog open.
//
// No command of the main view opens it. Its opener sets m_pView and m_pData before the modal run;
// while OpenAdvSetingDialog points to it the view calls RefreshFromDevice, ApplyLanguageSkin,
// EnableModuleReset and ShowNetworkAddress.
//
// User-interface thread only.
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QPixmap>
#include <QString>

#include <array>

class CAdv_ComBox;
class CBitButton;
class CCOM_EXT_LIMStatic;
class CFontStatic;
class CIPAddressCtrl;
class CKTV_Data;
class CKTV_OutData;
class CListCtrlCl;
class CNumEdit;
class CNumSpin;
class CSettingsDialogView;

class CAdv_Seting : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 675;
    // Posted to the dialog to move the focus along its order: wParam the control id the move
    // starts from, lParam the direction key (37 back, 39 on). The output panel's number.
    static constexpr unsigned WM_FOCUS_NEXT = 0x6BC;
    static constexpr int VK_LEFT = 37;
    static constexpr int VK_RIGHT = 39;
    // Controls.
    static constexpr int IdDescription = 2805;
    static constexpr int IdAuxDisplay = 2797;
    static constexpr int IdSourceBox = 2796;
    static constexpr int IdTimeSpin = 2794;
    static constexpr int IdTimeEdit = 2792;
    static constexpr int IdDbValueSpin = 2793;
    static constexpr int IdDbValueEdit = 2791;
    static constexpr int IdModuleReset = 2790;
    static constexpr int IdNoiseEdit = 2765;
    static constexpr int IdNoiseSpin = 2060;
    static constexpr int IdCurve = 2764;
    static constexpr int IdLimThresholdSpin = 2761;
    static constexpr int IdLimReleaseSpin = 2763;
    static constexpr int IdLimAttackSpin = 2762;
    static constexpr int IdLimThresholdEdit = 2758;
    static constexpr int IdLimReleaseEdit = 2760;
    static constexpr int IdLimAttackEdit = 2759;
    static constexpr int IdLimLevelSpin = 2780;
    static constexpr int IdLimLevelEdit = 2778;
    static constexpr int IdChannelList = 2757;
    static constexpr int IdApply = 2743;
    static constexpr int IdPortEdit = 2741;
    static constexpr int IdAddress = 2739;
    static constexpr int IdQuit = platform::IDCANCEL;
    static constexpr int IdLevelSpin = 2732;
    static constexpr int IdFineTimeSpin = 2735;
    static constexpr int IdLevelEdit = 2731;
    static constexpr int IdFineTimeEdit = 2734;
    static constexpr int IdSourceButton = 2729;
    // Resources.
    static constexpr int kBackgroundEn = 788;
    static constexpr int kBackgroundCn = 789;
    static constexpr int kSourceMenu = 173;
    static constexpr int kFirstSourceItem = 174;  // items 174-180: second sources 0-6
    static constexpr int kSourceCount = 7;
    static constexpr int kSourceOff = 6;
    static constexpr int kFocusCount = 10;
    static constexpr std::array<int, kFocusCount> kFocusOrder{2731, 2791, 2792, 2734, 2765,
                                                              2741, 2759, 2760, 2758, 2778};
    static constexpr platform::COLORREF kGrey = platform::RGB(128, 128, 128);
    static constexpr platform::COLORREF kRed = platform::RGB(255, 0, 0);

    explicit CAdv_Seting(QWidget* parent = nullptr);
    ~CAdv_Seting() override;

    // Set by the opener before the modal run.
    CSettingsDialogView* m_pView = nullptr;
    CKTV_Data* m_pData = nullptr;

    // ---- what the view calls while the dialog is open
    // After the outputs were read: level pair enabled by the edit-lock byte, fine time, level,
    // address, port and threshold reloaded, the channel marks cleared and channel 0 selected.
    void RefreshFromDevice();
    // The source button's faces for the current second source.
    void ApplyLanguageSkin();
    void EnableModuleReset(int enable);
    // The address and port fields from DeviceAddress and DevicePort; apply disabled.
    void ShowNetworkAddress();

    // ---- the channel list
    // Selects channel c (c < 0: channel 0, without unmarking the previous one) and loads its
    // limiter values.
    void SelectChannel(int c);
    void FillChannelMap();
    int GetCurrentChannel() const { return m_nChannel; }
    CKTV_OutData* GetCurrentOutput() const { return m_pOutput; }

    // The texts by language.
    const QString& LinkText() const { return m_strLink; }
    const QString& EditText() const { return m_strEdit; }
    const QString& DescriptionText() const { return m_strDescription; }
    int GetPortNumber() const { return m_nPort; }

    // The controls, for the owner's checks.
    CNumEdit* Edit(int id) const;
    CNumSpin* Spin(int id) const;
    CListCtrlCl* ChannelList() const { return m_List; }
    CCOM_EXT_LIMStatic* Curve() const { return m_Curve; }
    CBitButton* Button(int id) const;
    CIPAddressCtrl* AddressControl() const { return m_Address; }
    CAdv_ComBox* SourceBox() const { return m_cbSource; }
    CFontStatic* DescriptionLabel() const { return m_stDescription; }

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The port edit's focus loss.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the source menu at a screen point and returns the chosen command (0: none).
    virtual int TrackSourceMenu(const platform::Menu& popup, const QPoint& screenPoint);

private:
    // Adv_Seting.cpp: set-up, language, keyboard and focus.
    void DoDataExchange();
    void SetupPair(CNumSpin* spin, CNumEdit* edit, int min, int max, double scale, double offset,
                   int type, const QString& suffix, int limit, const QFont* font);
    void ApplyLanguage();
    void LoadValues();
    void OnFocusNext(int id, int key);
    void OnControlMouseOver(int id);
    // Focuses entry p of the focus order; false when that control cannot take the focus.
    bool FocusEntry(int p);

    // Adv_SetingChannels.cpp: the channel list and the limiter.
    void SetupChannelList();
    void ClearChannelMarks();
    void OnChannelClick(int row);
    void OnLimitThresholdCommit();
    void OnLimitLevelCommit();
    void OnLimitAttackCommit();
    void OnLimitReleaseCommit();
    void HighlightOff(bool threshold, bool level);

    // Adv_SetingSystem.cpp: system settings, sources and the network.
    void OnFineTimeCommit();
    void OnLevelCommit();
    void OnDbValueCommit();
    void OnTimeCommit();
    void OnNoiseThresholdCommit();
    void OnSourceMenu();
    void OnSourceItem(int s);
    void OnApplyAddress();
    void OnPortChange();
    void OnPortKillFocus();
    void OnAddressChange();
    void OnModuleReset();
    void OnAuxDisplay();
    // The port edit's number as typed (empty or not a number: 0).
    int PortText() const;
    void ShowPort(int port);

    // Bound controls, in declaration order of the template's members.
    CFontStatic* m_stDescription = nullptr;
    CBitButton* m_btnAuxDisplay = nullptr;
    CAdv_ComBox* m_cbSource = nullptr;
    CNumSpin* m_spTime = nullptr;
    CNumEdit* m_edTime = nullptr;
    CNumSpin* m_spDbValue = nullptr;
    CNumEdit* m_edDbValue = nullptr;
    CBitButton* m_btnModuleReset = nullptr;
    CNumEdit* m_edNoise = nullptr;
    CNumSpin* m_spNoise = nullptr;
    CCOM_EXT_LIMStatic* m_Curve = nullptr;
    CNumSpin* m_spLimThreshold = nullptr;
    CNumSpin* m_spLimRelease = nullptr;
    CNumSpin* m_spLimAttack = nullptr;
    CNumEdit* m_edLimThreshold = nullptr;
    CNumEdit* m_edLimRelease = nullptr;
    CNumEdit* m_edLimAttack = nullptr;
    CNumSpin* m_spLimLevel = nullptr;
    CNumEdit* m_edLimLevel = nullptr;
    CListCtrlCl* m_List = nullptr;
    CBitButton* m_btnApply = nullptr;
    CNumEdit* m_edPort = nullptr;
    CIPAddressCtrl* m_Address = nullptr;
    CBitButton* m_btnQuit = nullptr;
    CNumSpin* m_spLevel = nullptr;
    CNumSpin* m_spFineTime = nullptr;
    CNumEdit* m_edLevel = nullptr;
    CNumEdit* m_edFineTime = nullptr;
    CBitButton* m_btnSource = nullptr;

    QPixmap m_bmpEnglish;
    QPixmap m_bmpChinese;
    int m_nPort = 10;
    CKTV_OutData* m_pOutput = nullptr;
    int m_nFineTime = 0;
    int m_nLevel = 0;
    int m_nDbValue = 0;
    int m_nTime = 0;
    int m_nChannel = 0;
    QString m_strLink;
    QString m_strEdit;
    int m_nLimThreshold = 0;
    int m_nLimAttack = 0;
    int m_nLimRelease = 0;
    int m_nNoise = 0;
    platform::Menu m_menuSource;
    QString m_strDescription;
};

// The open older Advanced dialog, or null: set when it opens; cleared when it is destroyed, so
// that the view never calls into a closed dialog.
extern CAdv_Seting* OpenAdvSetingDialog;
