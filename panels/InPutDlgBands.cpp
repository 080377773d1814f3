// The input equaliser page's band editing: frequency, Q, gain (edit, spin and slider) and off
// state of one band of the current music input, the response graph's drag and focus reports, the
// band-number and field highlights, and the keyboard moves between the fields. The filters'
// setters mark their units; the change scan sends them.
#include "panels/InPutDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/Music_InData.h"
#include "panels/InPutDlgState.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>

#include <mutex>

using platform::RGB;

namespace {

// The fields of the 15 shown bands that the keyboard walks.
constexpr int kFirstFreq = CInPutDlg::kBandIds.freq;
// The last ids are inclusive: from 3550 with 15 shown bands this gives 3564, and likewise the Q
// fields run 3600-3614 and the gain fields 3650-3664. The keyboard walk turns at these ends
// although the page keeps 31 band rows.
constexpr int kLastFreq = CInPutDlg::kBandIds.freq + CInPutDlg::kShownBands - 1;
constexpr int kFirstQ = CInPutDlg::kBandIds.q;
constexpr int kLastQ = CInPutDlg::kBandIds.q + CInPutDlg::kShownBands - 1;
constexpr int kFirstGain = CInPutDlg::kBandIds.gain;
constexpr int kLastGain = CInPutDlg::kBandIds.gain + CInPutDlg::kShownBands - 1;

// The band of a walked field, or -1.
int ShownBandOf(int id) {
    return BandOfField(CInPutDlg::kBandIds, CInPutDlg::kShownBands, id);
}

}  // namespace

// Moves the keyboard focus to the inner line edit of the highlighted field; with nothing
// highlighted the focus stays where it is.
void CInPutDlg::FocusHighlightedEdit() {
    if (m_pHiliteEdit) m_pHiliteEdit->editControl()->setFocus(Qt::OtherFocusReason);
}

// ---- one band -----------------------------------------------------------------------------------

CFilter* CInPutDlg::CurrentBandFilter(int b) {
    // The input is looked up from the current source on each call, not taken from m_pCurIn, so an
    // edit lands on the source selected now. Without a music input m_pCurFilter becomes null too,
    // so no filter of a former source stays behind.
    CMusic_InData* in = FetchCurrentInput();
    return m_pCurFilter = in ? in->GetBand(b) : nullptr;
}

// The kind goes on to HighlightField as a plain number, so the BandValue enumerators must keep
// matching its cases: 0 frequency, 1 Q, 2 gain.
void CInPutDlg::ShowBandEdited(int b, BandValue kind) {
    if (m_pGraph) m_pGraph->Redraw(b);
    HighlightBandNumber(b, 1);
    HighlightField(b, kind, 1);
}

// The spin follows the slider only when the band takes a new gain.
void CInPutDlg::SetBandGainFromSlider(int b) {
    if (b < 0 || b >= kBands || !FetchChannel()) return;
    const BandControls& c = m_band[static_cast<std::size_t>(b)];
    const int v = c.slider->GetValue();
    EditBand(b, kBandGain, v, [&] { c.gainSpin->SetPos(v); });
}

// With off zero only the button changes, so callers put the real gain into the spin and slider
// first, as LoadInput and ApplyGraphDrag do. For a band that is off, those are then replaced by
// position 200, shown as 0.0.
void CInPutDlg::ShowBandOff(int off, int b) {
    if (b < 0 || b >= kBands) return;
    const BandControls& c = m_band[static_cast<std::size_t>(b)];
    if (!c.off) return;
    if (off) {
        c.off->SetCheck(1);
        // Spin first: it writes the edit, whose text then reads the flat gain.
        c.gainSpin->SetPos(200);
        c.gain->SetWindowText(QStringLiteral("0.0"));
        c.slider->SetValue(200);
    } else {
        c.off->SetCheck(0);
    }
}

// The state is worked out from the whole input rather than toggled, so a change to a single band
// can set or clear the button. Without a music input the button keeps its check.
void CInPutDlg::UpdateAllBypassButton() {
    CMusic_InData* in = FetchCurrentInput();
    if (!in) return;
    m_bAllFlat = in->IsEqFlat();
    if (m_btnBypass) m_btnBypass->SetCheck(m_bAllFlat);
}

// ---- graph --------------------------------------------------------------------------------------

void CInPutDlg::OnGraphChanged(int item, int channel) {
    // A report about an input other than the current source is dropped, because the columns show
    // only the current one.
    if (channel != inputpage::Source()) return;
    ApplyGraphDrag(item);
}

void CInPutDlg::ApplyGraphDrag(int item) {
    // Indexes 0-30 cover the 31 rows of m_band; the check has to come before the array is indexed.
    if (item < 0 || item > 30) return;
    CMusic_InData* in = FetchCurrentInput();
    if (!in) return;
    const BandControls& c = m_band[static_cast<std::size_t>(item)];
    int freq = 0, q = 0, gain = 0, off = 0;
    {
        // The graph has moved the band already; the column follows it.
        std::lock_guard lock(ModelMutex());
        m_pCurFilter = in->GetBand(item);
        if (!m_pCurFilter) return;
        freq = m_pCurFilter->GetFreqB();
        q = m_pCurFilter->GetQCode();
        gain = m_pCurFilter->GetGainCode();
        off = m_pCurFilter->IsOff();
    }
    // The values were copied out under the lock, which is released before a control is touched.
    // The first value that fails ends the update, leaving the slider, off button and highlights as
    // they were.
    if (!SpinSet(c.freqSpin, freq) || !SpinSet(c.qSpin, q) || !SpinSet(c.gainSpin, gain)) return;
    c.slider->SetValue(gain);
    ShowBandOff(off, item);
    UpdateAllBypassButton();
    HighlightBandNumber(item, 1);
    HighlightField(item, 2, 1);
    // During the drag only the highlight moves; the focus follows once per release, because the
    // flag is cleared here. HighlightField must have run before, since it chooses the edit that
    // takes the focus.
    if (m_pGraph && m_pGraph->m_bReleased) {
        m_pGraph->m_bReleased = 0;
        FocusHighlightedEdit();
    }
}

void CInPutDlg::OnFocusBand(int band, int channel) {
    if (channel != inputpage::Source() || band < 0 || band > 30) return;
    HighlightBandNumber(band, 1);
    HighlightField(band, 2, 1);
    FocusControl(kBandIds.gain + band);
}

// ---- highlights ---------------------------------------------------------------------------------

void CInPutDlg::HighlightBandNumber(int b, int on) {
    if (on) {
        if (b < 0 || b >= kBands) return;
        if (m_pFocusNumber) m_pFocusNumber->SetFontStyle(QString(), 14, kNumberColour, 1);
        m_pFocusNumber = m_band[static_cast<std::size_t>(b)].number;
        if (m_pFocusNumber) m_pFocusNumber->SetFontStyle(QString(), 14, kNumberHighlight, 1);
    } else {
        if (m_pFocusNumber) m_pFocusNumber->SetFontStyle(QString(), 14, kNumberColour, 1);
        m_pFocusNumber = nullptr;
    }
}

void CInPutDlg::HighlightBandNumberAndGraph(int b) {
    HighlightBandNumber(b, 1);
    if (m_pGraph) m_pGraph->Redraw(b);
}

// At most one edit is lit, the one in m_pHiliteEdit. Clearing ignores b and kind, which is why
// callers pass zeros.
void CInPutDlg::HighlightField(int b, int kind, int on) {
    if (!on) {
        if (m_pHiliteEdit) m_pHiliteEdit->SetHighlight(false);
        m_pHiliteEdit = nullptr;
        return;
    }
    if (b < 0 || b >= kBands) return;
    if (m_pHiliteEdit) m_pHiliteEdit->SetHighlight(false);
    const BandControls& c = m_band[static_cast<std::size_t>(b)];
    switch (kind) {
        case 0:
            m_pHiliteEdit = c.freq;
            break;
        case 1:
            m_pHiliteEdit = c.q;
            break;
        case 2:
            m_pHiliteEdit = c.gain;
            break;
        default:
            break;  // another kind keeps the remembered edit
    }
    if (m_pHiliteEdit) m_pHiliteEdit->SetHighlight(true);
}

void CInPutDlg::FocusFirstField() {
    bool onEdit = false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<CNumEdit*>(w)) onEdit = true;
    // The posted id is one before the first field, so that the step of one in FocusNextField lands
    // on it: 3649 leads to gain 3650 in graphic mode, 3549 to frequency 3550 otherwise. If the
    // focus is already in a value field, nothing is posted.
    if (!onEdit)
        postMessage(WM_FOCUS_NEXT, static_cast<platform::WPARAM>(GraphicMode() ? 3649 : 3549),
                    VK_RIGHT);
    HighlightField(0, 0, 0);
    HighlightBandNumberAndGraph(0);
}

// ---- keyboard moves -----------------------------------------------------------------------------

void CInPutDlg::OnFocusNext(int id, int key) {
    if (key == VK_LEFT)
        FocusPrevField(id);
    else if (key == VK_RIGHT)
        FocusNextField(id);
    // The pointer leaves the graph, so that its hover does not fight the keyboard's selection.
    if (m_pGraph) {
        const QRect graph(m_pGraph->mapToGlobal(QPoint(0, 0)), m_pGraph->size());
        if (graph.contains(QCursor::pos())) QCursor::setPos(graph.left(), m_pGraph->height());
    }
}

// In parametric mode the walk is one ring through three rows: 3564 goes to 3600, 3614 to 3650 and
// 3664 back to 3550. In graphic mode it stays on the gains, 3664 going to 3650.
void CInPutDlg::FocusNextField(int id) {
    int target = id + 1;
    if (GraphicMode()) {
        if (id == kLastGain) target = kFirstGain;
    } else if (id == kLastFreq) {
        target = kFirstQ;
    } else if (id == kLastQ) {
        target = kFirstGain;
    } else if (id == kLastGain) {
        target = kFirstFreq;
    }
    const int b = ShownBandOf(target);
    if (b < 0) return;
    FocusControl(target);
    HighlightBandNumberAndGraph(b);
}

void CInPutDlg::FocusPrevField(int id) {
    int target = id - 1;
    if (GraphicMode()) {
        if (id == kFirstGain) target = kLastGain;
    } else if (id == kFirstFreq) {
        target = kLastGain;
    } else if (id == kFirstQ) {
        target = kLastFreq;
    } else if (id == kFirstGain) {
        target = kLastQ;
    }
    // A target outside the three id ranges gives -1, and neither focus nor highlight moves.
    const int b = ShownBandOf(target);
    if (b < 0) return;
    FocusControl(target);
    HighlightBandNumberAndGraph(b);
}

// Steps through the fields of one band and then on to the next: 3552 goes to 3602, then 3652, then
// 3553. The last gain, 3664, wraps to 3550, and an id outside the ranges does nothing.
void CInPutDlg::OnFocusPrev(int id) {
    int target = 0;
    if (id >= kFirstFreq && id <= kLastFreq)
        target = id - kFirstFreq + kFirstQ;
    else if (id >= kFirstQ && id <= kLastQ)
        target = id - kFirstQ + kFirstGain;
    else if (id >= kFirstGain && id < kLastGain)
        target = id - kFirstGain + kFirstFreq + 1;
    else if (id == kLastGain)
        target = kFirstFreq;
    else
        return;
    FocusControl(target);
    HighlightBandNumberAndGraph(ShownBandOf(target));
}
