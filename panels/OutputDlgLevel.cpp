// The output panel's channel settings: level (handed to the main view, which applies it to the
// link group), on/off (likewise), polarity, delay with its unit and its copy to linked outputs,
// the delay stepping of linked speaker groups, the limiter times and the page button.
#include "panels/OutputDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/DelayStepper.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/OutputGroupLayout.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Upper limit for delays computed here, for linked outputs and for stepped speaker groups; the
// lower limit is 0. The value entered for the current output itself is not clamped with it.
constexpr int kMaxDelay = 960;

}  // namespace

// Does nothing while the panel has no view or the view has no window, so the handlers can call it
// without a check of their own.
void COutputDlg::PostToView(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (!m_pView) return;
    if (platform::Window* view = m_pView->ViewWindow()) view->postMessage(msg, wParam, lParam);
}

// ---- level --------------------------------------------------------------------------------------

void COutputDlg::OnLevelField() {
    // The view sets the level of the output and of its link group, and switches it on.
    const int v = m_spinLevel->GetPos();
    m_sliderLevel->SetPos(v);
    m_spinLevel->SetPos(v);
    PostToView(WM_OUTPUT_LEVEL, static_cast<platform::WPARAM>(CurrentOutputIndex), v);
    MarkEdited();
}

void COutputDlg::OnLevelSlider() {
    const int v = m_sliderLevel->GetPos();
    // A value the spin refuses ends the handler here: nothing is posted to the view and the output
    // is not marked as edited.
    if (!SpinSet(m_spinLevel, v)) return;
    m_editLevel->editControl()->setFocus(Qt::OtherFocusReason);
    PostToView(WM_OUTPUT_LEVEL, static_cast<platform::WPARAM>(CurrentOutputIndex), v);
    MarkEdited();
}

// Unlike OnLevelField, this writes straight to the current output's data and posts nothing to the
// view.
void COutputDlg::OnLevelField2() {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int v = m_spinLevel2->GetPos();
    if (v != out->GetLevel()) {
        out->SetLevel(v);
        // A changed level switches a silent output on. Entering the level it already has changes
        // nothing, so an output that is off then stays off.
        if (out->GetOn() == 0) out->SetOn(1);
    }
    m_sliderLevel2->SetValue(v);
}

void COutputDlg::OnLevelSlider2(bool released) {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int v = m_sliderLevel2->GetValue();
    if (v != out->GetLevel()) {
        out->SetLevel(v);
        if (!SpinSet(m_spinLevel2, v)) return;
        if (out->GetOn() == 0) out->SetOn(1);
    }
    // The focus moves to the edit only when the slider is let go, not at each step of a drag.
    if (released) m_editLevel2->editControl()->setFocus(Qt::OtherFocusReason);
}

// ---- on/off and polarity ------------------------------------------------------------------------

void COutputDlg::OnOnOff() {
    // Checked means off; the view switches the output (and only that output).
    const int checked = m_btnOnOff->GetCheck() ? 0 : 1;
    m_btnOnOff->SetCheck(checked);
    // The posted state is the inverse of the check: an unchecked button (output on) becomes
    // checked and posts 0, the next click unchecks it and posts 1.
    PostToView(WM_OUTPUT_ONOFF, static_cast<platform::WPARAM>(CurrentOutputIndex), checked ? 0 : 1);
}

void COutputDlg::OnPolarity() {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int p = out->GetPolarity() ? 0 : 1;
    // The thumb id is cleared first because the slider keeps its images while the id stays the
    // same.
    m_sliderPolarity->SetBitmapThumb(0);
    m_sliderPolarity->SetBitmapThumb(p ? 1179 : 1178);
    m_btnPolarity->SetCheck(p);
    out->SetPolarity(p);
}

void COutputDlg::SetChannelOn(int n, int on) {
    CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr;
    // The setter runs only on a real change, so repeating the present state does not touch the
    // output.
    if (out && out->GetOn() != on) out->SetOn(on);
}

void COutputDlg::SetChannelPolarity(int n, int polarity) {
    CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr;
    if (out && out->GetPolarity() != polarity) out->SetPolarity(polarity);
}

void COutputDlg::ToggleChannelOn(int n) {
    if (CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr)
        out->SetOn(out->GetOn() ? 0 : 1);
}

void COutputDlg::SetChannelLevel(int n, int level) {
    CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr;
    // An equal level returns before the switch-on below, so setting the same level again leaves an
    // output that is off as it is.
    if (!out || out->GetLevel() == level) return;
    out->SetLevel(level);
    out->SetOn(1);
}

void COutputDlg::SetChannelMixIn(int input, int n, int on) {
    CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr;
    // Inputs count from 1 while the remembered levels count from 0: input 3 uses entry 2. Input 0,
    // or one past the end of the array, is ignored.
    if (!out || input < 1 || input > static_cast<int>(m_RememberedMix.size())) return;
    // Switching an input off writes 0 to the output but leaves the remembered level alone, so
    // switching it on again can bring that level back.
    out->SetMixIn(input, on ? m_RememberedMix[static_cast<std::size_t>(input - 1)] : 0);
}

// ---- delay --------------------------------------------------------------------------------------

void COutputDlg::DelayEditCommit(int v, bool setSpin) {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int old = out->GetDelay();
    if (v == old) return;
    // The spin is asked before anything is stored, so a refused value leaves the current output
    // and its linked outputs as they were. OnDelaySpin passes false because the spin already holds
    // the value.
    if (setSpin && !SpinSet(m_spinDelay, v)) return;
    out->SetDelay(v);
    // Linked outputs move by the same amount, so they keep their differences where they can.
    const int d = v - old;
    // Going from 100 to 130 gives d = 30: a linked output at 200 moves to 230, while one at 950
    // stops at 960 and from then on has lost its old difference. LinkedOutputs leaves out the
    // current output, which already has its new delay.
    for (CKTV_OutData* linked : LinkedOutputs())
        linked->SetDelay(std::clamp(linked->GetDelay() + d, 0, kMaxDelay));
}

void COutputDlg::OnDelayEdit() {
    DelayEditCommit(m_editDelay->GetValue(), true);
}

void COutputDlg::OnDelaySpin() {
    DelayEditCommit(m_spinDelay->GetPos(), false);
}

void COutputDlg::SetDelayUnit() {
    const int u = m_listDelayUnit->GetCurSel();
    if (u >= 0 && u <= 2) {
        m_editDelay->SetType(u, QString());
        // Just one of the three flags is set, the one at the chosen index; ApplyLanguage hands
        // them to the delay unit dialog.
        m_DelayUnitState = {u == 0, u == 1, u == 2};
    }
    // The index is stored even when it lies outside 0 to 2, which is why RefreshChannel checks the
    // range again before it sets the edit's type.
    DelayUnitIndex = u;
}

void COutputDlg::OnDelayUnitPopup(int unit) {
    // The popup counts units from 1 and the edit counts from 0, so unit 2 sets type 1. The unit
    // list and DelayUnitIndex do not change here.
    if (unit >= 1 && unit <= 3) m_editDelay->SetType(unit - 1, QString());
}

// The three unit spins hold the same delay number, so the position of the one that moved is copied
// to the other two without conversion. If either refuses it, the output keeps its delay. Linked
// outputs are not moved here, unlike in DelayEditCommit.
void COutputDlg::DelayFieldCommit(CNumSpin* own, CNumSpin* other1, CNumSpin* other2) {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int v = own->GetPos();
    if (!SpinSet(other1, v) || !SpinSet(other2, v)) return;
    if (v != out->GetDelay()) out->SetDelay(v);
}

void COutputDlg::OnDelayMs() {
    DelayFieldCommit(m_spinDelayUnits[0], m_spinDelayUnits[1], m_spinDelayUnits[2]);
}

void COutputDlg::OnDelayCm() {
    DelayFieldCommit(m_spinDelayUnits[1], m_spinDelayUnits[0], m_spinDelayUnits[2]);
}

void COutputDlg::OnDelayInch() {
    DelayFieldCommit(m_spinDelayUnits[2], m_spinDelayUnits[0], m_spinDelayUnits[1]);
}

// Returns pointers into OutputGroupLayout, not copies, so callers see its present state. Types
// between the ranges, such as 6, 12 or 15, belong to no group: both the flag and the member list
// are then null, and a caller must test the flag before it reads the list. Pass null for list when
// only the flag is wanted.
int* COutputDlg::SpeakerGroupFlag(int type, const int** list) {
    COutputGroupLayout& g = OutputGroupLayout;
    int* flag = nullptr;
    const int* members = nullptr;
    if (type >= 1 && type <= 5) {
        flag = &g.frontLeftFlag;
        members = g.frontLeftList;
    } else if (type >= 7 && type <= 11) {
        flag = &g.frontRightFlag;
        members = g.frontRightList;
    } else if (type == 13 || type == 14) {
        flag = &g.rearLeftFlag;
        members = g.rearLeftList;
    } else if (type == 16 || type == 17) {
        flag = &g.rearRightFlag;
        members = g.rearRightList;
    } else if (type == 19 || type == 20) {
        flag = &g.centreFlag;
        members = g.centreList;
    } else if (type == 22 || type == 23) {
        flag = &g.minusFlag;
        members = g.minusList;
    }
    if (list) *list = members;
    return flag;
}

void COutputDlg::OnDelayStep(int spinId, int step) {
    // The spin has stepped its own field, and the field's handler has set the current output's
    // delay; a linked speaker group follows by the same step in the same unit.
    const int current = CurrentOutputIndex;
    const int* members = nullptr;
    const int* flag = SpeakerGroupFlag(GetChannelSpeakerType(current), &members);
    // The members are read only when the flag is exactly 1; a null flag also means that there is
    // no list.
    if (!flag || *flag != 1) return;
    for (int k = 0; k < kOutputs; ++k) {
        const int o = members[k];
        // Entries outside the output range are skipped, and so is the current output, which would
        // otherwise be stepped twice.
        if (o >= 0 && o < kOutputs && o != current) StepOutputDelay(o, step, spinId);
    }
}

void COutputDlg::StepOutputDelay(int output, int step, int spinId) {
    CKTV_OutData* out = m_pKTVData ? m_pKTVData->GetOutput(output) : nullptr;
    if (!out) return;
    const int d = out->GetDelay();
    int next = d;
    // The millisecond spin adds the step to the stored number itself; the other two let a helper
    // work out the next number for their unit. Any other spin id leaves the delay as it is.
    if (spinId == IDC_DELAY_MS_SPIN)
        next = d + step;
    else if (spinId == IDC_DELAY_CM_SPIN)
        next = DelayStepsStepCm(d, step);
    else if (spinId == IDC_DELAY_INCH_SPIN)
        next = DelayStepsStepInch(d, step);
    // With a delay of 958, a step of 5 gives 963 and is held at 960; a further step up then finds
    // no change and writes nothing.
    next = std::clamp(next, 0, kMaxDelay);
    if (next != d) out->SetDelay(next);
}

void COutputDlg::UpdateDelayFieldsLock() {
    const platform::DialogItem* lock = item(IDC_DELAY_LOCK);
    // The fields are read-only while the lock item is shown. If the dialog has no such item, they
    // stay editable.
    const bool readOnly = lock && !lock->isHidden();
    for (CNumEdit* edit : m_editDelayUnits) edit->SetReadOnly(readOnly);
}

void COutputDlg::RefreshGroupLinkState() {
    // A speaker type without a group leaves the group link display untouched, but the lock state
    // of the delay fields is still brought up to date.
    if (const int* flag = SpeakerGroupFlag(GetChannelSpeakerType(CurrentOutputIndex), nullptr))
        OnGroupLinkState(*flag);
    UpdateDelayFieldsLock();
}

// ---- limiter ------------------------------------------------------------------------------------

void COutputDlg::LimiterCommit(int v, bool attack, bool fromEdit) {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int stored = attack ? out->GetLimitAttack() : out->GetLimitRelease();
    // An unchanged value stops here, so the release setter does not copy the limiter to the link
    // group again for nothing.
    if (v == stored) return;
    CNumEdit* edit = attack ? m_editAttack : m_editRelease;
    if (fromEdit) edit->SetValue(v);
    if (!SpinSet(attack ? m_spinAttack : m_spinRelease, v)) return;
    // The release setter also copies the limiter to the link group.
    if (attack)
        out->SetLimitAttack(v);
    else
        out->SetLimitRelease(v);
}

void COutputDlg::OnAttackEdit() {
    LimiterCommit(m_editAttack->GetValue(), true, true);
}

void COutputDlg::OnAttackSpin() {
    // The spin's handler passes true for fromEdit as well, so that the edit shows the value the
    // spin has moved to.
    LimiterCommit(m_spinAttack->GetPos(), true, true);
}

void COutputDlg::OnReleaseEdit() {
    LimiterCommit(m_editRelease->GetValue(), false, true);
}

void COutputDlg::OnReleaseSpin() {
    LimiterCommit(m_spinRelease->GetPos(), false, true);
}

// ---- page ---------------------------------------------------------------------------------------

void COutputDlg::OnPageButton() {
    PostToView(WM_OUTPUT_REFRESH, 0, 0);
}
