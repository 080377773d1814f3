#pragma once
// The level-and-delay panel: every level and every delay of the processor on one page, on one
// background picture. At the top the master volume with its on/mute button and the gain strips of
// the inputs with the input-source buttons; at the bottom right one strip per output (level field
// and slider, on/off, polarity, level lamp, speaker-position label); at the bottom left a car with
// the delay of every output placed at its speaker position, three delay-unit buttons (ms, cm,
// inch) and group-link buttons that tie the delays of a speaker group together.
//
// A child panel on template 522. Its owner creates it (create()), sets m_pView and m_pKTVData,
// calls Refresh once the data objects and the device settings are loaded and whenever they are
// reloaded, RefreshLamps after each status reply and ApplyLanguage after a language switch.
//
// Edits go into the data objects (whose setters mark the changed units while DeviceOnline is set)
// or into system units 5 and 2, which the panel asks the view to send. Delays are held as step
// codes (0-960, 1/48 ms); the unit in force (DelayUnit) changes only what the fields show.
//
// The class is split by concern: Level_Delay_Dlg.cpp (set-up, painting, loading, strips,
// language), Level_Delay_DlgKeys.cpp (keyboard and the selection highlight),
// Level_Delay_DlgLevels.cpp (levels, mutes, polarity, sources, lamps) and
// Level_Delay_DlgDelays.cpp (delays by speaker position, units, group links).
#include "panels/InPutDlgHost.h"
#include "platform/Dialog.h"

#include <QPixmap>
#include <QRect>

#include <array>

class CBitButton;
class CBitmapSlider;
class CBtnPng;
class CKTV_Data;
class CKTV_OutData;
class CLevelDelayView;
class CMusic_InData;
class CNumEdit;
class CNumSpin;
class CSLamp;
class QKeyEvent;

class CLevel_Delay_Dlg;

// The delay unit of the panel's fields: 1 milliseconds, 2 centimetres, 3 inches. Process-wide,
// 1 at start; it outlives the panel.
extern int DelayUnit;
// The panel, once it has initialised; null before and after. The input equaliser page posts
// WM_INPUT_SOURCE_SYNC to it.
extern CLevel_Delay_Dlg* LevelDelayPanel;

class CLevel_Delay_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 522;

    // Messages the panel handles besides the controls' own.
    // (lParam source): the input page asks the panel to re-check its source buttons.
    static constexpr unsigned WM_INPUT_SOURCE_RECHECK = ::WM_INPUT_SOURCE_RECHECK;
    // (wParam edit-lock byte, lParam source, both as the sender had them before its change).
    static constexpr unsigned WM_INPUT_SOURCE_SYNC = ::WM_INPUT_SOURCE_SYNC;
    // (wParam field id, lParam 39 forward or 37 back): posted to itself by the key rules.
    static constexpr unsigned WM_FOCUS_NEXT = 0x6BC;
    static constexpr int kFocusForward = 39;
    static constexpr int kFocusBack = 37;

    // ---- control ids
    static constexpr int IdMasterEdit = 2568;
    static constexpr int IdMasterSpin = 2569;
    static constexpr int IdMasterSlider = 2570;
    static constexpr int IdMasterButton = 2755;
    static constexpr int IdLinkMark = 2771;
    static constexpr int IdInputEdit = 3000;     // + strip 0-5
    static constexpr int IdInputSpin = 3010;     // + strip 0-6 (3016 has no field)
    static constexpr int IdInputSlider = 3020;   // + strip 0-5
    static constexpr int IdSourceButton = 4460;  // + source 0-5
    static constexpr int IdOutputEdit = 3030;    // + output 0-7
    static constexpr int IdOutputSpin = 3040;
    static constexpr int IdOutputSlider = 3050;
    static constexpr int IdOnButton = 3060;
    static constexpr int IdPolarityButton = 3070;
    static constexpr int IdCover = 2791;
    static constexpr int IdPositionLabel = 2696;
    static constexpr int IdLamp = 4800;
    static constexpr int IdDelayEdit = 6000;       // + field 0-14
    static constexpr int IdDelaySpin = 6020;       // + field 0-14
    static constexpr int IdDelayOverlay = 5800;    // + field 0-14, made at set-up
    static constexpr int IdPositionButton = 6040;  // + position 1-24 less 1
    static constexpr int IdGroupLink = 6800;       // 6800-6811
    static constexpr int IdUnitMs = 2683;
    static constexpr int IdUnitCm = 2684;
    static constexpr int IdUnitInch = 2685;

    static constexpr int kOutputs = 8;
    static constexpr int kInputStrips = 6;
    static constexpr int kDataInputStrips = 4;       // the data set holds four music inputs
    static constexpr int kSourceButtonsChecked = 4;  // buttons 4460-4463 show the source
    static constexpr int kDelayFields = 15;
    static constexpr int kPositions = 24;
    static constexpr int kGroupLinks = 12;
    static constexpr int kFocusCount = 30;

    // Speaker groups of the delay links (COutputGroupLayout).
    enum SpeakerGroup {
        GroupCentre,
        GroupFrontLeft,
        GroupFrontRight,
        GroupRearLeft,
        GroupRearRight,
        GroupSubwoofers,
        GroupNone
    };

    explicit CLevel_Delay_Dlg(QWidget* parent = nullptr);
    ~CLevel_Delay_Dlg() override;

    // ---- set by the owner
    CLevelDelayView* m_pView = nullptr;
    CKTV_Data* m_pKTVData = nullptr;

    // ---- set-up, loading, language (Level_Delay_Dlg.cpp)
    void SetupControls();
    // Loads every control from the data set and the device settings.
    void Refresh();
    void LayoutInputStrips();
    void ShowAuxStrips();
    void ShowOutputStrips();
    void ApplyLanguage();

    // ---- keyboard and selection (Level_Delay_DlgKeys.cpp)
    int FocusIndex(int id) const;
    void FocusNext(int id);
    void FocusPrevious(int id);
    void AfterFocusMove(int id);
    // Offered to the owner: the master field takes the focus unless an edit has it; the
    // selection highlight is cleared.
    void FocusDefault();
    void SelectOutput(int output);
    void ChangeSelection(int output);
    void MarkPosition(int output, bool on);
    void MarkSelectedPosition(bool on);
    int SelectedOutput() const { return m_nSelected; }

    // ---- levels, mutes, polarity, sources, lamps (Level_Delay_DlgLevels.cpp)
    void OnMasterVolume();
    void OnMasterMute();
    void OnInputGain(int strip);
    void OnInputSlider(int strip);
    void OnOutputLevel(int output);
    void OnOutputSlider(int output);
    void OnOutputOn(int output);
    void OnPolarity(int output);
    void OnSliderChanged(int id, bool moveFocus);
    void OnControlMouseOver(int id);
    void ShowLinkedLevels(int output);
    // Copies the working on state to output `output`'s link partners; offered to the owner.
    void CopyOnToLinked(int output, int flag);
    void SelectSource(int source);
    void ClearSecondSource();
    void SkinSourceButtons();
    void OnSourceSync(int editLock, int source);
    void OnSourceRecheck(int source);
    void RefreshInputSection();
    void RefreshLamps();
    void ClearLamps();

    // ---- delays (Level_Delay_DlgDelays.cpp)
    void BindDelaySlot(int position, int output);
    void RefreshGroupLinks();
    void SetDelayUnit(int unit);
    void OnUnitButton(int unit);
    void OnDelayEdit(int field);
    void OnSpinDelta(int spinId, int delta);
    void StepDelay(int output, int delta);
    void OnPositionButton(int id);
    void SetGroupReadOnly(const int* list, bool on);
    void OnGroupLink(int id);

    // Speaker position 1-24 -> its delay field 0-14, its position button's id and the first of
    // the button's images; -1 (0 for the image) for position 0 or an unknown one.
    static int DelayFieldOf(int position);
    static int PositionButtonIdOf(int position);
    static int PositionImageOf(int position);
    static SpeakerGroup GroupOf(int position);

    // ---- controls, for the owner's look and its tests
    CNumEdit* MasterEdit() const { return m_editMaster; }
    CBitmapSlider* MasterSlider() const { return m_sliderMaster; }
    CBitButton* MasterButton() const { return m_btnMaster; }
    CNumEdit* InputEdit(int strip) const { return At(m_editIn, strip); }
    CBitmapSlider* InputSlider(int strip) const { return At(m_sliderIn, strip); }
    CBitButton* SourceButton(int source) const { return At(m_btnSource, source); }
    CNumEdit* OutputEdit(int output) const { return At(m_editOut, output); }
    CNumSpin* OutputSpin(int output) const { return At(m_spinOut, output); }
    CBitmapSlider* OutputSlider(int output) const { return At(m_sliderOut, output); }
    CBitButton* OnButton(int output) const { return At(m_btnOn, output); }
    CBitButton* PolarityButton(int output) const { return At(m_btnPolarity, output); }
    CBitButton* Cover(int output) const { return At(m_btnCover, output); }
    CBitButton* PositionLabel(int output) const { return At(m_btnPosLabel, output); }
    CSLamp* Lamp(int output) const { return At(m_lamp, output); }
    CNumEdit* DelayEdit(int field) const { return At(m_editDelay, field); }
    CNumSpin* DelaySpin(int field) const { return At(m_spinDelay, field); }
    // The position button of speaker position 1-24 (null for any other).
    CBtnPng* PositionButton(int position) const;
    CBtnPng* GroupLinkButton(int id) const { return At(m_btnGroupLink, id - IdGroupLink); }
    CBitButton* UnitButton(int unit) const { return At(m_btnUnit, unit - 1); }
    platform::Window* LinkMark() const { return m_stcLinkMark; }
    // The delay field and position button bound to an output (null when it has none).
    CNumEdit* DelaySlotEdit(int output) const;
    CBtnPng* DelaySlotButton(int output) const;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    // The panel never closes itself: Enter and Escape do what the key rules say.
    void onOK() override {}
    void onCancel() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    template <class T, std::size_t N>
    static T* At(const std::array<T*, N>& controls, int index) {
        return (index >= 0 && index < static_cast<int>(N)) ? controls[index] : nullptr;
    }
    void BindControls();
    void ComposeBackgrounds();
    void OnFocusNext(int id, int direction);
    // The panel's CNumEdit that holds the keyboard focus, or null.
    CNumEdit* FocusedField() const;
    CNumEdit* FieldById(int id) const;
    bool CanTakeFocus(const CNumEdit* field) const;
    void CheckSourceButtons();
    // A new master volume (m_nValue) from the field or the slider.
    void TakeMasterVolume(bool fromSlider);
    // A new level (m_nValue) of output `output` (m_pOut) from its field or its slider.
    void TakeOutputLevel(int output, bool fromSlider);
    // A press on output `output`'s on/off or polarity button.
    void ToggleOutput(int output, const std::array<CBitButton*, kOutputs>& buttons, int& value,
                      void (CKTV_OutData::*store)(int));
    void MoveStrip(int strip, int slot);
    void ShowStrip(int strip, bool show);
    void SetMasterOnCheck();
    // The speaker position of output 0-7 (0 when none or out of range).
    static int PositionOf(int output);
    // The label picture of output 0-7's position: 4200 + position (English) or 4230 + position
    // (Chinese); a position the table does not know shows the blank label.
    static int PositionLabelOf(int output, bool chinese);
    // Outputs j != output whose LinkGroupTable entry equals output's, ascending.
    static std::array<bool, kOutputs> LinkPartners(int output);
    // The state and member list of a group of COutputGroupLayout, and the group-link button that
    // stands for it now (for the front groups the button of the sub-mode; null when none).
    static int* GroupState(SpeakerGroup group);
    static const int* GroupList(SpeakerGroup group);
    CBtnPng* GroupButton(SpeakerGroup group) const;
    static SpeakerGroup GroupOfButton(int id);
    CKTV_OutData* Output(int output) const;
    CMusic_InData* MusicInput(int strip) const;

    // Group-link buttons (indexed by id - 6800; bound in the order 6810, 6800, 6803, 6802, 6801,
    // 6804, 6807, 6806, 6805, 6808, 6809, 6811).
    std::array<CBtnPng*, kGroupLinks> m_btnGroupLink{};
    std::array<CBitButton*, kOutputs> m_btnCover{};
    platform::Window* m_stcLinkMark = nullptr;
    CBitButton* m_btnMaster = nullptr;
    std::array<CBitButton*, kInputStrips> m_btnSource{};
    std::array<CBitButton*, kOutputs> m_btnPosLabel{};
    std::array<CSLamp*, kOutputs> m_lamp{};
    std::array<CBitButton*, 3> m_btnUnit{};
    std::array<CNumSpin*, kDelayFields> m_spinDelay{};
    std::array<CNumEdit*, kDelayFields> m_editDelay{};
    std::array<CBtnPng*, kPositions> m_btnPosition{};  // indexed by id - 6040
    std::array<CBitButton*, kOutputs> m_btnOn{};
    std::array<CBitButton*, kOutputs> m_btnPolarity{};
    std::array<CNumEdit*, kOutputs> m_editOut{};
    std::array<CNumSpin*, kOutputs> m_spinOut{};
    std::array<CBitmapSlider*, kOutputs> m_sliderOut{};
    std::array<CNumEdit*, kInputStrips> m_editIn{};
    std::array<CNumSpin*, kInputStrips + 1> m_spinIn{};
    std::array<CBitmapSlider*, kInputStrips> m_sliderIn{};
    CNumEdit* m_editMaster = nullptr;
    CNumSpin* m_spinMaster = nullptr;
    CBitmapSlider* m_sliderMaster = nullptr;
    QPixmap m_bmpBackEn;
    QPixmap m_bmpBackCn;

    // Working values of the operation under way.
    int m_nValue = 0;
    int m_nDelay = 0;
    int m_nOn = 0;
    int m_nPolarity = 0;
    int m_nSelected = -1;
    CKTV_OutData* m_pOut = nullptr;
    CMusic_InData* m_pMusic = nullptr;

    // Template places of position buttons 6053, 6052 and delay fields 6006, 6007.
    std::array<QRect, 4> m_rcCentre{};
    // Strip slot j: the slider, field and source-button rectangles of input strip j at set-up.
    std::array<std::array<QRect, 3>, kInputStrips> m_rcStripSlot{};
    std::array<int, kFocusCount> m_FocusOrder{};
    struct DelaySlot {
        CNumEdit* edit = nullptr;
        CNumSpin* spin = nullptr;
        CBtnPng* button = nullptr;
    };
    std::array<DelaySlot, kOutputs> m_DelaySlot{};
};
