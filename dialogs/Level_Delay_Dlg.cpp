/*
 * Sets up the level-and-delay panel, fills its controls from the model and passes its commands and
 * messages on to the handlers. The panel publishes itself in LevelDelayPanel during initialisation
 * and withdraws on destruction. Refresh reads the system units under ModelMutex and the strips
 * through m_pKTVData, then rebuilds visibility, delay slots, group links and unit in an order in
 * which each step rests on the one before. Edits go the other way: onCommand and onMessage turn a
 * control id into a strip, output or field index for the handlers. Those share working members
 * such as m_nValue and m_pOut, which hold only the latest operation's values.
 */
#include "dialogs/Level_Delay_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/SLamp.h"
#include "controls/skin/SpinBtn.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

using namespace platform;

int DelayUnit = 1;
CLevel_Delay_Dlg* LevelDelayPanel = nullptr;

namespace {

// Position labels: 4200 + position (English), 4230 + position (Chinese); 4200 is blank.
constexpr int kLabelEn = 4200;
// Each position has its two pictures 30 apart: position 6 is 4206 in English and 4236 in Chinese.
constexpr int kLabelCn = 4230;

}  // namespace

CLevel_Delay_Dlg::CLevel_Delay_Dlg(QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {
    // The panel itself takes the focus (Escape gives it to the panel).
    setFocusPolicy(Qt::ClickFocus);
}

CLevel_Delay_Dlg::~CLevel_Delay_Dlg() {
    // The pointer is cleared only if it still names this panel, so destroying an older panel does
    // not withdraw a newer one that has initialised since.
    if (LevelDelayPanel == this) LevelDelayPanel = nullptr;
}

// Null until the owner has set m_pKTVData, so callers test the result. The output number itself is
// not checked here.
CKTV_OutData* CLevel_Delay_Dlg::Output(int output) const {
    return m_pKTVData ? m_pKTVData->GetOutput(output) : nullptr;
}

// Strips 4 and 5 have no music input in the data set and give null, like any strip outside 0-3.
CMusic_InData* CLevel_Delay_Dlg::MusicInput(int strip) const {
    if (!m_pKTVData || strip < 0 || strip >= kDataInputStrips) return nullptr;
    return m_pKTVData->GetMusicIn(strip);
}

int CLevel_Delay_Dlg::PositionOf(int output) {
    // An output out of range reads as position 0, the same as an output with no speaker, so
    // callers need to handle one case only.
    if (output < 0 || output >= kOutputs) return 0;
    return GetChannelSpeakerType(output);
}

int CLevel_Delay_Dlg::PositionLabelOf(int output, bool chinese) {
    int position = PositionOf(output);
    if (position < 0 || position > kMaxSpeakerType) position = 0;
    return (chinese ? kLabelCn : kLabelEn) + position;
}

// ---- creation ------------------------------------------------------------------------------

bool CLevel_Delay_Dlg::onInitDialog() {
    BindControls();
    ComposeBackgrounds();
    // Published after BindControls, so a message posted through this pointer finds the control
    // members already bound.
    LevelDelayPanel = this;
    SetupControls();
    // The master and unit buttons take their faces from the language switch; they get them at
    // once so that no button shows without a picture before the first switch.
    ApplyLanguage();
    ClearLamps();
    setKeyFilter(true);
    if (m_editMaster) m_editMaster->setFocus();
    return false;
}

// ---- loading ---------------------------------------------------------------------------------

void CLevel_Delay_Dlg::SetMasterOnCheck() {
    // The flag is copied under the lock and shown after its release, so no control code runs while
    // ModelMutex is held. Refresh follows the same pattern.
    int on = 0;
    {
        std::lock_guard lock(ModelMutex());
        on = SystemUnit5.masterOn;
    }
    if (m_btnMaster) m_btnMaster->SetCheck(on);
}

void CLevel_Delay_Dlg::Refresh() {
    // Master.
    {
        int volume = 0;
        {
            std::lock_guard lock(ModelMutex());
            volume = SystemUnit5.masterVolume.getSigned();
        }
        if (m_spinMaster) m_spinMaster->SetPos(volume);
        if (m_sliderMaster) m_sliderMaster->SetValue(volume);
        SetMasterOnCheck();
    }
    int linkActive = 0;
    {
        std::lock_guard lock(ModelMutex());
        linkActive = LinkGroupsChanged;
    }
    if (m_stcLinkMark) m_stcLinkMark->setVisible(linkActive != 0);

    // Input strips 0-3.
    for (int j = 0; j < kDataInputStrips; ++j) {
        m_pMusic = MusicInput(j);
        // Without a data object the strip keeps what it showed; the rest of the load still runs.
        if (!m_pMusic) continue;
        m_nValue = m_pMusic->GetLevel();
        if (m_spinIn[j]) {
            m_spinIn[j]->SetPos(m_nValue);
            m_spinIn[j]->setEnabled(true);
        }
        if (m_sliderIn[j]) {
            m_sliderIn[j]->SetValue(m_nValue);
            m_sliderIn[j]->Enable(true);
        }
    }
    // Strips 4 and 5 were not touched by the loop above; only their visibility depends on the
    // device settings.
    ShowAuxStrips();
    // Dropped directly rather than through SelectOutput; the highlight goes when every position
    // button is unchecked further down.
    m_nSelected = -1;

    // Output strips.
    const bool chinese = ChineseUi != 0;
    for (int i = 0; i < kOutputs; ++i) {
        m_pOut = Output(i);
        if (!m_pOut) continue;
        m_nValue = m_pOut->GetLevel();
        if (m_spinOut[i]) m_spinOut[i]->SetPos(m_nValue);
        if (m_sliderOut[i]) {
            m_sliderOut[i]->SetValue(m_nValue);
            m_sliderOut[i]->show();
        }
        if (m_editOut[i]) m_editOut[i]->ShowEdit(CNumEdit::SW_SHOW);
        if (m_btnOn[i]) {
            m_btnOn[i]->ShowButton(CButton::SW_SHOW);
            m_btnOn[i]->SetCheck(m_pOut->GetOn());
        }
        if (m_btnPolarity[i]) {
            m_btnPolarity[i]->ShowButton(CButton::SW_SHOW);
            m_btnPolarity[i]->SetCheck(m_pOut->GetPolarity());
        }
        const int label = PositionLabelOf(i, chinese);
        if (m_btnPosLabel[i]) m_btnPosLabel[i]->SetDisabledBitmaps(label, label);
    }
    // Has to follow the loop, which shows the controls of every output: run earlier, its hiding of
    // outputs without a position would be undone.
    ShowOutputStrips();

    // Delays: every field and position button hidden, then those of the outputs' positions.
    for (CNumEdit* edit : m_editDelay) {
        if (!edit) continue;
        edit->ShowEdit(CNumEdit::SW_HIDE);
        // Every field is unlocked here because RefreshGroupLinks only sets read-only and never
        // lifts it; without this a field would stay locked after its group was unlinked or
        // changed.
        edit->SetReadOnly(false);
    }
    for (CBtnPng* button : m_btnPosition) {
        if (!button) continue;
        button->ShowButton(CButton::SW_HIDE);
        button->SetCheck(0);
    }
    for (int i = 0; i < kOutputs; ++i) {
        m_pOut = Output(i);
        if (!m_pOut) continue;
        m_nDelay = m_pOut->GetDelay();
        // Binding comes before the spin is used: the slot may still hold the spin of the output's
        // former position.
        BindDelaySlot(PositionOf(i), i);
        // A stored delay above the range is clamped by the spin after its question; the panel
        // goes on whatever the answer.
        if (m_DelaySlot[i].spin) m_DelaySlot[i].spin->SetPos(m_nDelay);
    }
    // Needs all slots bound, since the fields of a linked group are reached through m_DelaySlot.
    RefreshGroupLinks();
    // Passing the unit already in force marks its button and gives every field its value type
    // again.
    SetDelayUnit(DelayUnit);
}

// ---- strips ----------------------------------------------------------------------------------

void CLevel_Delay_Dlg::MoveStrip(int strip, int slot) {
    // The strip takes the places that strip number `slot` had at set-up. As these rectangles stay
    // fixed, moves can be repeated in any order without adding up.
    if (strip < 0 || strip >= kInputStrips || slot < 0 || slot >= kInputStrips) return;
    if (m_sliderIn[strip]) m_sliderIn[strip]->setGeometry(m_rcStripSlot[slot][0]);
    if (m_editIn[strip]) m_editIn[strip]->setGeometry(m_rcStripSlot[slot][1]);
    if (m_btnSource[strip]) m_btnSource[strip]->setGeometry(m_rcStripSlot[slot][2]);
    update();
}

void CLevel_Delay_Dlg::ShowStrip(int strip, bool show) {
    if (strip < 0 || strip >= kInputStrips) return;
    if (m_sliderIn[strip]) m_sliderIn[strip]->setVisible(show);
    if (m_editIn[strip]) m_editIn[strip]->ShowEdit(show ? CNumEdit::SW_SHOW : CNumEdit::SW_HIDE);
    if (m_btnSource[strip])
        m_btnSource[strip]->ShowButton(show ? CButton::SW_SHOW : CButton::SW_HIDE);
}

// Closes the gaps that hidden optional inputs leave, so the remaining strips fill the slots from
// the left in their own order. In optionalInputs bit 0 stands for Phone (strip 2) and bit 1 for
// S/PDIF (strip 0). Strips 4 and 5 are only moved here; whether they show is up to ShowAuxStrips.
void CLevel_Delay_Dlg::LayoutInputStrips() {
    int optional = 0;
    {
        std::lock_guard lock(ModelMutex());
        optional = SystemUnit2.optionalInputs;
    }
    switch (optional) {
        case 0:  // neither S/PDIF nor Phone
            ShowStrip(0, false);
            ShowStrip(2, false);
            MoveStrip(1, 0);
            MoveStrip(3, 1);
            MoveStrip(4, 2);
            MoveStrip(5, 3);
            break;
        // With strip 0 gone, each later strip moves one slot down: strip 1 to slot 0, up to strip
        // 5 to slot 4.
        case 1:  // Phone only
            ShowStrip(0, false);
            ShowStrip(2, true);
            MoveStrip(1, 0);
            MoveStrip(2, 1);
            MoveStrip(3, 2);
            MoveStrip(4, 3);
            MoveStrip(5, 4);
            break;
        // Strip 0 needs no move, as no case here takes it out of slot 0. Strip 1 goes back to slot
        // 1 because cases 0 and 1 shift it.
        case 2:  // S/PDIF only
            ShowStrip(0, true);
            ShowStrip(2, false);
            MoveStrip(1, 1);
            MoveStrip(3, 2);
            MoveStrip(4, 3);
            MoveStrip(5, 4);
            break;
        case 3:  // both
            ShowStrip(0, true);
            ShowStrip(2, true);
            for (int j = 0; j < kInputStrips; ++j) MoveStrip(j, j);
            break;
        // An unknown value leaves the layout as it was.
        default:
            break;
    }
}

// Each mode from 0 to 2 leaves one strip fewer, strip 5 going first and then strip 4. Any other
// value changes nothing.
void CLevel_Delay_Dlg::ShowAuxStrips() {
    switch (SelectedInputPage) {  // the analog channel mode (byte 1 of system unit 2)
        case 0:
            ShowStrip(4, true);
            ShowStrip(5, true);
            break;
        case 1:
            ShowStrip(4, true);
            ShowStrip(5, false);
            break;
        case 2:
            ShowStrip(4, false);
            ShowStrip(5, false);
            break;
        default:
            break;
    }
}

// Hides the controls of outputs without a position but does not show those of placed ones; Refresh
// does that before calling. Lamp and cover are set both ways, the cover appearing exactly where
// the strip is hidden.
void CLevel_Delay_Dlg::ShowOutputStrips() {
    for (int i = 0; i < kOutputs; ++i) {
        const bool placed = PositionOf(i) != 0;
        if (!placed) {
            if (m_editOut[i]) m_editOut[i]->ShowEdit(CNumEdit::SW_HIDE);
            if (m_sliderOut[i]) m_sliderOut[i]->hide();
            if (m_btnOn[i]) m_btnOn[i]->ShowButton(CButton::SW_HIDE);
            if (m_btnPolarity[i]) m_btnPolarity[i]->ShowButton(CButton::SW_HIDE);
        }
        if (m_lamp[i]) m_lamp[i]->setVisible(placed);
        if (m_btnCover[i]) m_btnCover[i]->ShowButton(placed ? CButton::SW_HIDE : CButton::SW_SHOW);
    }
}

// ---- messages --------------------------------------------------------------------------------

bool CLevel_Delay_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    // Only notification code 0 is handled here. A field and its spin lead to the same handler, and
    // the id less its base is the index: 3034 and 3044 both mean output 4. Input spin 3016 lies
    // outside the strip range and goes to the base class.
    if (code != 0) return Dialog::onCommand(id, code, lParam);
    const int n = static_cast<int>(id);
    if (n == IdMasterEdit || n == IdMasterSpin) {
        OnMasterVolume();
    } else if (n == IdMasterButton) {
        OnMasterMute();
    } else if (n >= IdInputEdit && n < IdInputEdit + kInputStrips) {
        OnInputGain(n - IdInputEdit);
    } else if (n >= IdInputSpin && n < IdInputSpin + kInputStrips) {
        OnInputGain(n - IdInputSpin);
    } else if (n >= IdOutputEdit && n < IdOutputEdit + kOutputs) {
        OnOutputLevel(n - IdOutputEdit);
    } else if (n >= IdOutputSpin && n < IdOutputSpin + kOutputs) {
        OnOutputLevel(n - IdOutputSpin);
    } else if (n >= IdOnButton && n < IdOnButton + kOutputs) {
        OnOutputOn(n - IdOnButton);
    } else if (n >= IdPolarityButton && n < IdPolarityButton + kOutputs) {
        OnPolarity(n - IdPolarityButton);
    } else if (n >= IdSourceButton && n < IdSourceButton + kInputStrips) {
        SelectSource(n - IdSourceButton);
    } else if (n >= IdDelayEdit && n < IdDelayEdit + kDelayFields) {
        OnDelayEdit(n - IdDelayEdit);
    } else if (n >= IdDelaySpin && n < IdDelaySpin + kDelayFields) {
        OnDelayEdit(n - IdDelaySpin);
    } else if (n >= IdUnitMs && n <= IdUnitInch) {
        // Units count from 1, so ids 2683, 2684 and 2685 become 1, 2 and 3.
        OnUnitButton(n - IdUnitMs + 1);
    } else if (n >= IdPositionButton && n < IdPositionButton + kPositions) {
        // Position and group-link buttons pass their whole id, because their handlers look the
        // button up by id.
        OnPositionButton(n);
    } else if (n >= IdGroupLink && n < IdGroupLink + kGroupLinks) {
        OnGroupLink(n);
    } else {
        return Dialog::onCommand(id, code, lParam);
    }
    return true;
}

LRESULT CLevel_Delay_Dlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // A finished slider change may move the focus to the strip's field; while the slider is
        // still being dragged the flag is false and the focus stays.
        case WM_SLIDER_CHANGED:
            OnSliderChanged(static_cast<int>(wParam), true);
            return 1;
        case WM_SLIDER_TRACKING:
            OnSliderChanged(static_cast<int>(wParam), false);
            return 1;
        case WM_CONTROL_MOUSEOVER:
            OnControlMouseOver(static_cast<int>(lParam));
            return 0;
        case WM_INPUT_SOURCE_RECHECK:
            OnSourceRecheck(static_cast<int>(lParam));
            return 0;
        case WM_INPUT_SOURCE_SYNC:
            OnSourceSync(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_NUMSPIN_DELTA:
            OnSpinDelta(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_FOCUS_NEXT:
            OnFocusNext(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}
