// The output panel's crossover: the high-pass and low-pass corner frequencies, families and
// slopes, the hidden preset-frequency list and the corners dragged on the response graph. Every
// change applies to the current output and is copied to its linked outputs.
#include "panels/OutputDlg.h"

#include "controls/skin/ComBoxBtn.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "model/Tables.h"

#include <QLineEdit>

#include <mutex>

namespace {

// The tweeter positions, whose high-pass never goes below 20 Hz.
bool IsTweeterPosition(int type) {
    return type == 1 || type == 7 || type == 13 || type == 16 || type == 19;
}

}  // namespace

bool COutputDlg::ReadCrossoverCorners(int item, int* hpf, int* lpf) {
    std::lock_guard lock(ModelMutex());
    const bool highPass = item == 31;
    m_pCurFilter = highPass ? m_pCurOut->GetHpf() : m_pCurOut->GetLpf();
    CFilter* other = highPass ? m_pCurOut->GetLpf() : m_pCurOut->GetHpf();
    if (!m_pCurFilter || !other) return false;
    *hpf = (highPass ? m_pCurFilter : other)->GetFreqB();
    *lpf = (highPass ? other : m_pCurFilter)->GetFreqB();
    return true;
}

void COutputDlg::ApplyCornerFreq(int item, int v) {
    // A corner typed or stepped in its field is a new setting, not a move the user follows by
    // ear as on the graph: the processor takes it in one frame, as a speaker position's
    // crossover, not as a run of octave steps from where it was (a high-pass typed from 20 Hz to
    // 500 Hz would go out five times). Both are set in one hold of the lock, so the change scan
    // never finds the target without its device frequency.
    const auto set = [v](CFilter& f) {
        f.SetFreq(v, 1);
        f.SetDeviceFreq(f.GetFreq());
    };
    {
        std::lock_guard lock(ModelMutex());
        set(*m_pCurFilter);
    }
    UpdateSliderThumbs();
    ForEachLinkedFilter(item, set);
}

void COutputDlg::SetHpfFreqValue(int v) {
    // The high-pass corner never goes above the low-pass corner.
    int hpf = 0, lpf = 0;
    if (!ReadCrossoverCorners(31, &hpf, &lpf)) return;
    if (v == hpf) return;
    if (lpf < v) {
        v = lpf;
        if (!SpinSet(m_spinHpf, v)) return;
    }
    ApplyCornerFreq(31, v);
}

void COutputDlg::SetHpfFreq() {
    if (!FetchCurrentOutput()) return;
    int v = m_spinHpf->GetPos();
    if (IsTweeterPosition(GetChannelSpeakerType(CurrentOutputIndex)) && v < 20) {
        v = 20;
        m_spinHpf->SetPos(20);
    }
    SetHpfFreqValue(v);
    if (m_pGraph) m_pGraph->Redraw(31);
    HighlightBandNumber(-1, 0);
    MarkEdited();
}

void COutputDlg::SetLpfFreq() {
    if (!FetchCurrentOutput()) return;
    int v = m_spinLpf->GetPos();
    int hpf = 0, lpf = 0;
    if (!ReadCrossoverCorners(32, &hpf, &lpf)) return;
    // The low-pass corner never goes below the high-pass corner.
    if (v != lpf) {
        bool refused = false;
        if (v < hpf) {
            v = hpf;
            refused = !SpinSet(m_spinLpf, v);
        }
        if (!refused) ApplyCornerFreq(32, v);
    }
    if (m_pGraph) m_pGraph->Redraw(32);
    HighlightBandNumber(-1, 0);
    MarkEdited();
}

void COutputDlg::SetHpfFamily() {
    ChooseCrossoverValue(31, m_listHpfFamily->GetCurSel(), &CFilter::GetFamily, &CFilter::SetFamily,
                         [] {});
}

void COutputDlg::SetLpfFamily() {
    ChooseCrossoverValue(32, m_listLpfFamily->GetCurSel(), &CFilter::GetFamily, &CFilter::SetFamily,
                         [] {});
}

// 12 dB/Oct has one family only: its family list is not offered.
void COutputDlg::SetHpfSlope() {
    const int slope = m_listHpfSlope->GetCurSel();
    ChooseCrossoverValue(31, slope, &CFilter::GetSlope, &CFilter::SetSlope,
                         [this, slope] { m_listHpfFamily->setVisible(slope != 0); });
}

void COutputDlg::SetLpfSlope() {
    const int slope = m_listLpfSlope->GetCurSel();
    ChooseCrossoverValue(32, slope, &CFilter::GetSlope, &CFilter::SetSlope,
                         [this, slope] { m_listLpfFamily->setVisible(slope != 0); });
}

void COutputDlg::ChooseCrossoverValue(int item, int value, int (CFilter::*get)() const,
                                      void (CFilter::*set)(int, int),
                                      const std::function<void()>& changed) {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    const auto filter = [&] { return item == 31 ? out->GetHpf() : out->GetLpf(); };
    bool differs = false;
    {
        std::lock_guard lock(ModelMutex());
        CFilter* f = filter();
        differs = f && value >= 0 && value != (f->*get)();
    }
    if (differs) {
        changed();
        {
            std::lock_guard lock(ModelMutex());
            (filter()->*set)(value, 1);
        }
        ForEachLinkedFilter(item, [value, set](CFilter& f) { (f.*set)(value, 1); });
    }
    if (m_pGraph) m_pGraph->Redraw(item);
    MarkEdited();
}

void COutputDlg::SetHpfPresetFreq() {
    if (!FetchCurrentOutput()) return;
    const int index = m_listHpfPreset->GetCurSel();
    if (index < 0 || index >= static_cast<int>(IsoBandFrequencies.size())) return;
    int v = IsoBandFrequencies[static_cast<std::size_t>(index)];
    if (IsTweeterPosition(GetChannelSpeakerType(CurrentOutputIndex)) && v < 20) v = 20;
    int hpf = 0, lpf = 0;
    {
        // The corners are read and the new one set in one locked stretch.
        std::lock_guard lock(ModelMutex());
        if (!ReadCrossoverCorners(31, &hpf, &lpf)) return;
        if (v != hpf) {
            if (lpf < v) v = lpf;
            m_pCurFilter->SetFreq(v, 1);
        }
    }
    if (v != hpf) {
        UpdateSliderThumbs();
        ForEachLinkedFilter(31, [v](CFilter& f) { f.SetFreq(v, 1); });
    }
    if (m_pGraph) m_pGraph->Redraw(31);
    HighlightBandNumber(-1, 0);
    MarkEdited();
}

void COutputDlg::ApplyCrossoverDrag(int item, bool released) {
    // The graph has moved the corner already.
    HighlightBandNumber(-1, 0);
    const bool highPass = item == 31;
    int freq = 0;
    {
        std::lock_guard lock(ModelMutex());
        m_pCurFilter = highPass ? m_pCurOut->GetHpf() : m_pCurOut->GetLpf();
        if (!m_pCurFilter) return;
        freq = m_pCurFilter->GetFreqB();
    }
    if (!SpinSet(highPass ? m_spinHpf : m_spinLpf, freq)) return;
    ForEachLinkedFilter(item, [freq](CFilter& f) { f.SetFreq(freq, 1); });
    UpdateSliderThumbs();
    if (m_pGraph) m_pGraph->Redraw(item);
    CNumEdit* edit = highPass ? m_editHpf : m_editLpf;
    if (m_pHiliteEdit) m_pHiliteEdit->SetHighlight(false);
    m_pHiliteEdit = edit;
    edit->SetHighlight(true);
    if (released) edit->editControl()->setFocus(Qt::OtherFocusReason);
}

void COutputDlg::LoadCrossover() {
    FillHpfSlopeList();
    if (!FetchCurrentOutput()) return;
    if (!LoadCrossoverControls(false)) return;
    UpdateSliderThumbs();
    if (m_pGraph) m_pGraph->Redraw(-1);
}

void COutputDlg::FillHpfSlopeList() {
    FillSlopeList(m_listHpfSlope);
}

void COutputDlg::OnDropListSelect(int notifyId) {
    switch (notifyId) {
        case NID_HPF_FAMILY:
            SetHpfFamily();
            break;
        case NID_HPF_SLOPE:
            SetHpfSlope();
            break;
        case NID_LPF_FAMILY:
            SetLpfFamily();
            break;
        case NID_LPF_SLOPE:
            SetLpfSlope();
            break;
        case NID_HPF_PRESET:
            SetHpfPresetFreq();
            break;
        case NID_DELAY_UNIT:
            SetDelayUnit();
            break;
        default:
            break;  // the low-pass preset list has no action
    }
    HighlightBandNumber(-1, 0);
}
