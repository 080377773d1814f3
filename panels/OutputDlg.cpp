// The output panel's controls and their set-up, its painting and the routing of the messages its
// controls send to the handlers of the other files of the class.
#include "panels/OutputDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "platform/DialogItem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

using platform::LPARAM;
using platform::LRESULT;
using platform::RGB;
using platform::WPARAM;

// Both values are globals, so they are shared by all instances of the panel and outlast each of
// them.
int DelayUnitIndex = 0;
int PositionSelectMode = 0;

namespace {

// The Chinese picture has the higher number, and LoadPictures takes the Chinese id first.
constexpr int kBackgroundCn = 287;
constexpr int kBackgroundEn = 286;

}  // namespace

COutputDlg::COutputDlg(QWidget* parent) : CEqPage(IDD, parent, kBandIds, kBands, true) {}

// Empties the drop lists that were bound, then detaches the band sliders from the filters of all
// outputs, not just the one on show. The model lock is held over the whole loop, so no other
// thread that takes it sees the filters half detached.
COutputDlg::~COutputDlg() {
    for (CComBoxBtn* list : {m_listHpfFamily, m_listHpfPreset, m_listHpfSlope, m_listLpfFamily,
                             m_listLpfPreset, m_listLpfSlope, m_listDelayUnit})
        if (list) list->ResetContent();
    // The data set outlives the panel: its filters must not keep pointers to the band sliders.
    if (m_pKTVData) {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < kOutputs; ++o) {
            CKTV_OutData* out = m_pKTVData->GetOutput(o);
            if (!out) continue;
            for (int b = 0; b < kBands; ++b) UnhookBandSliders(m_band, out->GetBand(b));
        }
    }
}

// Takes a Windows show command but knows two cases: 0 (SW_HIDE) hides, and any other value, such
// as 5 (SW_SHOW), shows.
void COutputDlg::ShowPanel(int nCmdShow) {
    setVisible(nCmdShow != 0);
}

// Binding comes first, because until then the member pointers lead to no controls for the set-up
// to work on.
bool COutputDlg::onInitDialog() {
    BindControls();
    LoadPictures(kBackgroundCn, kBackgroundEn);
    // The panel starts with no number field, highlighted edit or slider recorded as focused.
    m_pFocusNumber = nullptr;
    m_pHiliteEdit = nullptr;
    m_pFocusSlider = nullptr;
    SetupControls();
    // With click focus, a click on the bare panel takes the keyboard focus away from an edit
    // field, while the Tab key does not stop at the panel itself.
    setFocusPolicy(Qt::ClickFocus);
    setKeyFilter(true);
    return true;
}

// ---- binding ------------------------------------------------------------------------------------

void COutputDlg::BindControls() {
    BindBandRows(*this, kBandIds, m_band);
    m_pGraph = bind<CCFStatic>(IDC_GRAPH);
    m_btnAllBypass = bind<CXPButton>(IDC_ALL_BYPASS);
    m_btnEqMode = bind<CXPButton>(IDC_EQ_MODE);
    m_btnResetEq = bind<CXPButton>(IDC_RESET_EQ);
    m_btnOnOff = bind<CBitButton>(IDC_ON_OFF);
    m_btnPolarity = bind<CBitButton>(IDC_POLARITY);
    m_editLevel = bind<CNumEdit>(IDC_LEVEL);
    m_spinLevel = bind<CNumSpin>(IDC_LEVEL_SPIN);
    m_sliderLevel = bind<CBitmapSlider>(IDC_LEVEL_SLIDER);
    m_editDelay = bind<CNumEdit>(IDC_DELAY);
    m_spinDelay = bind<CNumSpin>(IDC_DELAY_SPIN);
    m_listDelayUnit = bind<CComBoxBtn>(IDC_DELAY_UNIT);
    m_editHpf = bind<CNumEdit>(IDC_HPF_FREQ);
    m_spinHpf = bind<CNumSpin>(IDC_HPF_SPIN);
    m_editLpf = bind<CNumEdit>(IDC_LPF_FREQ);
    m_spinLpf = bind<CNumSpin>(IDC_LPF_SPIN);
    m_listHpfFamily = bind<CComBoxBtn>(IDC_HPF_FAMILY);
    m_listHpfSlope = bind<CComBoxBtn>(IDC_HPF_SLOPE);
    m_listLpfFamily = bind<CComBoxBtn>(IDC_LPF_FAMILY);
    m_listLpfSlope = bind<CComBoxBtn>(IDC_LPF_SLOPE);
    m_listHpfPreset = bind<CComBoxBtn>(IDC_HPF_PRESET);
    m_listLpfPreset = bind<CComBoxBtn>(IDC_LPF_PRESET);
    m_editLevel2 = bind<CNumEdit>(IDC_LEVEL2);
    m_spinLevel2 = bind<CNumSpin>(IDC_LEVEL2_SPIN);
    m_sliderLevel2 = bind<CBitmapSlider>(IDC_LEVEL2_SLIDER);
    // Relies on consecutive ids in the order ms, cm, inch, for the fields and for the spins alike:
    // index 1 must be the control that onCommand routes to OnDelayCm.
    for (int u = 0; u < 3; ++u) {
        m_editDelayUnits[u] = bind<CNumEdit>(IDC_DELAY_MS + u);
        m_spinDelayUnits[u] = bind<CNumSpin>(IDC_DELAY_MS_SPIN + u);
    }
    m_editAttack = bind<CNumEdit>(IDC_ATTACK);
    m_spinAttack = bind<CNumSpin>(IDC_ATTACK_SPIN);
    m_editRelease = bind<CNumEdit>(IDC_RELEASE);
    m_spinRelease = bind<CNumSpin>(IDC_RELEASE_SPIN);
    m_sliderPolarity = bind<CBitmapSlider>(IDC_POLARITY_INDICATOR);
    // The position buttons also need an unbroken run of ids, which onCommand tests as one range.
    for (int i = 0; i < kPositions; ++i) m_btnPosition[i] = bind<CBtnPng>(IDC_POSITION_FIRST + i);
    m_btnLanguage = bind<CBitButton>(IDC_LANGUAGE);
    m_btnInputSource = bind<CBitButton>(IDC_INPUT_SOURCE);
    m_btnPage = bind<CBitButton>(IDC_PAGE);
}

// ---- routing ------------------------------------------------------------------------------------

bool COutputDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    const int n = static_cast<int>(id);
    // The range is half open: with first 100 and count 24 it accepts 100 to 123.
    auto in = [n](int first, int count = kBands) { return n >= first && n < first + count; };
    if (code == 0) {
        // The handler receives the control id itself, not the button's index; the comma expression
        // then returns true.
        if (in(IDC_POSITION_FIRST, kPositions)) return OnPositionButton(n), true;
        switch (n) {
            case IDC_ALL_BYPASS:
                ToggleAllBypass();
                return true;
            case IDC_EQ_MODE:
                OnEqMode();
                return true;
            case IDC_RESET_EQ:
                OnResetEq();
                return true;
            // An edit field and its spin share one handler here, so the handler is not told which
            // of the two changed. Delay, attack and release have separate handlers for edit and
            // spin.
            case IDC_HPF_FREQ:
            case IDC_HPF_SPIN:
                SetHpfFreq();
                return true;
            case IDC_LPF_FREQ:
            case IDC_LPF_SPIN:
                SetLpfFreq();
                return true;
            case IDC_LEVEL:
            case IDC_LEVEL_SPIN:
                OnLevelField();
                return true;
            case IDC_LEVEL2:
            case IDC_LEVEL2_SPIN:
                OnLevelField2();
                return true;
            case IDC_ON_OFF:
                OnOnOff();
                return true;
            case IDC_POLARITY:
                OnPolarity();
                return true;
            case IDC_DELAY:
                OnDelayEdit();
                return true;
            case IDC_DELAY_SPIN:
                OnDelaySpin();
                return true;
            // The three unit fields each have their own handler, apart from the single delay field
            // with its unit list above.
            case IDC_DELAY_MS:
            case IDC_DELAY_MS_SPIN:
                OnDelayMs();
                return true;
            case IDC_DELAY_CM:
            case IDC_DELAY_CM_SPIN:
                OnDelayCm();
                return true;
            case IDC_DELAY_INCH:
            case IDC_DELAY_INCH_SPIN:
                OnDelayInch();
                return true;
            case IDC_ATTACK:
                OnAttackEdit();
                return true;
            case IDC_ATTACK_SPIN:
                OnAttackSpin();
                return true;
            case IDC_RELEASE:
                OnReleaseEdit();
                return true;
            case IDC_RELEASE_SPIN:
                OnReleaseSpin();
                return true;
            case IDC_PAGE:
                OnPageButton();
                return true;
            default:
                break;
        }
    } else if (code == platform::CBN_SELCHANGE) {
        // Drop lists are served on a selection change only; their other notifications go on to
        // CEqPage.
        switch (n) {
            case IDC_HPF_FAMILY:
                SetHpfFamily();
                return true;
            case IDC_HPF_SLOPE:
                SetHpfSlope();
                return true;
            case IDC_LPF_FAMILY:
                SetLpfFamily();
                return true;
            case IDC_LPF_SLOPE:
                SetLpfSlope();
                return true;
            case IDC_HPF_PRESET:
                SetHpfPresetFreq();
                return true;
            case IDC_LPF_PRESET:
                return true;
            case IDC_DELAY_UNIT:
                SetDelayUnit();
                return true;
            default:
                break;
        }
    }
    return CEqPage::onCommand(id, code, lParam);
}

// Takes the messages that the controls and other panels send with their data in wParam and lParam.
// What is not listed goes to CEqPage.
LRESULT COutputDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Depending on the message this is a control id or another small number, so it is narrowed
    // once for all the handlers.
    const int w = static_cast<int>(wParam);
    switch (msg) {
        case WM_DROPLIST_SELECT:
            OnDropListSelect(w);
            return 0;
        case WM_GRAPH_CHANGED:
            ApplyGraphDrag(w);
            return 0;
        case WM_FOCUS_BAND:
            OnFocusBand(w);
            return 0;
        // Tracking arrives while the thumb is being dragged, changed when it is let go, and the
        // released flag passes that difference on. For the fourth band slider on release, the call
        // is SetBandGainFromSlider(3, true).
        case WM_SLIDER_TRACKING:
        case WM_SLIDER_CHANGED: {
            const bool released = msg == WM_SLIDER_CHANGED;
            if (w >= kBandIds.slider && w < kBandIds.slider + kBands)
                SetBandGainFromSlider(w - kBandIds.slider, released);
            else if (w == IDC_LEVEL_SLIDER)
                OnLevelSlider();
            else if (w == IDC_LEVEL2_SLIDER)
                OnLevelSlider2(released);
            // Slider messages end here with 1, even for an id that matches none of the branches,
            // so CEqPage never receives them from this panel.
            return 1;
        }
        case WM_NUMSPIN_DELTA:
            // The cast to a signed int keeps the direction of the step, so a negative delta
            // arrives as a negative number.
            OnDelayStep(w, static_cast<int>(lParam));
            return 0;
        case WM_STRIP_SELECT:
            // The choice is taken from lParam; wParam is not used for this message.
            OnDelayUnitPopup(static_cast<int>(lParam));
            return 0;
        case WM_PASTE_CHANNEL:
            OnPasteChannel(w, static_cast<int>(lParam));
            return 0;
        case WM_LINK_GROUPS_CHANGED:
            OnLinkGroupsChanged(w);
            return 0;
        default:
            break;
    }
    return CEqPage::onMessage(msg, wParam, lParam);
}
