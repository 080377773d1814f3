// The speaker-position buttons on the output panel's car picture: one button per position type,
// visible while some output drives that position, tagged with that output and checked while it
// is the output being edited. A click makes the button's output the current one.
#include "panels/OutputDlg.h"

#include "controls/skin/BtnPng.h"
#include "controls/value/CFStatic.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "model/SpeakerPairs.h"
#include "model/SpeakerTypeTable.h"

namespace {

// The button of each position type 1-24 (index t - 1).
constexpr int kPositionButtonIds[24] = {4605, 4604, 4603, 4606, 4607, 4608, 4611, 4610,
                                        4609, 4612, 4613, 4614, 4616, 4615, 4619, 4618,
                                        4617, 4620, 4601, 4600, 4602, 4621, 4622, 4623};

}  // namespace

// Type t picks entry t - 1, so type 7 gives control 4611. Type 0 (no position) and numbers out of
// range give 0, which PositionButton turns into null; callers can therefore pass an output's type
// unchecked.
int COutputDlg::PositionButtonId(int t) {
    return t >= 1 && t <= kPositions ? kPositionButtonIds[t - 1] : 0;
}

CBtnPng* COutputDlg::PositionButton(int t) const {
    const int id = PositionButtonId(t);
    return id ? m_btnPosition[static_cast<std::size_t>(id - IDC_POSITION_FIRST)] : nullptr;
}

// The tag is the way back from button to output: OnPositionButton reads n from it when the button
// is clicked.
void COutputDlg::ShowPositionButton(int t, int checked, int n) {
    CBtnPng* button = PositionButton(t);
    if (!button) return;
    button->SetCheck(checked);
    button->SetTag(n);
    if (t <= 21) button->SetLinkedButtons(nullptr, nullptr);
    button->ShowButton(CButton::SW_SHOW);
}

// Check and tag survive hiding, so a button shown again through ShowPositionButtonCmd still
// carries its earlier state.
void COutputDlg::HidePositionButton(int t) {
    if (CBtnPng* button = PositionButton(t)) button->ShowButton(CButton::SW_HIDE);
}

void COutputDlg::ShowPositionButtonCmd(int t, int cmd) {
    if (CBtnPng* button = PositionButton(t)) button->ShowButton(cmd);
}

void COutputDlg::CheckPositionButton(int t, int on) {
    if (CBtnPng* button = PositionButton(t)) button->SetCheck(on);
}

// Everything is hidden first because a button whose type no output holds any more is not reached
// by the second loop. Outputs of type 0 show nothing. If two outputs share a type, the
// higher-numbered one sets the tag and check last.
void COutputDlg::RebuildPositionButtons() {
    for (CBtnPng* button : m_btnPosition) {
        if (!button) continue;
        button->SetCheck(0);
        button->ShowButton(CButton::SW_HIDE);
    }
    for (int n = 0; n < kOutputs; ++n)
        ShowPositionButton(GetChannelSpeakerType(n), n == CurrentOutputIndex, n);
}

void COutputDlg::OnPositionButton(int id) {
    if (id < IDC_POSITION_FIRST || id >= IDC_POSITION_FIRST + kPositions) return;
    CBtnPng* button = m_btnPosition[static_cast<std::size_t>(id - IDC_POSITION_FIRST)];
    if (!button) return;
    // Both tests are needed: a button checked as a link partner is tagged with another output, and
    // a click on it must still switch to that output.
    if (button->GetCheck() && button->GetTag() == CurrentOutputIndex) return;
    const int n = button->GetTag();
    // A button that no output has tagged yet selects nothing.
    if (n < 0 || n >= kOutputs) return;
    if (m_pView) {
        for (int i = 0; i < kOutputs; ++i) {
            m_pView->SetRouteChecked(i, 0);
            m_pView->SetRouteSelected(i, 0);
        }
    }
    // The old output and its group are unchecked before the new one is checked. If both are in one
    // group, ClearLinkedMarks(old) also unchecks the button of n, and the later check restores it.
    const int old = CurrentOutputIndex;
    CheckPositionButton(GetChannelSpeakerType(old), 0);
    ClearLinkedMarks(old);
    CurrentOutputIndex = n;
    CheckPositionButton(GetChannelSpeakerType(n), 1);
    RefreshChannel();
    if (m_pView) {
        const int key = LinkKey(n);
        // Output n matches its own key, so this marks the new output along with its link partners.
        for (int i = 0; i < kOutputs; ++i) {
            if (LinkKey(i) != key) continue;
            m_pView->SetRouteChecked(i, 1);
            m_pView->SetRouteSelected(i, 1);
        }
        m_pView->InvalidateOutputSelection();
    }
}

// Output n itself is skipped; the caller deals with its button, as OnPositionButton does just
// before the call.
void COutputDlg::ClearLinkedMarks(int n) {
    if (n < 0 || n >= kOutputs) return;
    const int key = LinkKey(n);
    for (int i = 0; i < kOutputs; ++i) {
        if (i == n || LinkKey(i) != key) continue;
        if (m_pView) m_pView->SetRouteMarks(i, 0);
        if (m_pGraph) m_pGraph->Redraw(-1);
        CheckPositionButton(GetChannelSpeakerType(i), 0);
    }
}

// Checks the partners of n in the view and on the car picture, again leaving n itself to the
// caller.
void COutputDlg::SelectLinkedPanels(int n) {
    if (n < 0 || n >= kOutputs) return;
    const int key = LinkKey(n);
    for (int i = 0; i < kOutputs; ++i) {
        if (i == n || LinkKey(i) != key) continue;
        if (m_pView) {
            m_pView->SetRouteChecked(i, 1);
            m_pView->SetRouteSelected(i, 1);
        }
        if (m_pGraph) m_pGraph->Redraw(-1);
        CheckPositionButton(GetChannelSpeakerType(i), 1);
    }
}

// Works only in position-select mode, and ends that mode once no output has a position. A current
// output with a position stays; otherwise the lowest-numbered one that has a position is selected:
// with output 3 current and unassigned, and 1 and 5 assigned, output 1 is chosen.
void COutputDlg::SelectAssignedChannel() {
    if (PositionSelectMode == 0) return;
    if (AnySpeakerTypeAssigned() == 0) {
        PositionSelectMode = 0;
        if (m_pDelayUnitDlg) m_pDelayUnitDlg->SetModeButtonCheck(0);
        return;
    }
    if (GetChannelSpeakerType(CurrentOutputIndex) != 0) return;
    for (int n = 0; n < kOutputs; ++n) {
        if (GetChannelSpeakerType(n) != 0) {
            SelectChannel(n);
            return;
        }
    }
}

void COutputDlg::ReadPairOnState(int side) {
    // Reads the on state of one side of every left/right pair; nothing uses what it reads.
    if (!m_pKTVData) return;
    BuildLinkPairs();
    for (const SpeakerPair& pair : LinkPairTable) {
        if (!pair.used) continue;
        const int output = side == 0 ? pair.first : pair.second;
        if (CKTV_OutData* out = m_pKTVData->GetOutput(output)) m_nOnState = out->GetOn();
    }
}

void COutputDlg::AssignSpeakerPosition(int n, int t) {
    if (n < 0 || n >= kOutputs || t < 0 || t > kPositions) return;
    // The old type is read and released before SetChannelSpeakerType overwrites it. A t of 0 is
    // accepted and leaves the output without a position.
    ReleaseSpeakerType(GetChannelSpeakerType(n), n);
    SetChannelSpeakerType(n, t);
    TakeSpeakerType(t, 0);
    {
        // The lock covers just this write and is released before the view call and the reloads
        // below.
        std::lock_guard lock(ModelMutex());
        SystemUnit6.speakerType[n] = static_cast<std::uint8_t>(t);
    }
    if (m_pView) m_pView->SendSpeakerTypes(n, 0);
    // The panel's crossover fields show the current output, so a change to another output leaves
    // them alone.
    if (n == CurrentOutputIndex) LoadCrossover();
    UpdateDelayFieldsLock();
    if (m_pGraph) m_pGraph->Redraw(-1);
}

void COutputDlg::ShowLinkedExtras(int on) {
    for (int id = IDC_EXTRA_FIRST; id < IDC_EXTRA_FIRST + 3; ++id) {
        if (platform::DialogItem* extra = item(id)) extra->setVisible(on != 0);
    }
}
