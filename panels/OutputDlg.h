#pragma once
// COutputDlg: the output channel panel, the output page of the main view's tab control. The user
// edits one output at a time (CurrentOutputIndex): the 31 equaliser bands, the high-pass and
// low-pass crossover, level, on/off, polarity, delay, the limiter times and the speaker position,
// with the frequency-response graph above the band columns and the car picture with its
// speaker-position buttons beside it.
//
// Every edit goes to the output's data object through its setters, and from there to the
// processor by the change flags the setters raise while DeviceOnline is set; band, crossover,
// delay and limiter edits are copied to every output of the current output's link group. Level
// and on/off go to the main view as messages (the view applies a level to the whole group). The
// panel keeps no copy of the data: every handler and every load fetches the current output again.
//
// The main view creates the panel from template 136 as a child of its tab control, binds it to
// the document's data set (BindDataSet), sets m_pView and calls RefreshAll; it shows and hides the
// panel only through ShowPanel.
//
// Split by concern: OutputDlg.cpp (controls, painting, message routing), OutputDlgSetup.cpp (the
// controls' set-up), OutputDlgLoad.cpp (loading, refresh, language, display helpers),
// OutputDlgBands.cpp (band editing), OutputDlgCrossover.cpp, OutputDlgLevel.cpp (level, on/off,
// polarity, delay, limiter), OutputDlgSpeaker.cpp (speaker-position buttons), OutputDlgKeys.cpp
// (link groups, keyboard).
#include "panels/EqBandRows.h"
#include "panels/OutputPanelHost.h"
#include "panels/PanelMessages.h"
#include "platform/Dialog.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>

class CBitButton;
class CBitmapSlider;
class CBtnPng;
class CCFStatic;
class CComBoxBtn;
class CFilter;
class CFontStatic;
class CKTV_Data;
class CKTV_OutData;
class CNumEdit;
class CNumSpin;
class CXPButton;
class QKeyEvent;

// The delay unit chosen on the output panel: 0 milliseconds, 1 centimetres, 2 inches. It is the
// selection of the delay-unit list and the value type of the delay edit. Starts at 0.
extern int DelayUnitIndex;
// Set while outputs are chosen on the car picture (the route panels' channel buttons are then
// disabled). The main view sets it; the output panel clears it when no output has a position.
extern int PositionSelectMode;

// What the panel asks of the delay-unit pop-up that the main view hands it (the pop-up itself is
// one of the view's small dialogs). The pop-up reports a choice with WM_STRIP_SELECT.
class CDelayUnitPopup {
public:
    // Checks the first unit button.
    virtual void SetButton1(int check) = 0;
    // The check of the three unit buttons (ms, cm, inch) and their bitmaps for the language.
    virtual void SetButtonStates(int ms, int cm, int inch) = 0;
    // The check of the pop-up's copy of the position-select mode button (2823).
    virtual void SetModeButtonCheck(int check) = 0;

protected:
    ~CDelayUnitPopup() = default;
};

class COutputDlg : public CEqPage {
    Q_OBJECT

public:
    static constexpr int IDD = 136;
    // The band rows (panels/EqBandRows.h).
    static constexpr EqBandIds kBandIds{.number = 5280,
                                        .freq = 5200,
                                        .freqSpin = 5240,
                                        .q = 4500,
                                        .qSpin = 4540,
                                        .gain = 5000,
                                        .gainSpin = 5040,
                                        .slider = 5100,
                                        .off = 5320};
    static constexpr int kBands = 31;
    static constexpr int kOutputs = 8;
    static constexpr int kPositions = 24;

    // Control ids of template 136 (the band rows' are kBandIds above).
    enum : int {
        IDC_GRAPH = 4000,
        IDC_ALL_BYPASS = 1976,
        IDC_EQ_MODE = 5686,
        IDC_RESET_EQ = 5687,
        IDC_ON_OFF = 1001,
        IDC_POLARITY = 2825,
        IDC_CAPTION = 2883,
        IDC_LEVEL = 2827,
        IDC_LEVEL_SPIN = 2829,
        IDC_LEVEL_SLIDER = 2826,
        IDC_DELAY = 2817,
        IDC_DELAY_SPIN = 2828,
        IDC_DELAY_UNIT = 4001,
        IDC_HPF_FREQ = 1004,
        IDC_HPF_SPIN = 1351,
        IDC_LPF_FREQ = 1005,
        IDC_LPF_SPIN = 1352,
        IDC_HPF_FAMILY = 1010,
        IDC_LPF_FAMILY = 1011,
        IDC_HPF_SLOPE = 1012,
        IDC_LPF_SLOPE = 1013,
        IDC_HPF_PRESET = 4703,
        IDC_LPF_PRESET = 4704,
        IDC_LEVEL2 = 4002,
        IDC_LEVEL2_SPIN = 4003,
        IDC_LEVEL2_SLIDER = 4004,
        IDC_DELAY_MS = 4010,
        IDC_DELAY_CM = 4011,
        IDC_DELAY_INCH = 4012,
        IDC_DELAY_MS_SPIN = 4013,
        IDC_DELAY_CM_SPIN = 4014,
        IDC_DELAY_INCH_SPIN = 4015,
        IDC_DELAY_MS_STEP = 4016,
        IDC_ATTACK = 2806,
        IDC_ATTACK_SPIN = 2848,
        IDC_RELEASE = 2807,
        IDC_RELEASE_SPIN = 2849,
        IDC_POLARITY_INDICATOR = 2853,
        IDC_POSITION_FIRST = 4600,
        IDC_LANGUAGE = 5311,
        IDC_INPUT_SOURCE = 5688,
        IDC_PAGE = 5689,
        IDC_EXTRA_FIRST = 5080,  // 5080-5082: pictures shown beside linked outputs
        IDC_DELAY_LOCK = 5083,
        IDC_MIX_FIRST = 5084,
        IDC_MIX_SECOND = 5085,
        IDC_LABEL_FIRST = 5900,  // 5900-5909: the panel's captions
        IDC_LABEL_LAST = 5909,
        IDC_MASTER_STRIP = 2812,  // the master strip's value edit (another window)
    };
    // Drop-list notification ids (wParam of WM_DROPLIST_SELECT).
    enum : int {
        NID_HPF_FAMILY = 1014,
        NID_HPF_SLOPE = 1015,
        NID_LPF_FAMILY = 1016,
        NID_LPF_SLOPE = 1017,
        NID_HPF_PRESET = 1100,
        NID_LPF_PRESET = 1101,
        NID_DELAY_UNIT = 1102,
    };

    explicit COutputDlg(QWidget* parent = nullptr);
    ~COutputDlg() override;

    // Shows (5) or hides (0) the panel; the view's only way to do either.
    virtual void ShowPanel(int nCmdShow);

    // The main view; set by the view after it has created the panel.
    COutputPanelHost* m_pView = nullptr;
    // The delay-unit pop-up the view made for the panel (borrowed; null for none). It stays hidden.
    void AttachDelayUnitPopup(CDelayUnitPopup* popup) { m_pDelayUnitDlg = popup; }

    // ---- loading, refresh and language (OutputDlgLoad.cpp)
    void BindDataSet(CKTV_Data* data);
    // Every control from output CurrentOutputIndex; 0 when a stored value was refused and the
    // default-data command was queued, else 1.
    int RefreshChannel();
    // RefreshChannel, then the speaker-position buttons, with the panel's painting held (it
    // paints once, afterwards); 0 as RefreshChannel.
    int RefreshAll();
    // The equaliser part only (all-bypass, EQ mode, the 31 band columns); highlights cleared.
    void LoadChannel();
    void ApplyLanguage();
    // Makes output n the current one, with the route panels' marks of both link groups.
    void SelectChannel(int n, int unused = 0);
    void SetInputSourceBitmap(int source);
    void ShowInputSource();
    void ShowBandOff(int bOff, int b) override;
    void UpdateSliderThumbs();
    void ShowEqMode(int bGraphic);
    void HighlightBandNumber(int b, int bOn);
    void FocusBandNumber(int b);
    // nKind 0 frequency, 1 Q, 2 gain.
    void HighlightField(int b, int nKind, int bOn);
    // Kept with the panel; nothing in the program calls them.
    void ShowMixStatics(int bFirst);
    void ReadOnState();
    int LoadDelayFromSettings();

    // ---- bands (OutputDlgBands.cpp; the band edits are the base's)
    void ToggleAllBypass();
    void OnEqMode();
    void OnResetEq();
    void ApplyGraphDrag(int item);
    void OnFocusBand(int item);
    // A band slider moved (released: WM_SLIDER_CHANGED).
    void SetBandGainFromSlider(int b, bool released);
    void UpdateAllBypassButton() override;
    void ClearBandSelection();
    // Raises the main-unit flag of all eight outputs; nothing in the program calls it.
    void MarkAllOutputsChanged();

    // ---- crossover (OutputDlgCrossover.cpp)
    void SetHpfFreq();
    void SetLpfFreq();
    void SetHpfFamily();
    void SetLpfFamily();
    void SetHpfSlope();
    void SetLpfSlope();
    void SetHpfPresetFreq();
    void LoadCrossover();
    void FillHpfSlopeList();
    void OnDropListSelect(int notifyId);

    // ---- level, on/off, polarity, delay, limiter (OutputDlgLevel.cpp)
    void OnLevelField();
    void OnLevelField2();
    void OnLevelSlider();
    void OnLevelSlider2(bool released);
    void OnOnOff();
    void OnPolarity();
    void OnDelayEdit();
    void OnDelaySpin();
    void SetDelayUnit();
    void OnDelayUnitPopup(int unit);
    void OnDelayMs();
    void OnDelayCm();
    void OnDelayInch();
    void OnDelayStep(int spinId, int step);
    void StepOutputDelay(int output, int step, int spinId);
    void OnAttackEdit();
    void OnAttackSpin();
    void OnReleaseEdit();
    void OnReleaseSpin();
    void UpdateDelayFieldsLock();
    void RefreshGroupLinkState();
    void OnGroupLinkState(int state) {}
    void OnPageButton();
    // The view's calls on WM_OUTPUT_ONOFF and WM_OUTPUT_POLARITY.
    void SetChannelOn(int n, int on);
    void SetChannelPolarity(int n, int polarity);
    // Kept with the panel; nothing in the program calls them.
    void ToggleChannelOn(int n);
    void SetChannelLevel(int n, int level);
    void SetChannelMixIn(int input, int n, int on);  // input 1-6
    void SetChannelMixIn1(int n, int on) { SetChannelMixIn(1, n, on); }
    void SetChannelMixIn2(int n, int on) { SetChannelMixIn(2, n, on); }
    void SetChannelMixIn3(int n, int on) { SetChannelMixIn(3, n, on); }
    void SetChannelMixIn4(int n, int on) { SetChannelMixIn(4, n, on); }
    void SetChannelMixIn5(int n, int on) { SetChannelMixIn(5, n, on); }
    void SetChannelMixIn6(int n, int on) { SetChannelMixIn(6, n, on); }

    // ---- speaker-position buttons (OutputDlgSpeaker.cpp); t is a position type 1-24
    void ShowPositionButton(int t, int checked, int n);
    void HidePositionButton(int t);
    void CheckPositionButton(int t, int on);
    void ShowPositionButtonCmd(int t, int cmd);
    void RebuildPositionButtons();
    void SelectAssignedChannel();
    void ReadPairOnState(int side);
    void ClearLinkedMarks(int n);
    void SelectLinkedPanels(int n);
    void AssignSpeakerPosition(int n, int t);
    void ShowLinkedExtras(int on);
    void OnPositionButton(int id);
    // The button of a position type (null for 0 and unknown types), and its control id.
    CBtnPng* PositionButton(int t) const;
    static int PositionButtonId(int t);

    // ---- link groups and keyboard (OutputDlgKeys.cpp)
    void OnLinkGroupsChanged(int n);
    void SwitchGroupOutputs(int n, int off);
    void CopyToLinkGroup(int n, int mask);
    void RefreshLinkMembers(int n, int mask);
    int HasLinkedOutputs(int n);
    void OnFocusNext(int id, int key) override;
    void FocusNextField(int id);
    void FocusPrevField(int id);
    void OnFocusPrev(int id) override;
    void EnsureEditFocus();
    void OnPasteChannel(int source, int target);
    int RunMessageBox(const QString& text, unsigned type, const QString& caption);

    // ---- state, for the owner and for tests
    CKTV_Data* GetDataSet() const { return m_pKTVData; }
    CNumEdit* HiliteEdit() const { return m_pHiliteEdit; }
    CFontStatic* FocusNumber() const { return m_pFocusNumber; }
    CBitmapSlider* FocusSlider() const { return m_pFocusSlider; }
    const std::array<int, kOutputs>& SavedOnStates() const { return m_SavedOn; }

    // Members of the panel's state (see the class comment).
    CKTV_Data* m_pKTVData = nullptr;
    CKTV_OutData* m_pCurOut = nullptr;
    CFilter* m_pCurFilter = nullptr;
    CFilter* m_pHpf = nullptr;
    CFilter* m_pLpf = nullptr;
    CCFStatic* m_pGraph = nullptr;
    int m_nFreq = 0, m_nQCode = 0, m_nGainCode = 0;
    int m_nHpfFreq = 0, m_nLpfFreq = 0;
    int m_nHpfFamily = 0, m_nHpfSlope = 0, m_nLpfFamily = 0, m_nLpfSlope = 0;
    int m_bAllBypass = 0;
    int m_bEqMode = 0;
    int m_nLevel = 0, m_nDelay = 0, m_nPolarity = 0, m_nOnState = 0;
    CFontStatic* m_pFocusNumber = nullptr;
    CNumEdit* m_pHiliteEdit = nullptr;
    CBitmapSlider* m_pFocusSlider = nullptr;
    std::array<int, 3> m_DelayUnitState{1, 0, 0};

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;

private:
    // ---- set-up (OutputDlg.cpp)
    void BindControls();
    void SetupControls();
    void SetupLimiter();
    void SetupPolarityAndLevel();
    void SetupDelay();
    void SetupHiddenFields();
    void SetupCrossover();
    void SetupBand(int b);
    void SetupSpeakerImages();
    void SetupLabels();
    void FillFamilyList(CComBoxBtn* list);
    void FillSlopeList(CComBoxBtn* list);
    void FillDelayUnitList(bool chinese);
    void ApplyLanguageBitmaps(bool chinese);
    void RelabelCaptions();
    // Each caption as high as its whole line needs, at least as high as the layout draws it.
    void FitCaptionHeights();

    // ---- helpers shared by the handlers
    // The current output again from the data set (null before BindDataSet).
    CKTV_OutData* FetchCurrentOutput();
    // ---- CEqPage
    bool FetchChannel() override { return FetchCurrentOutput() != nullptr; }
    CFilter* CurrentBandFilter(int b) override;
    // The linked outputs' bands take the edit too.
    void OnBandValueChanged(int b, BandValue kind, int value) override;
    void ShowBandEdited(int b, BandValue kind) override;
    // The default-data command is queued.
    void OnValueRefused() override;
    void MarkEdited();
    // The outputs linked to the current one (same link key, not the current one), in index order.
    std::vector<CKTV_OutData*> LinkedOutputs();
    // Runs f on band b (0-30), the high-pass (31) or the low-pass (32) of every linked output,
    // holding the model lock.
    void ForEachLinkedFilter(int item, const std::function<void(CFilter&)>& f);
    int LinkKey(int output) const;
    int GraphicMode() const override;
    // The state of a band's filter, read under the model lock.
    struct BandState {
        int freq = 0, qCode = 0, gainCode = 0, off = 0;
    };
    BandState ReadBand(CKTV_OutData* out, int b);
    // Loads band b into its column; false after a refusal.
    bool LoadBand(int b);
    bool LoadBands();
    bool LoadCrossoverControls(bool showHideFamily);
    // released: the report came after the mouse button was let go (the graph's flag, already
    // cleared by the caller).
    void ApplyCrossoverDrag(int item, bool released);
    void SetHpfFreqValue(int v);
    // Crossover item 31 (the high-pass) or 32 (the low-pass) of the current output: its filter
    // becomes m_pCurFilter and both corners' frequencies are read; false when the output lacks
    // either filter. Takes the model lock.
    bool ReadCrossoverCorners(int item, int* hpf, int* lpf);
    // A new frequency of m_pCurFilter, the corner of `item`, from its field or spin: the slider
    // thumbs and the linked outputs follow, and each filter's unit goes out in one frame.
    void ApplyCornerFreq(int item, int v);
    // The family or slope list of crossover item 31 or 32 chose `value`: the current output's
    // filter takes it when it differs (`changed` runs first) and so do the linked outputs'.
    void ChooseCrossoverValue(int item, int value, int (CFilter::*get)() const,
                              void (CFilter::*set)(int, int), const std::function<void()>& changed);
    void SetLevelFromSlider(int v);
    void DelayEditCommit(int v, bool setSpin);
    void DelayFieldCommit(CNumSpin* own, CNumSpin* other1, CNumSpin* other2);
    void LimiterCommit(int v, bool attack, bool fromEdit);
    void FocusGainEditOf(int b);
    void PostToView(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);
    // The group-link state and member list of the speaker group of a position type (null for a
    // position in no group).
    static int* SpeakerGroupFlag(int type, const int** list);
    // ---- controls (borrowed: children of the panel)
    using BandControls = EqBandControls;
    CXPButton* m_btnAllBypass = nullptr;
    CXPButton* m_btnEqMode = nullptr;
    CXPButton* m_btnResetEq = nullptr;
    CBitButton* m_btnOnOff = nullptr;
    CBitButton* m_btnPolarity = nullptr;
    CNumEdit* m_editLevel = nullptr;
    CNumSpin* m_spinLevel = nullptr;
    CBitmapSlider* m_sliderLevel = nullptr;
    CNumEdit* m_editDelay = nullptr;
    CNumSpin* m_spinDelay = nullptr;
    CComBoxBtn* m_listDelayUnit = nullptr;
    CNumEdit* m_editHpf = nullptr;
    CNumSpin* m_spinHpf = nullptr;
    CNumEdit* m_editLpf = nullptr;
    CNumSpin* m_spinLpf = nullptr;
    CComBoxBtn* m_listHpfFamily = nullptr;
    CComBoxBtn* m_listHpfSlope = nullptr;
    CComBoxBtn* m_listLpfFamily = nullptr;
    CComBoxBtn* m_listLpfSlope = nullptr;
    CComBoxBtn* m_listHpfPreset = nullptr;
    CComBoxBtn* m_listLpfPreset = nullptr;
    CNumEdit* m_editLevel2 = nullptr;
    CNumSpin* m_spinLevel2 = nullptr;
    CBitmapSlider* m_sliderLevel2 = nullptr;
    std::array<CNumEdit*, 3> m_editDelayUnits{};  // ms, cm, inch
    std::array<CNumSpin*, 3> m_spinDelayUnits{};
    CNumEdit* m_editAttack = nullptr;
    CNumSpin* m_spinAttack = nullptr;
    CNumEdit* m_editRelease = nullptr;
    CNumSpin* m_spinRelease = nullptr;
    CBitmapSlider* m_sliderPolarity = nullptr;
    std::array<CBtnPng*, kPositions> m_btnPosition{};  // by control id 4600-4623
    CBitButton* m_btnLanguage = nullptr;
    CBitButton* m_btnInputSource = nullptr;
    CBitButton* m_btnPage = nullptr;

    CDelayUnitPopup* m_pDelayUnitDlg = nullptr;
    std::array<int, kOutputs> m_SavedOn{};
    // The mix levels SetChannelMixIn restores (inputs 1-6); a fresh output mixes at 100.
    std::array<int, 6> m_RememberedMix{100, 100, 100, 100, 100, 100};
};
