// The level-and-delay panel: every output's delay in a field placed at its speaker position on
// the car picture, the delay units, the position buttons and the group links that move the
// delays of a speaker group together.
#include "dialogs/Level_Delay_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BtnPng.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/DelayStepper.h"
#include "model/KTV_OutData.h"
#include "model/OutputGroupLayout.h"
#include "model/SpeakerTypeTable.h"

#include <algorithm>

using namespace platform;

namespace {

// The largest step code: 960 steps of 1/48 ms are 20 ms.
constexpr int kDelayMax = 960;

// What a speaker position binds: its delay field (0-14), its position button and the first of
// the button's images.
struct PositionBinding {
    int field;
    int button;
    int image;
};
// Indexed by position. Several positions share a field but each has its own button: 2, 4, 5 and 6
// all use field 1, with buttons 6041, 6043, 6044 and 6045. Button ids do not follow the position
// throughout: 13-18 use 6055-6060 and 19-21 use 6052-6054, so an id has to be looked up here and
// not calculated.
constexpr PositionBinding kPositionBindings[kMaxSpeakerType + 1] = {
    {-1, -1, 0},       // 0 none
    {0, 6040, 7100},   // 1 front left tweeter
    {1, 6041, 7103},   // 2 front left midrange
    {2, 6042, 7106},   // 3 front left woofer
    {1, 6043, 7103},   // 4 front left mid and tweeter
    {1, 6044, 7103},   // 5 front left mid and woofer
    {1, 6045, 7103},   // 6 front left full range
    {3, 6046, 7110},   // 7 front right tweeter
    {4, 6047, 7113},   // 8 front right midrange
    {5, 6048, 7116},   // 9 front right woofer
    {4, 6049, 7113},   // 10 front right mid and tweeter
    {4, 6050, 7113},   // 11 front right mid and woofer
    {4, 6051, 7113},   // 12 front right full range
    {8, 6055, 7100},   // 13 rear left tweeter
    {9, 6056, 7106},   // 14 rear left woofer
    {9, 6057, 7106},   // 15 rear left full range
    {10, 6058, 7110},  // 16 rear right tweeter
    {11, 6059, 7116},  // 17 rear right woofer
    {11, 6060, 7116},  // 18 rear right full range
    {6, 6052, 7120},   // 19 centre tweeter
    {7, 6053, 7123},   // 20 centre woofer
    {7, 6054, 7123},   // 21 centre full range
    {12, 6061, 585},   // 22 left subwoofer
    {13, 6062, 588},   // 23 right subwoofer
    {14, 6063, 582},   // 24 subwoofer
};

// Position 0 gives null just like an unknown one, so the row for 0 is never handed out and the
// lookups below fall back to -1 or 0.
const PositionBinding* BindingOf(int position) {
    if (position < 1 || position > kMaxSpeakerType) return nullptr;
    return &kPositionBindings[position];
}

// Unit 1-3 -> the fields' value type.
int UnitType(int unit) {
    switch (unit) {
        case 1:
            return NUM_DELAY_MS;
        case 2:
            return NUM_DELAY_CM;
        case 3:
            return NUM_DELAY_INCH;
        default:
            return -1;
    }
}

// The front groups' sub-mode -> the group-link button that stands for them.
int FrontButton(bool left, int mode) {
    // Modes count from 1, so entry 0 is filler. Mode 4 stands for the first id of the group and
    // modes 1-3 for the next three; each right-hand id is the left-hand one plus 4. A mode outside
    // 1-4 gives 0, for which GroupLinkButton returns null.
    static constexpr int kLeft[5] = {0, 6801, 6802, 6803, 6800};
    static constexpr int kRight[5] = {0, 6805, 6806, 6807, 6804};
    if (mode < 1 || mode > 4) return 0;
    return left ? kLeft[mode] : kRight[mode];
}

}  // namespace

// ---- tables ----------------------------------------------------------------------------------

int CLevel_Delay_Dlg::DelayFieldOf(int position) {
    const PositionBinding* b = BindingOf(position);
    return b ? b->field : -1;
}

int CLevel_Delay_Dlg::PositionButtonIdOf(int position) {
    const PositionBinding* b = BindingOf(position);
    return b ? b->button : -1;
}

int CLevel_Delay_Dlg::PositionImageOf(int position) {
    const PositionBinding* b = BindingOf(position);
    return b ? b->image : 0;
}

CBtnPng* CLevel_Delay_Dlg::PositionButton(int position) const {
    const int id = PositionButtonIdOf(position);
    // The array is indexed by button id, not by position: position 13 has button 6055 and so index
    // 15.
    return id < 0 ? nullptr : At(m_btnPosition, id - IdPositionButton);
}

CNumEdit* CLevel_Delay_Dlg::DelaySlotEdit(int output) const {
    return (output >= 0 && output < kOutputs) ? m_DelaySlot[output].edit : nullptr;
}

CBtnPng* CLevel_Delay_Dlg::DelaySlotButton(int output) const {
    return (output >= 0 && output < kOutputs) ? m_DelaySlot[output].button : nullptr;
}

// Only positions that share a side or place with others form a group. The full-range positions 6,
// 12, 15, 18 and 21 and the single subwoofer 24 belong to none, so their delays are never linked.
CLevel_Delay_Dlg::SpeakerGroup CLevel_Delay_Dlg::GroupOf(int position) {
    if (position == 19 || position == 20) return GroupCentre;
    if (position >= 1 && position <= 5) return GroupFrontLeft;
    if (position >= 7 && position <= 11) return GroupFrontRight;
    if (position == 13 || position == 14) return GroupRearLeft;
    if (position == 16 || position == 17) return GroupRearRight;
    if (position == 22 || position == 23) return GroupSubwoofers;
    return GroupNone;
}

// The reverse of GroupButton. All four buttons of a front group lead to the same group, whichever
// sub-mode is in force.
CLevel_Delay_Dlg::SpeakerGroup CLevel_Delay_Dlg::GroupOfButton(int id) {
    if (id == 6810) return GroupCentre;
    if (id >= 6800 && id <= 6803) return GroupFrontLeft;
    if (id >= 6804 && id <= 6807) return GroupFrontRight;
    if (id == 6808) return GroupRearLeft;
    if (id == 6809) return GroupRearRight;
    if (id == 6811) return GroupSubwoofers;
    return GroupNone;
}

// Points into the shared OutputGroupLayout, so a write through the result changes the layout
// itself. The panel reads a negative state as no such group at present, 0 as unlinked and 1 as
// linked. GroupNone gives null, which callers must rule out before they dereference.
int* CLevel_Delay_Dlg::GroupState(SpeakerGroup group) {
    COutputGroupLayout& g = OutputGroupLayout;
    switch (group) {
        case GroupCentre:
            return &g.centreFlag;
        case GroupFrontLeft:
            return &g.frontLeftFlag;
        case GroupFrontRight:
            return &g.frontRightFlag;
        case GroupRearLeft:
            return &g.rearLeftFlag;
        case GroupRearRight:
            return &g.rearRightFlag;
        case GroupSubwoofers:
            return &g.minusFlag;
        default:
            return nullptr;
    }
}

// The list holds output numbers and is read over kOutputs entries; users skip entries outside 0-7.
const int* CLevel_Delay_Dlg::GroupList(SpeakerGroup group) {
    const COutputGroupLayout& g = OutputGroupLayout;
    switch (group) {
        case GroupCentre:
            return g.centreList;
        case GroupFrontLeft:
            return g.frontLeftList;
        case GroupFrontRight:
            return g.frontRightList;
        case GroupRearLeft:
            return g.rearLeftList;
        case GroupRearRight:
            return g.rearRightList;
        case GroupSubwoofers:
            return g.minusList;
        default:
            return nullptr;
    }
}

CBtnPng* CLevel_Delay_Dlg::GroupButton(SpeakerGroup group) const {
    switch (group) {
        case GroupCentre:
            return GroupLinkButton(6810);
        case GroupFrontLeft:
            // The front groups have one button per sub-mode, so the answer changes with the layout
            // and is null for a mode outside 1-4.
            return GroupLinkButton(FrontButton(true, OutputGroupLayout.frontLeftMode));
        case GroupFrontRight:
            return GroupLinkButton(FrontButton(false, OutputGroupLayout.frontRightMode));
        case GroupRearLeft:
            return GroupLinkButton(6808);
        case GroupRearRight:
            return GroupLinkButton(6809);
        case GroupSubwoofers:
            return GroupLinkButton(6811);
        default:
            return nullptr;
    }
}

// ---- binding ---------------------------------------------------------------------------------

void CLevel_Delay_Dlg::BindDelaySlot(int position, int output) {
    if (output < 0 || output >= kOutputs) return;
    // An output without a position loses its slot, so later edits and group steps pass it over.
    // Its former field is not hidden here; Refresh hides all fields before it binds.
    if (position == 0) {
        m_DelaySlot[output] = {};
        return;
    }
    const PositionBinding* b = BindingOf(position);
    if (!b) return;  // an unknown position keeps the slot as it was
    CNumEdit* edit = DelayEdit(b->field);
    CNumSpin* spin = DelaySpin(b->field);
    CBtnPng* button = PositionButton(position);
    // A field shared by two positions serves the output bound last.
    if (spin) spin->SetTag(output);
    if (edit) edit->ShowEdit(CNumEdit::SW_SHOW);
    if (button) button->ShowButton(CButton::SW_SHOW);
    // Outputs that share a field hold the same edit and spin in their slots; the spin's tag then
    // tells which output the field edits.
    m_DelaySlot[output] = {edit, spin, button};
    // Any centre position puts both centre buttons and both centre fields back to their set-up
    // places. The indexes follow the order of m_rcCentre: button 6053, button 6052, field 6, field
    // 7.
    if (position >= 19 && position <= 21) {
        if (Window* w = child(6053)) w->setGeometry(m_rcCentre[0]);
        if (Window* w = child(6052)) w->setGeometry(m_rcCentre[1]);
        if (CNumEdit* f = DelayEdit(6)) f->setGeometry(m_rcCentre[2]);
        if (CNumEdit* f = DelayEdit(7)) f->setGeometry(m_rcCentre[3]);
    }
}

// Works through the slots, so members without a bound field are passed over, and a shared field is
// locked for every output that uses it.
void CLevel_Delay_Dlg::SetGroupReadOnly(const int* list, bool on) {
    if (!list) return;
    for (int m = 0; m < kOutputs; ++m) {
        const int e = list[m];
        if (e < 0 || e >= kOutputs) continue;
        if (CNumEdit* edit = m_DelaySlot[e].edit) edit->SetReadOnly(on);
    }
}

// Shows the link buttons of the groups that exist and locks the fields of linked ones. It never
// unlocks a field, so the caller has to clear read-only first, and the delay slots must already be
// bound.
void CLevel_Delay_Dlg::RefreshGroupLinks() {
    for (SpeakerGroup group : {GroupCentre, GroupRearLeft, GroupRearRight, GroupSubwoofers}) {
        CBtnPng* button = GroupButton(group);
        const int state = *GroupState(group);
        if (!button) continue;
        if (state < 0) {
            button->ShowButton(CButton::SW_HIDE);
            continue;
        }
        button->ShowButton(CButton::SW_SHOW);
        button->SetCheck(state == 1 ? 1 : 0);
        if (state == 1) SetGroupReadOnly(GroupList(group), true);
    }
    for (SpeakerGroup group : {GroupFrontLeft, GroupFrontRight}) {
        const int first = group == GroupFrontLeft ? 6800 : 6804;
        // All four variants are hidden first, because the sub-mode may have changed since the last
        // call and only the current one may show.
        for (int id = first; id < first + 4; ++id)
            if (CBtnPng* b = GroupLinkButton(id)) b->ShowButton(CButton::SW_HIDE);
        const int state = *GroupState(group);
        CBtnPng* button = GroupButton(group);
        // A sub-mode without a button skips the whole group, so its fields are not locked either.
        if (state < 0 || !button) continue;
        button->ShowButton(CButton::SW_SHOW);
        button->SetCheck(state == 1 ? 1 : 0);
        if (state == 1) SetGroupReadOnly(GroupList(group), true);
    }
}

// ---- units -----------------------------------------------------------------------------------

void CLevel_Delay_Dlg::SetDelayUnit(int unit) {
    // The old button is found through DelayUnit and must be unchecked before the new unit
    // overwrites it.
    if (CBitButton* old = UnitButton(DelayUnit)) old->SetCheck(0);
    DelayUnit = unit;
    const int type = UnitType(unit);
    if (type < 0) return;  // no button marked, no field changed
    if (CBitButton* button = UnitButton(unit)) button->SetCheck(1);
    // Only the display type changes; the stored step codes stay as they are. StepDelay later takes
    // its step size from this type.
    for (CNumEdit* edit : m_editDelay)
        if (edit) edit->SetType(type, QString());
}

void CLevel_Delay_Dlg::OnUnitButton(int unit) {
    // Pressing the unit in force does nothing and so also keeps the selection, which a real change
    // clears.
    if (unit == DelayUnit) return;
    SetDelayUnit(unit);
    SelectOutput(-1);
}

// ---- editing ---------------------------------------------------------------------------------

void CLevel_Delay_Dlg::OnDelayEdit(int field) {
    // The field number alone does not name an output, since several positions can share a field.
    // The way goes from the field to its spin and from the spin's tag to the output bound last.
    CNumSpin* spin = DelaySpin(field);
    if (!spin) return;
    const int output = spin->GetTag();
    if (output < 0 || output >= kOutputs) return;
    m_pOut = Output(output);
    CNumSpin* bound = m_DelaySlot[output].spin;
    if (!m_pOut || !bound) return;
    m_nDelay = bound->GetPos();
    // An unchanged value is not stored, because the setter would mark the unit as changed and have
    // it sent again. The output is selected either way.
    if (m_nDelay != m_pOut->GetDelay()) m_pOut->SetDelay(m_nDelay);
    SelectOutput(output);
}

// Carries a step of one spin over to the other members of its linked group. The stepped output
// itself is left out, as its new value arrives through OnDelayEdit; stepping it here would count
// the step twice.
void CLevel_Delay_Dlg::OnSpinDelta(int spinId, int delta) {
    const CNumSpin* spin = DelaySpin(spinId - IdDelaySpin);
    if (!spin) return;
    const int output = spin->GetTag();
    const SpeakerGroup group = GroupOf(PositionOf(output));
    // This test must precede the next line: GroupNone has no state to dereference. A tag outside
    // 0-7 ends here too, since its position reads as 0.
    if (group == GroupNone) return;
    if (*GroupState(group) != 1) return;
    const int* list = GroupList(group);
    for (int m = 0; m < kOutputs; ++m) {
        const int e = list[m];
        if (e >= 0 && e < kOutputs && e != output) StepDelay(e, delta);
    }
}

// Moves one group member by `delta` steps of the unit shown. Each member steps from its own value,
// so the differences within the group remain until a limit is reached: at 955 a step of +10 in
// milliseconds gives 965, which is cut to 960.
void CLevel_Delay_Dlg::StepDelay(int output, int delta) {
    if (output < 0 || output >= kOutputs) return;
    CNumSpin* spin = m_DelaySlot[output].spin;
    m_pOut = Output(output);
    if (!spin || !m_pOut) return;
    int d = spin->GetPos();
    switch (spin->GetBuddyType()) {
        case NUM_DELAY_MS:
            // In milliseconds one step is one code; centimetres and inches go through helpers, as
            // their steps are not single codes.
            d += delta;
            break;
        case NUM_DELAY_CM:
            d = DelayStepsStepCm(d, delta);
            break;
        case NUM_DELAY_INCH:
            d = DelayStepsStepInch(d, delta);
            break;
        default:
            break;
    }
    d = std::clamp(d, 0, kDelayMax);
    // At a limit nothing is written: 960 plus 1 is cut back to 960, equals the stored delay and
    // does not mark the unit.
    if (d == m_pOut->GetDelay()) return;
    // The data object is written before the spin moves, so an OnDelayEdit that follows finds equal
    // values and stores nothing again.
    m_pOut->SetDelay(d);
    spin->SetPos(d);
}

void CLevel_Delay_Dlg::OnPositionButton(int id) {
    const Window* clicked = child(id);
    if (!clicked) return;
    for (int o = 0; o < kOutputs; ++o) {
        if (m_DelaySlot[o].button != clicked) continue;
        // The tag is used rather than `o` because outputs at the same position share the button.
        // If outputs 2 and 5 are both at position 6, the loop matches twice and selects 5, the one
        // bound last, both times.
        SelectOutput(m_DelaySlot[o].spin ? m_DelaySlot[o].spin->GetTag() : o);
        if (m_DelaySlot[o].edit) m_DelaySlot[o].edit->setFocus(Qt::OtherFocusReason);
    }
}

// Turns a group's link on or off: state 0 becomes 1 and any other value 0. Linking does not align
// the delays; it locks the members' fields against typing, while steps reach the whole group
// through OnSpinDelta.
void CLevel_Delay_Dlg::OnGroupLink(int id) {
    const SpeakerGroup group = GroupOfButton(id);
    int* state = GroupState(group);
    if (!state) return;
    *state = *state == 0 ? 1 : 0;
    SetGroupReadOnly(GroupList(group), *state == 1);
    CBtnPng* button = GroupButton(group);
    // If the sub-mode has no button of its own, the pressed one shows the state.
    if (!button) button = GroupLinkButton(id);
    if (button) button->SetCheck(*state);
    SelectOutput(-1);
}
