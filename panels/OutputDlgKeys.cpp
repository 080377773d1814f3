// The output panel's link-group changes (the new groups into LinkGroupTable, the source output
// copied to the other members while their sound is off on the processor, the members' route
// panels refreshed) and its keyboard navigation through the value fields.
#include "panels/OutputDlg.h"

#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "link/QueueLock.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <QApplication>
#include <QLineEdit>

#include <mutex>

// ---- link groups --------------------------------------------------------------------------------

namespace {

int MaskOf(COutputPanelHost* view, int output) {
    return view ? view->RouteLinkMask(output) : (1 << output);
}

}  // namespace

void COutputDlg::OnLinkGroupsChanged(int n) {
    if (n < 0 || n >= kOutputs) return;
    {
        // The route panels' masks become the keys: the members of a group share one mask.
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < kOutputs; ++i) LinkGroupTable.group[i] = MaskOf(m_pView, i);
    }
    const int mask = MaskOf(m_pView, n);
    // One locked stretch, so the processor receives the switch-off frames, the copied blocks and
    // the restore frames with nothing of the change scan in between.
    platform::CriticalSection::Lock queue(QueueLock());
    SwitchGroupOutputs(n, 1);
    CopyToLinkGroup(n, mask);
    SwitchGroupOutputs(n, 0);
    RefreshLinkMembers(n, mask);
}

void COutputDlg::SwitchGroupOutputs(int n, int off) {
    if (DeviceOnline.load() == 0 || !m_pKTVData || n < 0 || n >= kOutputs) return;
    const int mask = MaskOf(m_pView, n);
    for (int j = 0; j < kOutputs; ++j) {
        if (!(mask & (1 << j))) continue;
        CKTV_OutData* out = m_pKTVData->GetOutput(j);
        if (!out) continue;
        if (off) {
            m_SavedOn[static_cast<std::size_t>(j)] = out->GetOn();
            out->SetOn(0);
        } else {
            out->SetOn(m_SavedOn[static_cast<std::size_t>(j)]);
        }
        // The unit goes out here, in its place in the sequence, not by the change scan.
        out->SetMainChanged(0);
        std::unique_ptr<CSendData> frame = out->WriteMainUnit(true);
        if (frame && m_pView) m_pView->EnqueueFrame(std::move(frame));
    }
}

void COutputDlg::CopyToLinkGroup(int n, int) {
    if (n < 0 || n >= kOutputs) return;
    const int key = LinkKey(n);
    for (int i = 0; i < kOutputs; ++i) {
        if (i == n || LinkKey(i) != key) continue;
        if (m_pView) m_pView->CopyOutputChannel(n, i);
        LinkGroupsChanged = 1;
    }
}

void COutputDlg::RefreshLinkMembers(int n, int mask) {
    if (!m_pView || n < 0 || n >= kOutputs) return;
    int on = 0;
    for (int j = 0; j < kOutputs; ++j)
        if ((mask & (1 << j)) && m_pView->IsRouteChannelChecked(j)) on = 1;
    CKTV_OutData* source = m_pKTVData ? m_pKTVData->GetOutput(n) : nullptr;
    for (int j = 0; j < kOutputs; ++j) {
        if (!(mask & (1 << j))) continue;
        m_pView->SetRouteChannelChecked(j, on);
        if (j == n || !source) continue;
        for (int k = 1; k <= 6; ++k) m_pView->SetRouteSourceState(j, k, source->GetMixIn(k) != 0);
    }
}

int COutputDlg::HasLinkedOutputs(int n) {
    if (n < 0 || n >= kOutputs) return 0;
    return (MaskOf(m_pView, n) & ~(1 << n)) != 0 ? 1 : 0;
}

void COutputDlg::OnPasteChannel(int source, int target) {
    if (m_pView) m_pView->CopyOutputChannelChecked(source, target);
    RefreshChannel();
}

int COutputDlg::RunMessageBox(const QString& text, unsigned type, const QString&) {
    return platform::AfxMessageBox(text, type, ChineseUi.load() != 0 ? -2 : -3);
}

// ---- keyboard navigation ------------------------------------------------------------------------
//
// The band fields form three columns of 31 (frequency 5200-5230, Q 4500-4530, gain 5000-5030); in
// graphic mode only the gain column is walked. Around them: the high-pass and low-pass edits, the
// level edit, the delay edit and the master strip's value edit, which goes on to the high-pass.

void COutputDlg::OnFocusNext(int id, int key) {
    if (key == VK_LEFT)
        FocusPrevField(id);
    else if (key == VK_RIGHT)
        FocusNextField(id);
}

void COutputDlg::FocusNextField(int id) {
    const bool graphic = GraphicMode() != 0;
    auto toBand = [this](int target, int band) {
        FocusControl(target);
        FocusBandNumber(band);
    };
    switch (id) {
        case IDC_HPF_FREQ:
            FocusControl(IDC_LPF_FREQ);
            if (m_pGraph) m_pGraph->Redraw(32);
            return;
        case IDC_LPF_FREQ:
            ClearBandSelection();
            FocusControl(IDC_LEVEL);
            return;
        case IDC_LEVEL:
            FocusControl(graphic ? kBandIds.gain : kBandIds.freq);
            return;
        case IDC_DELAY:
            if (m_pView) m_pView->FocusMasterStrip();
            return;
        case IDC_LEVEL2:
            FocusControl(IDC_HPF_FREQ);
            if (m_pGraph) m_pGraph->Redraw(31);
            return;
        case IDC_DELAY_MS:
            FocusControl(IDC_DELAY_CM);
            return;
        case IDC_DELAY_CM:
            FocusControl(IDC_DELAY_INCH);
            return;
        case IDC_DELAY_INCH:
            toBand(graphic ? kBandIds.gain : kBandIds.freq, 0);
            return;
        case kBandIds.gain + 30:
            FocusControl(IDC_DELAY);
            return;
        default:
            break;
    }
    if (graphic) {
        if (id >= kBandIds.gain - 1 && id < kBandIds.gain + 30) {
            toBand(id + 1, id - (kBandIds.gain - 1));
            return;
        }
    } else {
        for (int first : {kBandIds.freq, kBandIds.q, kBandIds.gain}) {
            if (id >= first && id < first + 30) {
                toBand(id + 1, id - first + 1);
                return;
            }
        }
        if (id == kBandIds.freq + 30) return toBand(kBandIds.q, 0);
        if (id == kBandIds.q + 30) return toBand(kBandIds.gain, 0);
    }
    FocusControl(id + 1);
}

void COutputDlg::FocusPrevField(int id) {
    const bool graphic = GraphicMode() != 0;
    auto toBand = [this](int target, int band) {
        FocusControl(target);
        FocusBandNumber(band);
    };
    switch (id) {
        case IDC_HPF_FREQ:
            ClearBandSelection();
            if (m_pView) m_pView->FocusMasterStrip();
            return;
        case IDC_LPF_FREQ:
            FocusControl(IDC_HPF_FREQ);
            if (m_pGraph) m_pGraph->Redraw(31);
            return;
        case IDC_LEVEL:
            FocusControl(IDC_LPF_FREQ);
            return;
        case IDC_DELAY:
        case IDC_LEVEL2:
            toBand(kBandIds.gain + 30, 30);
            return;
        case IDC_DELAY_MS:
            FocusControl(IDC_LPF_FREQ);
            if (m_pGraph) m_pGraph->Redraw(32);
            return;
        case IDC_DELAY_CM:
            FocusControl(IDC_DELAY_MS);
            return;
        case IDC_DELAY_INCH:
            FocusControl(IDC_DELAY_CM);
            return;
        default:
            break;
    }
    if (graphic) {
        if (id == kBandIds.gain) return FocusControl(IDC_LEVEL);
        if (id > kBandIds.gain && id <= kBandIds.gain + 30)
            return toBand(id - 1, id - kBandIds.gain - 1);
    } else {
        if (id == kBandIds.freq) return FocusControl(IDC_LEVEL);
        if (id == kBandIds.q) return toBand(kBandIds.freq + 30, 30);
        if (id == kBandIds.gain) return toBand(kBandIds.q + 30, 30);
        for (int first : {kBandIds.freq, kBandIds.q, kBandIds.gain}) {
            if (id > first && id <= first + 30) return toBand(id - 1, id - first - 1);
        }
    }
    FocusControl(id - 1);
}

void COutputDlg::OnFocusPrev(int id) {
    // Enter in parametric mode walks band by band: frequency, Q, gain, then the next band.
    auto toBand = [this](int target, int band) {
        FocusControl(target);
        FocusBandNumber(band);
    };
    if (id >= kBandIds.freq && id <= kBandIds.freq + 30)
        return toBand(kBandIds.q + (id - kBandIds.freq), id - kBandIds.freq);
    if (id >= kBandIds.q && id <= kBandIds.q + 30)
        return toBand(kBandIds.gain + (id - kBandIds.q), id - kBandIds.q);
    if (id >= kBandIds.gain && id < kBandIds.gain + 30)
        return toBand(kBandIds.freq + (id - kBandIds.gain) + 1, id - kBandIds.gain + 1);
    if (id == IDC_DELAY || id == IDC_RELEASE) return;
    FocusNextField(id);
}

void COutputDlg::EnsureEditFocus() {
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return;
    postMessage(
        WM_FOCUS_NEXT,
        static_cast<platform::WPARAM>(GraphicMode() ? kBandIds.gain - 1 : kBandIds.freq - 1),
        VK_RIGHT);
    HighlightField(0, 0, 0);
}
