// The output panel's band editing: frequency, Q, gain and off state of one band, ALL BYPASS, the
// EQ mode, Reset EQ, dragging a band on the response graph and the band gain sliders. Every edit
// applies to the current output and is copied to every output of its link group; the setters'
// change flags send it, except the whole-equaliser commands, which send blocks through the view.
#include "panels/OutputDlg.h"

#include "controls/skin/BitmapSlider.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <QLineEdit>

#include <mutex>

namespace {

// The program's message box with the caption of the interface language.
int AskYesNo(const QString& cn, const QString& en) {
    const bool chinese = ChineseUi.load() != 0;
    return platform::AfxMessageBox(chinese ? cn : en, platform::MB_YESNO, chinese ? -2 : -3);
}

}  // namespace

void COutputDlg::FocusGainEditOf(int) {
    if (m_pHiliteEdit) m_pHiliteEdit->editControl()->setFocus(Qt::OtherFocusReason);
}

// ---- one band -----------------------------------------------------------------------------------

CFilter* COutputDlg::CurrentBandFilter(int b) {
    return m_pCurFilter = m_pCurOut ? m_pCurOut->GetBand(b) : nullptr;
}

void COutputDlg::OnBandValueChanged(int b, BandValue kind, int value) {
    ForEachLinkedFilter(b, [kind, value](CFilter& f) { ApplyBandValue(f, kind, value); });
}

void COutputDlg::ShowBandEdited(int b, BandValue kind) {
    if (m_pGraph) m_pGraph->Redraw(b);
    HighlightBandNumber(b, 1);
    HighlightField(b, kind, 1);
    MarkEdited();
}

void COutputDlg::UpdateAllBypassButton() {
    if (CKTV_OutData* out = FetchCurrentOutput()) m_btnAllBypass->SetCheck(out->IsEqFlat());
}

// ---- whole equaliser ----------------------------------------------------------------------------

void COutputDlg::ClearBandSelection() {
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);
    if (m_pGraph) {
        m_pGraph->Reset(1);
        m_pGraph->Redraw(-1);
    }
}

void COutputDlg::ToggleAllBypass() {
    ClearBandSelection();
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const int current = CurrentOutputIndex;
    int state = m_btnAllBypass->GetCheck() ? 0 : 1;
    out->SetAllBandsBypass(state);
    // Restoring an equaliser whose bands are all at 0 dB would restore nothing: stay bypassed.
    if (state == 0 && out->IsEqFlat() == 1) {
        out->SetAllBandsBypass(1);
        m_btnAllBypass->SetCheck(1);
        return;
    }
    state = out->IsEqFlat();
    const int answer = state ? AskYesNo(BypassEqQuestionCn, BypassEqQuestion)
                             : AskYesNo(RestoreEqQuestionCn, RestoreEqQuestion);
    if (answer != platform::IDYES) {
        out->SetAllBandsBypass(state ? 0 : 1);
        m_btnAllBypass->SetCheck(state ? 0 : 1);
        // The graph may have been painted with the asked-for state while the question was up:
        // it shows the bands as they are again.
        if (m_pGraph) m_pGraph->Redraw(-1);
        return;
    }
    for (int b = 0; b < kBands; ++b) {
        const BandState s = ReadBand(out, b);
        if (!state) {
            if (!SpinSet(m_band[b].gainSpin, s.gainCode)) return;
            m_band[b].slider->SetValue(s.gainCode);
        }
        ShowBandOff(s.off, b);
    }
    // The all-bypass state raises no change flags: whole blocks go to the processor.
    if (m_pView) {
        m_pView->MuteOutputOnDevice(current);
        m_pView->SendOutputBlockUnlocked(current);
    }
    const int key = LinkKey(current);
    for (int i = 0; i < kOutputs; ++i) {
        if (LinkKey(i) != key) continue;
        if (i != current && m_pKTVData)
            if (CKTV_OutData* member = m_pKTVData->GetOutput(i)) member->SetAllBandsBypass(state);
        if (m_pView) m_pView->SendOutputBlock(i);
    }
    m_btnAllBypass->SetCheck(state);
    if (m_pGraph) m_pGraph->Redraw(-1);
    MarkEdited();
}

void COutputDlg::OnEqMode() {
    const int mode = m_btnEqMode->GetCheck() ? 0 : 1;
    const int answer = mode ? AskYesNo(PeqToGeqQuestionCn, PeqToGeqQuestion)
                            : AskYesNo(GeqToPeqQuestionCn, GeqToPeqQuestion);
    if (answer != platform::IDYES) return;
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    m_btnEqMode->SetCheck(mode);
    ShowEqMode(mode);
    out->SetEqBypass(mode);
    UpdateSliderThumbs();
    if (m_pView) m_pView->ResetEqFrequencies();
    if (m_pGraph) m_pGraph->Redraw(-1);
}

void COutputDlg::OnResetEq() {
    if (AskYesNo(ResetEqQuestionCn, ResetEqQuestion) != platform::IDYES) return;
    if (m_pView) m_pView->ResetEqFrequencies();
    if (m_pGraph) m_pGraph->Redraw(-1);
}

// ---- graph and sliders --------------------------------------------------------------------------

void COutputDlg::ApplyGraphDrag(int item) {
    // The graph repeats its report every 200 ms until its released flag is cleared: it is taken
    // first, so that no way out of this handler (a refused value, an unknown item) leaves it set.
    const bool released = m_pGraph && m_pGraph->m_bReleased;
    if (released) m_pGraph->m_bReleased = 0;
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    if (item == 31 || item == 32) {
        ApplyCrossoverDrag(item, released);
        return;
    }
    if (item < 0 || item >= kBands) return;
    const int b = item;
    // The graph has moved the band already; the column and the linked outputs follow.
    const BandState s = ReadBand(out, b);
    if (!m_pCurFilter) return;
    const BandControls& c = m_band[b];
    if (!SpinSet(c.freqSpin, s.freq) || !SpinSet(c.qSpin, s.qCode) ||
        !SpinSet(c.gainSpin, s.gainCode))
        return;
    c.slider->SetValue(s.gainCode);
    ShowBandOff(s.off, b);
    ForEachLinkedFilter(b, [&s](CFilter& f) {
        f.SetFreq(s.freq, 1);
        f.SetBandwidthCode(s.qCode);
        f.SetGainCode(s.gainCode);
    });
    if (m_pGraph) m_pGraph->Redraw(-1);
    UpdateAllBypassButton();
    HighlightBandNumber(b, 1);
    HighlightField(b, 2, 1);
    if (released) FocusGainEditOf(b);
    MarkEdited();
}

void COutputDlg::OnFocusBand(int item) {
    if (item >= 0 && item < kBands) {
        HighlightBandNumber(item, 1);
        HighlightField(item, 2, 1);
        FocusGainEditOf(item);
    } else if (item == 31 || item == 32) {
        HighlightBandNumber(-1, 0);
        FocusControl(item == 31 ? IDC_HPF_FREQ : IDC_LPF_FREQ);
    }
}

// The spin follows the slider whether or not the band takes a new gain.
void COutputDlg::SetBandGainFromSlider(int b, bool released) {
    if (b < 0 || b >= kBands || !FetchChannel()) return;
    const int v = m_band[b].slider->GetValue();
    m_band[b].gainSpin->SetPos(v);
    EditBand(b, kBandGain, v);
    if (released) FocusGainEditOf(b);
}

void COutputDlg::MarkAllOutputsChanged() {
    if (!m_pKTVData) return;
    for (int o = 0; o < kOutputs; ++o)
        if (CKTV_OutData* out = m_pKTVData->GetOutput(o)) out->SetMainChanged(1);
}
