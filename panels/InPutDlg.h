#pragma once
// CInPutDlg: the input equaliser page. The user edits the equaliser of the music input that
// belongs to the current input source (15 bands shown: frequency, Q, gain with its slider, off
// button, and the response graph above them), picks the input source (source buttons or the
// sockets of the mode bar CInMode_Dlg that the page carries) and the analog channel mode, and sets
// the device-wide input options (second source, 1-way or 2-way).
//
// Band edits go to the music input's filters, whose setters mark their units while DeviceOnline is
// set, so the change scan sends them. Source, mode and options live in system unit 2 (and the
// view's copies of its bytes 0 and 1); every user change writes both and asks the view to send
// the unit at once. The whole-equaliser commands (bypass all, reset, parametric/graphic) ask first
// and send whole blocks through the view.
//
// The owner binds the data set (BindDataSet, before create()), creates the window from template
// 382, sets m_pView, calls ApplyLanguage (and again at each language switch) and Refresh. The main
// view holds a page but never creates its window.
//
// Split by concern: InPutDlg.cpp (controls, set-up, layout, painting, keys, message routing),
// InPutDlgLoad.cpp (loading, refresh, language, pictures), InPutDlgBands.cpp (band edits and focus
// moves), InPutDlgSources.cpp (sources, modes, options, whole-equaliser commands, edit lock).
// User-interface thread only.
#include "panels/EqBandRows.h"
#include "panels/InMode_Dlg.h"
#include "panels/InPutDlgHost.h"
#include "panels/PanelMessages.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QImage>
#include <QRect>

#include <array>

class CBitButton;
class CBitmapSlider;
class CCFStatic;
class CFilter;
class CFontStatic;
class CKTV_Data;
class CMusic_InData;
class CNumEdit;
class CNumSpin;
class CXPButton;
class QKeyEvent;

class CInPutDlg;
// The page, once its window is initialised; null before and after.
extern CInPutDlg* InputEqPage;

class CInPutDlg : public CEqPage, public CInputSourcePage {
    Q_OBJECT

public:
    static constexpr int IDD = 382;
    // The band rows (panels/EqBandRows.h).
    static constexpr EqBandIds kBandIds{.number = 3500,
                                        .freq = 3550,
                                        .freqSpin = 3700,
                                        .q = 3600,
                                        .qSpin = 3750,
                                        .gain = 3650,
                                        .gainSpin = 3800,
                                        .slider = 3850,
                                        .off = 3900};
    static constexpr int kBands = 31;
    static constexpr int kShownBands = 15;
    static constexpr int kSources = 6;  // source buttons 0-5

    enum : int {
        IDC_GAIN_CAPTION = 3881,
        IDC_EQ_MODE = 3940,
        IDC_BYPASS = 3950,
        IDC_RESET = 3951,
        IDC_GRAPH = 3952,
        IDC_SOURCE_CAPTION = 3953,
        IDC_MODE = 3956,    // 3956-3958: channel modes 0-2
        IDC_SOURCE = 3960,  // 3960-3965: sources 0-5
        IDC_SECOND_SOURCE = 3967,
        IDC_ONE_WAY = 3980,
        IDC_TWO_WAY = 3981,
    };
    // The second-source menu and its items (174-180: sources 0-5 and none).
    static constexpr int kSourceMenu = 173;
    static constexpr int ID_SECOND_SOURCE_FIRST = 174;
    static constexpr int ID_SECOND_SOURCE_LAST = 180;
    // Where the page puts its mode bar.
    static constexpr int kModeBarX = 221;
    static constexpr int kModeBarY = 462;
    // The band numbers: light grey on the page's dark ground, red while highlighted.
    static constexpr platform::COLORREF kNumberColour = platform::RGB(147, 156, 171);
    static constexpr platform::COLORREF kNumberHighlight = platform::RGB(255, 0, 0);

    explicit CInPutDlg(QWidget* parent = nullptr);
    ~CInPutDlg() override;

    // The main view; set by the owner after creating the page.
    CInPutDlgHost* m_pView = nullptr;

    // ---- CInputSourcePage
    platform::Window* PageWindow() override { return this; }
    void SelectInputSource(int source, int mode) override;

    // ---- loading, refresh, language (InPutDlgLoad.cpp)
    void BindDataSet(CKTV_Data* data);
    void LayoutBands();
    void ApplyInputFit();
    void ApplyEqLayout(int graphic);
    // Every band control, the all-bypass and mode buttons and the graph from the music input of
    // the current source; false when a stored value was refused (system command 98 queued).
    bool LoadInput();
    void Refresh(int unused);
    void RefreshSystemState();
    void ApplyLanguage();
    void ShowSourceCaption();
    void RefreshSecondSourceButton();

    // ---- bands and keys (InPutDlgBands.cpp; the band edits are the base's)
    void SetBandGainFromSlider(int b);
    void ApplyGraphDrag(int item);
    void OnGraphChanged(int item, int channel);
    void OnFocusBand(int band, int channel);
    void ShowBandOff(int off, int b) override;
    void UpdateAllBypassButton() override;
    void HighlightBandNumber(int b, int on);
    void HighlightBandNumberAndGraph(int b);
    void HighlightField(int b, int kind, int on);
    void FocusFirstField();
    void OnFocusNext(int id, int key) override;
    void FocusNextField(int id);
    void FocusPrevField(int id);
    void OnFocusPrev(int id) override;

    // ---- sources, modes, options, whole equaliser (InPutDlgSources.cpp)
    void OnSourceButton(int k);
    void OnEqModeMessage(int source);
    void ChangeMode(int mode);
    void SetModeAndSource(int mode, int source);
    void OnSecondSourceButton();
    void ChooseSecondSource(int i);
    void OnOneWay();
    void OnTwoWay();
    void ToggleAllBypass();
    void OnResetEq();
    // The owner's reset of music input `input`'s band frequencies has run (it reloads no panel):
    // a page that shows that input loads it again.
    void OnInputEqReset(int input);
    void OnEqMode();
    void ApplyEditLock();
    void LeaveLockedState();
    void DrainViewMessages();
    void OnSourceRecheck(int source);
    void OnSourceSync(int lockByte, int source);

    // ---- state and controls, for the owner and for tests
    CKTV_Data* GetDataSet() const { return m_pKTVData; }
    // The music input being shown (null while the source has none: sources 4-6).
    CMusic_InData* CurrentInput() const { return m_pCurIn; }
    CFontStatic* HighlightedNumber() const { return m_pFocusNumber; }
    CNumEdit* HighlightedEdit() const { return m_pHiliteEdit; }
    CInMode_Dlg& ModeBar() { return m_ModeBar; }
    CCFStatic* Graph() const { return m_pGraph; }
    CNumEdit* FreqEdit(int b) const { return Band(b).freq; }
    CNumEdit* QEdit(int b) const { return Band(b).q; }
    CNumEdit* GainEdit(int b) const { return Band(b).gain; }
    CNumSpin* FreqSpin(int b) const { return Band(b).freqSpin; }
    CNumSpin* QSpin(int b) const { return Band(b).qSpin; }
    CNumSpin* GainSpin(int b) const { return Band(b).gainSpin; }
    CBitmapSlider* Slider(int b) const { return Band(b).slider; }
    CXPButton* OffButton(int b) const { return Band(b).off; }
    CFontStatic* BandNumber(int b) const { return Band(b).number; }
    CBitButton* Button(int id) const;
    // The template rectangles the layout remembered (a slider takes its channel picture's size).
    QRect SliderHome(int b) const { return m_rcSliderHome[static_cast<std::size_t>(b)]; }
    QRect GainEditHome(int b) const { return m_rcGainHome[static_cast<std::size_t>(b)]; }
    QRect SourceHome(int i) const { return m_rcSourceHome[static_cast<std::size_t>(i)]; }
    const platform::Menu& SourceMenu() const { return m_SourceMenu; }

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    // The mode bar keeps the picture under it.
    void OnPicturePainted(const QImage& picture) override;

private:
    using BandControls = EqBandControls;
    const BandControls& Band(int b) const;
    void BindControls();
    void SetupBand(int b);
    // The music input of the current source again (null for sources without one).
    CMusic_InData* FetchCurrentInput();
    // ---- CEqPage
    bool FetchChannel() override { return FetchCurrentInput() != nullptr; }
    CFilter* CurrentBandFilter(int b) override;
    void ShowBandEdited(int b, BandValue kind) override;
    // The default-data command is queued.
    void OnValueRefused() override;
    int GraphicMode() const override;
    void FocusHighlightedEdit();
    // Unchecks the source button of a source (none for 6).
    void UncheckSourceButton(int source);
    // Shows the source buttons that mode `oldMode` hid.
    void ShowButtonsHiddenBy(int oldMode);
    void EnableBandArea(bool enable);

    CBitButton* m_btnOneWay = nullptr;
    CBitButton* m_btnTwoWay = nullptr;
    CBitButton* m_btnGainCaption = nullptr;
    std::array<CBitButton*, 3> m_btnMode{};
    CBitButton* m_btnEqMode = nullptr;
    CBitButton* m_btnReset = nullptr;
    CBitButton* m_btnBypass = nullptr;
    std::array<CBitButton*, kSources> m_btnSource{};
    CBitButton* m_btnSecondSource = nullptr;
    CBitButton* m_btnSourceCaption = nullptr;

    CKTV_Data* m_pKTVData = nullptr;
    CMusic_InData* m_pCurIn = nullptr;
    CFilter* m_pCurFilter = nullptr;
    CCFStatic* m_pGraph = nullptr;
    int m_nFreq = 0, m_nQCode = 0, m_nGainCode = 0, m_bOff = 0, m_bAllFlat = 0, m_bGraphic = 0;
    CFontStatic* m_pFocusNumber = nullptr;
    CNumEdit* m_pHiliteEdit = nullptr;
    CInMode_Dlg m_ModeBar;
    std::array<QRect, kSources> m_rcSourceHome{};
    std::array<QRect, kBands> m_rcSliderRaised{};
    std::array<QRect, kBands> m_rcSliderHome{};
    std::array<QRect, kBands> m_rcGainHome{};
    std::array<QRect, kBands> m_rcFreqPlace{};
    platform::Menu m_SourceMenu;
};
