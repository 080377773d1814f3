#pragma once
// The output route panel: one small child dialog per output (template 110) in a row above the
// editing pages. It names its output (channel button 2636), shows the speaker position the output
// drives (position button 2847), asks the view to select its output when the channel button is
// clicked and opens the speaker-position pop-up when the position button is clicked. It also
// carries a link button (2830) with the link-button state machine, sixteen input-source
// indicators, the link-group commands of menu 962 and the phase dialog of its output; the template
// keeps the link button and the indicators hidden and disabled, below the panel's visible height.
//
// Every message of the panel goes to the view (m_pView). The class is split by concern:
// OutRoute_Dlg.cpp (set-up, looks, clicks, painting, keys), OutRoute_DlgLink.cpp (link groups)
// and OutRoute_DlgPosition.cpp (the speaker-position pop-up).
//
// User-interface thread only.
#include "controls/skin/ColorMenu.h"
#include "model/SpeakerTypeTable.h"
#include "panels/PhaseSettingDlg.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QPixmap>

#include <array>
#include <memory>

class CBitButton;
class CKTV_OutData;
class CRoutePanelView;
class QMenu;
class QAction;

class COutRoute_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 110;
    static constexpr int IdChannel = 2636;
    static constexpr int IdPosition = 2847;
    static constexpr int IdLink = 2830;
    static constexpr int kSourceCount = 16;
    // Commands of the link-group menu 962.
    static constexpr int IdNewLinkGroup = 32771;
    static constexpr int IdJoinLinkGroup = 32772;
    static constexpr int IdLeaveLinkGroup = 32773;
    static constexpr int IdDissolveLinkGroup = 32774;
    static constexpr int kLinkMenuId = 962;
    // Speaker-position commands: 4100 + position type.
    static constexpr int IdFirstPosition = 4100;
    // The green frame of the current output's panel (0x00BBGGRR).
    static constexpr unsigned kCurrentFrameColor = 0x2AB50E;
    // Link-button faces: unchecked 1018 (Chinese) / 1019 (English).
    static constexpr int kLinkBitmapCn = 1018;
    static constexpr int kLinkBitmapEn = 1019;
    // Messages of the link button (WM_BITBUTTON_MOUSE's wParam).
    static constexpr int kPressHeld = 513;
    static constexpr int kDoubleClick = 515;
    static constexpr int kRightClick = 516;

    explicit COutRoute_Dlg(CRoutePanelView* view = nullptr, QWidget* parent = nullptr);
    ~COutRoute_Dlg() override;

    // ---- members the view sets and reads
    CRoutePanelView* m_pView = nullptr;
    CKTV_OutData* m_pOutData = nullptr;
    int m_nMark = 0;
    int m_nGroupMark = 0;
    int m_nLinkMask = 0;  // bit i for every output i of the panel's link group
    int m_nBackWidth = 0;
    int m_nBackHeight = 0;
    int m_nChannel = 0;
    SpeakerTypeRecord m_TypeCopy{};
    std::array<int, kSourceCount> m_nSourceState{};
    std::array<int, 25> m_nLinkBitmap{};
    int m_nClickAlt = 0;
    int m_nClickKind = 0;
    int m_nStateFlag = 0;  // the language the view last set (1 Chinese)
    int m_nLevel = 0;      // the output's level (16 bits), which the view keeps with the data

    // ---- set-up and looks (the view)
    // Background bitmap (1151 Chinese, 1152 English), its size remembered.
    void SetBackground(int id);
    // Channel button faces; the pressed face serves all three checked states.
    void SetChannelButtonBitmaps(int normal, int hover, int pressed);
    // Channel button checked (shows its pressed face).
    void SetChecked(int on);
    int GetChecked() const;
    // Position button: 596 in every state when on, else 594 normal and 595 otherwise.
    void SetSelected(int on);
    void SetStateFlag(int flag) { m_nStateFlag = flag; }
    // Position button caption: the name of the output's speaker position in the interface
    // language (strings 6300 + t Chinese, 6200 + t English).
    void UpdateCaption();
    // The name of position type t (0-24) in a language; a type beyond 24 names no position.
    static QString PositionName(int type, platform::Language lang);

    // Source indicator k (1-16): store the state and show its faces.
    void SetSourceState(int k, int on);
    int GetSourceState(int k) const;
    void SetSource1State(int on) { SetSourceState(1, on); }
    void SetSource2State(int on) { SetSourceState(2, on); }
    void SetSource3State(int on) { SetSourceState(3, on); }
    void SetSource4State(int on) { SetSourceState(4, on); }
    void SetSource5State(int on) { SetSourceState(5, on); }
    void SetSource6State(int on) { SetSourceState(6, on); }
    void SetSource7State(int on) { SetSourceState(7, on); }
    void SetSource8State(int on) { SetSourceState(8, on); }
    void SetSource9State(int on) { SetSourceState(9, on); }
    void SetSource10State(int on) { SetSourceState(10, on); }
    void SetSource11State(int on) { SetSourceState(11, on); }
    void SetSource12State(int on) { SetSourceState(12, on); }
    void SetSource13State(int on) { SetSourceState(13, on); }
    void SetSource14State(int on) { SetSourceState(14, on); }
    void SetSource15State(int on) { SetSourceState(15, on); }
    void SetSource16State(int on) { SetSourceState(16, on); }
    // The control id of indicator k (1-16), 0 for any other k.
    static int SourceControlId(int k);

    // Hooks the view and the output panel call after level, link or mode changes: no action.
    void RefreshLevel(int) {}
    void RefreshDelay(int) {}
    void RefreshOn(int) {}
    void RefreshPolarity(int) {}
    void SetMode(int) {}

    void SetMarks(int value) { m_nMark = m_nGroupMark = value; }
    void SetMark(int value) { m_nMark = value; }
    int GetMark() const { return m_nMark; }

    // Runs the phase dialog of the panel's output modally.
    int OpenPhaseDialog();

    // ---- link groups (OutRoute_DlgLink.cpp)
    void OnNewLinkGroup();
    void OnJoinLinkGroup();
    void OnLeaveLinkGroup();
    void OnDissolveLinkGroup();
    // The link button's state machine; wParam 513 press held, 515 double click, 516 right click.
    void OnLinkButtonMouse(int wParam);
    // Mask-form queries of LinkGroupTable.
    int IsInGroup() const;
    int OtherGroupExists() const;
    static int AllInOneGroup();
    // The link button's checked look for group g (0-7) in the interface language.
    void SetLinkButtonGroupBitmap(int group);
    // The link button's look in all six states (1018 Chinese, 1019 English).
    void SetLinkButtonBitmap(int id);
    // After a language switch: the link button's look for the interface language, and while the
    // output is in a link-button group that group's checked look.
    void RefreshLinkButtonLook();

    // ---- speaker-position pop-up (OutRoute_DlgPosition.cpp)
    // Builds and shows the pop-up under the position button; the choice is carried out by
    // OnUpdateSpeakerPosition.
    void OpenPositionMenu();
    // Takes the availability copy and marks a copy of the pop-up from it (steps 2-5 of opening).
    platform::Menu BuildPositionMenu();
    // The command-update handler of 4100 + t: posts WM_SPEAKER_POSITION when t is not the
    // output's position.
    void OnUpdateSpeakerPosition(int command);

    // The controls, for the view and for tests.
    CBitButton* ChannelButton() const { return m_btnChannel; }
    CBitButton* PositionButton() const { return m_btnPosition; }
    CBitButton* LinkButton() const { return m_btnLink; }
    CBitButton* SourceButton(int k) const;
    const CColorMenu& LinkMenu() const { return m_LinkMenu; }
    CPhaseSettingDlg& PhaseDialog() { return m_PhaseDlg; }
    const QPixmap& Background() const { return m_bmpBack; }

protected:
    bool onInitDialog() override;
    // A route panel is a part of the view: Enter and Escape never close it.
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The pop-up's modal run; returns the chosen command or 0. Tests may stand in for the user.
    virtual int TrackPositionMenu(QMenu& menu, const QPoint& at);

private:
    void OnSourceClicked(int k);
    void ShowSourceBitmaps(int k);
    void PostToView(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);
    COutRoute_Dlg* Panel(int output) const;
    // Link-button pieces (OutRoute_DlgLink.cpp).
    void LinkButtonJoin(int kind);
    void LinkButtonLeave(int kind);
    void LinkButtonRightClick();
    void LinkButtonLead();
    void LinkButtonAttach(int source, bool rejoin);
    void LinkButtonNewGroup();
    void LinkButtonFinish(int checked);
    // The group of this output's checked link button.
    int CheckedGroup() const;
    // Takes this output out of the count of group g (freeing it at 0) and, unless it stays as a
    // stepped-out member, out of g's members.
    void LeaveGroupCount(int group, bool keepMember);
    // A group no longer in use lets every stepped-out member go.
    void ReleaseUnusedGroup(int group);
    // The channel-button checks after this output left its group.
    void ClearChecksAfterLeave();
    // The link-group entries of the outputs outside `written` in mask form, so that they stay
    // distinct from the masks just written.
    static void NormaliseOtherEntries(int written);

    CBitButton* m_btnPosition = nullptr;
    CBitButton* m_btnLink = nullptr;
    CBitButton* m_btnChannel = nullptr;
    QPixmap m_bmpBack;
    CColorMenu m_LinkMenu;  // loaded for the link-group commands; the panel never shows it
    CPhaseSettingDlg m_PhaseDlg;
    std::array<CBitButton*, kSourceCount> m_btnSource{};
};
