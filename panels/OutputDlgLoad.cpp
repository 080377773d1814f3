// The output panel's loading: binding the data set, loading the current output into the
// controls, switching the output and the language, and the display helpers the edit handlers
// share; also the helpers every handler starts from (the current output, its link group, the
// refused-value rule of the spins).
#include "panels/OutputDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/Tables.h"
#include "platform/PaintHold.h"

#include <algorithm>
#include <mutex>

using platform::RGB;

namespace {

constexpr platform::COLORREF kNumberColour = RGB(147, 156, 171);
constexpr platform::COLORREF kNumberHighlight = RGB(7, 115, 211);

// With an empty list the upper bound becomes 0 instead of -1, which std::clamp needs because its
// bounds must not cross. For a list of 4 items, 9 gives 3 and -1 gives 0.
int ClampIndex(int value, int count) {
    return std::clamp(value, 0, std::max(0, count - 1));
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------------

CKTV_OutData* COutputDlg::FetchCurrentOutput() {
    // The cached pointer is looked up again at each call, so it follows a change of output or data
    // set. LoadBand and LoadCrossoverControls read m_pCurOut directly and therefore rely on this
    // having run first.
    m_pCurOut = m_pKTVData ? m_pKTVData->GetOutput(CurrentOutputIndex) : nullptr;
    return m_pCurOut;
}

void COutputDlg::OnValueRefused() {
    if (m_pView) m_pView->SendCommand98();
}

void COutputDlg::MarkEdited() {
    if (m_pView && CurrentOutputIndex >= 0 && CurrentOutputIndex < kOutputs)
        m_pView->MarkEditedSinceLink(CurrentOutputIndex);
}

int COutputDlg::LinkKey(int output) const {
    std::lock_guard lock(ModelMutex());
    return LinkGroupOf(output);
}

// Collects the outputs that share the current output's group key, without the current one. With
// keys 3, 3, 4 and output 0 current, only output 1 is returned. The pointers are borrowed from the
// model, and the list is empty when the current index is out of range.
std::vector<CKTV_OutData*> COutputDlg::LinkedOutputs() {
    std::vector<CKTV_OutData*> linked;
    const int c = CurrentOutputIndex;
    if (c < 0 || c >= kOutputs) return linked;
    std::lock_guard lock(ModelMutex());
    for (int i = 0; i < kOutputs; ++i) {
        if (i == c || LinkGroupTable.group[i] != LinkGroupTable.group[c]) continue;
        CKTV_OutData* out = LinkGroupTable.output[i];
        // The link table's own pointer is preferred; the data set fills in where the table has
        // none.
        if (!out && m_pKTVData) out = m_pKTVData->GetOutput(i);
        if (out) linked.push_back(out);
    }
    return linked;
}

void COutputDlg::ForEachLinkedFilter(int item, const std::function<void(CFilter&)>& f) {
    // The list is complete before the lock below is taken, because LinkedOutputs locks ModelMutex
    // itself. The callback then runs with the mutex held, and the lock is released between one
    // output and the next.
    for (CKTV_OutData* out : LinkedOutputs()) {
        std::lock_guard lock(ModelMutex());
        CFilter* filter = item == 31   ? out->GetHpf()
                          : item == 32 ? out->GetLpf()
                                       : out->GetBand(item);
        if (filter) f(*filter);
    }
}

int COutputDlg::GraphicMode() const {
    // Without the mode button the panel counts as parametric.
    return m_btnEqMode && m_btnEqMode->GetCheck() ? 1 : 0;
}

// Copies the band's values under the lock so that callers can fill controls without holding it. It
// also sets m_pCurFilter, which becomes null when the output or the band is missing; the returned
// state then keeps its defaults.
COutputDlg::BandState COutputDlg::ReadBand(CKTV_OutData* out, int b) {
    BandState s;
    std::lock_guard lock(ModelMutex());
    m_pCurFilter = out ? out->GetBand(b) : nullptr;
    if (m_pCurFilter) {
        s.freq = m_pCurFilter->GetFreqB();
        s.qCode = m_pCurFilter->GetQCode();
        s.gainCode = m_pCurFilter->GetGainCode();
        s.off = m_pCurFilter->IsOff();
    }
    return s;
}

// ---- binding and loading ------------------------------------------------------------------------

void COutputDlg::BindDataSet(CKTV_Data* data) {
    m_pKTVData = data;
    CCFStatic* graph = qobject_cast<CCFStatic*>(child(IDC_GRAPH));
    // The data set is stored even if the graph control is not found; m_pGraph is then left as it
    // was, and the other methods test it before use.
    if (!graph) return;
    graph->SetNotifyWnd(this);
    graph->BindData(data, 4);
    graph->SelectOutputChannel(0);
    graph->SetMode(4);
    m_pGraph = graph;
}

bool COutputDlg::LoadBand(int b) {
    const BandState s = ReadBand(m_pCurOut, b);
    // A missing filter counts as success: this band's controls stay as they are and LoadBands goes
    // on. Only a refused spin value returns false.
    if (!m_pCurFilter) return true;
    m_nFreq = s.freq;
    m_nQCode = s.qCode;
    m_nGainCode = s.gainCode;
    const BandControls& c = m_band[b];
    if (!SpinSet(c.freqSpin, m_nFreq) || !SpinSet(c.qSpin, m_nQCode) ||
        !SpinSet(c.gainSpin, m_nGainCode))
        return false;
    c.slider->SetValue(m_nGainCode);
    {
        std::lock_guard lock(ModelMutex());
        m_pCurFilter->SetNotifyWnd(c.slider);
    }
    // This comes after the values are loaded, because for a band that is off it replaces the gain
    // just shown with the neutral position.
    ShowBandOff(s.off, b);
    return true;
}

bool COutputDlg::LoadBands() {
    // The first refused value stops the loop, so the bands after it keep what they showed before.
    for (int b = 0; b < kBands; ++b)
        if (!LoadBand(b)) return false;
    return true;
}

// Each filter is read into members under the lock, and the controls are filled afterwards without
// it. A refused high-pass frequency ends the load before the low-pass filter is read.
bool COutputDlg::LoadCrossoverControls(bool showHideFamily) {
    auto read = [this](bool lowPass, int* freq, int* family, int* slope) {
        std::lock_guard lock(ModelMutex());
        CFilter* f = lowPass ? m_pCurOut->GetLpf() : m_pCurOut->GetHpf();
        (lowPass ? m_pLpf : m_pHpf) = f;
        // Without a filter the three members keep their earlier values, and those are what the
        // controls then show.
        if (!f) return;
        *freq = f->GetFreqB();
        *family = f->GetFamily();
        *slope = f->GetSlope();
    };
    auto show = [&](CNumSpin* spin, int freq, CComBoxBtn* familyList, int* family,
                    CComBoxBtn* slopeList, int* slope) {
        if (!SpinSet(spin, freq)) return false;
        // An index the list does not hold is taken as the nearest item.
        *family = ClampIndex(*family, familyList->GetCount());
        familyList->SetCurSel(*family);
        *slope = ClampIndex(*slope, slopeList->GetCount());
        slopeList->SetCurSel(*slope);
        // Slope index 0 hides the family list and any other index shows it. With showHideFamily
        // false the visibility is left alone.
        if (showHideFamily) familyList->setVisible(*slope != 0);
        return true;
    };
    read(false, &m_nHpfFreq, &m_nHpfFamily, &m_nHpfSlope);
    if (!show(m_spinHpf, m_nHpfFreq, m_listHpfFamily, &m_nHpfFamily, m_listHpfSlope, &m_nHpfSlope))
        return false;
    read(true, &m_nLpfFreq, &m_nLpfFamily, &m_nLpfSlope);
    // The thumbs take both crossover frequencies from the model, not from the spins, so they can
    // be updated before the low-pass spin has accepted its value.
    UpdateSliderThumbs();
    return show(m_spinLpf, m_nLpfFreq, m_listLpfFamily, &m_nLpfFamily, m_listLpfSlope,
                &m_nLpfSlope);
}

// Returns 0 as soon as a spin refuses a value, which leaves the controls further down unloaded.
// Having no current output is not a failure and returns 1.
int COutputDlg::RefreshChannel() {
    // Many bad values in one output ask the user once.
    CNumSpin::OneQuestion oneQuestion;
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return 1;
    m_bAllBypass = out->IsEqFlat();
    m_btnAllBypass->SetCheck(m_bAllBypass);
    m_bEqMode = out->GetEqBypass();
    m_btnEqMode->SetCheck(m_bEqMode);
    ShowEqMode(m_bEqMode);
    if (!LoadBands()) return 0;

    // The slope list must be filled before the crossover is loaded, since the loaded index is
    // clamped to the number of items the list holds.
    FillHpfSlopeList();
    if (!LoadCrossoverControls(true)) return 0;
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);

    m_nLevel = out->GetLevel();
    if (!SpinSet(m_spinLevel, m_nLevel)) return 0;
    m_sliderLevel->SetPos(m_nLevel);

    m_listDelayUnit->SetCurSel(DelayUnitIndex);
    m_nDelay = out->GetDelay();
    m_editDelay->SetValue(m_nDelay);
    if (!SpinSet(m_spinDelay, m_nDelay)) return 0;
    // SetDelayUnit can store an index outside the three units; the edit then keeps the type it
    // has.
    if (DelayUnitIndex >= 0 && DelayUnitIndex <= 2) m_editDelay->SetType(DelayUnitIndex, QString());

    m_nPolarity = out->GetPolarity();
    m_btnPolarity->SetCheck(m_nPolarity);
    m_sliderPolarity->SetBitmapThumb(0);
    m_sliderPolarity->SetBitmapThumb(m_nPolarity ? 1179 : 1178);

    m_nOnState = out->GetOn();
    // The button is checked when the output is off, so the state is inverted: on state 0 gives
    // check 1.
    m_btnOnOff->SetCheck(m_nOnState == 0 ? 1 : 0);

    m_editAttack->SetValue(out->GetLimitAttack());
    if (!SpinSet(m_spinAttack, out->GetLimitAttack())) return 0;
    m_editRelease->SetValue(out->GetLimitRelease());
    if (!SpinSet(m_spinRelease, out->GetLimitRelease())) return 0;

    // The graph, the input source and the caption follow only after every spin has accepted its
    // value.
    if (m_pGraph) m_pGraph->SelectOutputChannel(CurrentOutputIndex);
    ShowInputSource();
    RefreshGroupLinkState();
    setItemText(IDC_CAPTION, QStringLiteral("CH%1").arg(CurrentOutputIndex + 1));
    return 1;
}

int COutputDlg::RefreshAll() {
    // The panel's controls take the output's values with its painting held, and the panel
    // paints once afterwards: each control repainting at once would flush the whole window,
    // dozens of times a load, while the user-interface thread takes no input.
    const platform::PaintHold held(this);
    // The position buttons are rebuilt only after a full load. The hold on painting ends with this
    // scope on either return.
    if (!RefreshChannel()) return 0;
    RebuildPositionButtons();
    return 1;
}

// A shorter form of RefreshChannel for the equalizer alone: the flat state, the mode and the bands
// are loaded, while crossover, level, delay, polarity and limiter controls are left as they are.
void COutputDlg::LoadChannel() {
    CNumSpin::OneQuestion oneQuestion;
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    m_bAllBypass = out->IsEqFlat();
    m_btnAllBypass->SetCheck(m_bAllBypass);
    m_bEqMode = out->GetEqBypass();
    m_btnEqMode->SetCheck(m_bEqMode);
    ShowEqMode(m_bEqMode);
    if (!LoadBands()) return;
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);
}

// ---- language -----------------------------------------------------------------------------------

void COutputDlg::ApplyLanguageBitmaps(bool chinese) {
    // The input source picture depends on the language too, but it is not set here: ApplyLanguage
    // reaches it through ShowInputSource.
    if (chinese) {
        m_btnPolarity->SetBitmaps(4380, 4381, 4383, 4383, 4374, 4380);
        m_btnResetEq->SetBitmaps(7004, 7003, 7003, 7004, 7003, 7003);
        m_btnAllBypass->SetBitmaps(7002, 7001, 7001, 7000, 7005, 7005);
        m_btnEqMode->SetBitmaps(746, 745, 745, 744, 747, 747);
    } else {
        m_btnPolarity->SetBitmaps(4370, 4371, 4373, 4373, 279, 4370);
        m_btnResetEq->SetBitmaps(359, 360, 360, 359, 360, 360);
        m_btnAllBypass->SetBitmaps(8822, 8823, 8823, 8820, 8821, 8821);
        m_btnEqMode->SetBitmaps(742, 741, 741, 740, 743, 743);
    }
}

void COutputDlg::ApplyLanguage() {
    const bool chinese = ChineseUi.load() == 1;
    // Every list keeps its selection index across the switch.
    m_nLpfFamily = m_listLpfFamily->GetCurSel();
    // The index is read before the list is refilled and set again afterwards, so the order of the
    // items must be the same in both languages. The three other filter lists and the delay unit
    // list below work the same way.
    FillFamilyList(m_listLpfFamily);
    m_listLpfFamily->SetCurSel(m_nLpfFamily);
    m_nHpfFamily = m_listHpfFamily->GetCurSel();
    FillFamilyList(m_listHpfFamily);
    m_listHpfFamily->SetCurSel(m_nHpfFamily);
    m_nLpfSlope = m_listLpfSlope->GetCurSel();
    FillSlopeList(m_listLpfSlope);
    m_listLpfSlope->SetCurSel(m_nLpfSlope);
    m_nHpfSlope = m_listHpfSlope->GetCurSel();
    FillHpfSlopeList();
    m_listHpfSlope->SetCurSel(m_nHpfSlope);

    // The speaker-position menu the route panels share.
    LoadSpeakerMenu(chinese ? kSpeakerMenuChinese : kSpeakerMenuEnglish);

    if (chinese) ApplyLanguageBitmaps(true);
    const int unit = m_listDelayUnit->GetCurSel();
    FillDelayUnitList(chinese);
    m_listDelayUnit->SetCurSel(unit);
    if (!chinese) ApplyLanguageBitmaps(false);

    m_btnLanguage->SetCheck(ChineseUi.load());
    // The OFF texts and the delay units of the value fields follow the language; the visible
    // level and delay edits too, not only the hidden ones.
    for (CNumEdit* edit : {m_editDelayUnits[0], m_editDelayUnits[1], m_editDelayUnits[2],
                           m_editLevel2, m_editLevel, m_editDelay})
        edit->UpdateOffText();
    RelabelCaptions();
    ShowInputSource();
    if (m_pDelayUnitDlg)
        m_pDelayUnitDlg->SetButtonStates(m_DelayUnitState[0], m_DelayUnitState[1],
                                         m_DelayUnitState[2]);
    update();
}

// ---- output selection ---------------------------------------------------------------------------

void COutputDlg::SelectChannel(int n, int) {
    // Choosing the output that is already current does nothing, so this cannot be used to reload
    // it; RefreshChannel does that.
    if (n == CurrentOutputIndex || n < 0 || n >= kOutputs) return;
    auto mask = [this](int output) {
        return m_pView ? m_pView->RouteLinkMask(output) : (1 << output);
    };
    // An index outside the outputs gives an empty mask, so no old marks are cleared. Without a
    // view, an output counts as linked to itself alone.
    const int oldMask =
        CurrentOutputIndex >= 0 && CurrentOutputIndex < kOutputs ? mask(CurrentOutputIndex) : 0;
    // The old group's marks are removed while its mask is still at hand, before the index moves
    // on. An old mask of 6 clears outputs 1 and 2.
    for (int i = 0; i < kOutputs; ++i) {
        if (!(oldMask & (1 << i)) || !m_pView) continue;
        m_pView->SetRouteChecked(i, 0);
        m_pView->SetRouteSelected(i, 0);
    }
    // The index must change before the loop below, because RefreshChannel loads whichever output
    // it names.
    CurrentOutputIndex = n;
    const int newMask = mask(n);
    for (int i = 0; i < kOutputs; ++i) {
        if (!(newMask & (1 << i))) continue;
        RefreshChannel();
        if (!m_pView) continue;
        m_pView->SetRouteChecked(i, 1);
        m_pView->SetRouteSelected(i, 1);
    }
}

// ---- display helpers ----------------------------------------------------------------------------

void COutputDlg::SetInputSourceBitmap(int source) {
    // Sources outside 0 to 6 are taken as the nearest one. Source 2 gives picture 461 in Chinese
    // and 454 otherwise; source 9 is treated as 6 and gives 465 or 458.
    const int s = std::clamp(source, 0, 6);
    const int id = ChineseUi.load() == 1 ? 459 + s : 452 + s;
    m_btnInputSource->SetDisabledBitmaps(id, id);
}

void COutputDlg::ShowInputSource() {
    // The view keeps its copy of the input source (byte 0 of system unit 2) here.
    SetInputSourceBitmap(SelectedInputMode);
}

// Changes only what the panel shows; the filter keeps its own gain. A band that is not off just
// has its mark removed, so its gain must already have been loaded.
void COutputDlg::ShowBandOff(int bOff, int b) {
    if (b < 0 || b >= kBands) return;
    const BandControls& c = m_band[b];
    if (bOff) {
        c.off->SetCheck(1);
        c.gain->SetWindowText(QStringLiteral("0.0"));
        // Position 200 is the neutral gain that goes with the text 0.0, for the spin and the
        // slider alike.
        c.gainSpin->SetPos(200);
        c.slider->SetValue(200);
    } else {
        c.off->SetCheck(0);
    }
}

void COutputDlg::UpdateSliderThumbs() {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return;
    int graphic = 0, fH = 0, fL = 0;
    {
        std::lock_guard lock(ModelMutex());
        graphic = out->GetEqBypass();
        // A missing high-pass filter leaves fH at 0, so no band counts as below the crossover.
        if (CFilter* h = out->GetHpf()) fH = h->GetFreqB();
        if (CFilter* l = out->GetLpf()) fL = l->GetFreqB();
    }
    for (int b = 0; b < kBands; ++b) {
        // In graphic mode the bands the crossover cuts off show a different active thumb.
        const int centre = IsoBandFrequencies[static_cast<std::size_t>(b)];
        // The limits themselves count as inside. With a high-pass at 80 and a low-pass at 10000, a
        // centre of 63 is outside and one of 80 is not. In parametric mode no band is marked.
        const bool outside = graphic && (centre < fH || centre > fL);
        // The slider keeps its images while the thumb id stays the same: clear it first.
        m_band[b].slider->SetBitmapThumb(0);
        m_band[b].slider->SetBitmapThumb(611, outside ? 612 : 613, true);
    }
}

void COutputDlg::ShowEqMode(int bGraphic) {
    // In graphic mode frequency and Q are fixed: their edits take no input.
    for (const BandControls& c : m_band) {
        c.freq->EnableWindow(bGraphic == 0);
        c.q->EnableWindow(bGraphic == 0);
    }
}

void COutputDlg::HighlightBandNumber(int b, int bOn) {
    // The number lit before goes back to its normal colour first, so at most one is highlighted. A
    // call with bOn 0 therefore clears the highlight whatever band it names.
    if (m_pFocusNumber)
        m_pFocusNumber->SetFontStyle(m_pFocusNumber->GetText(), 14, kNumberColour, 1);
    if (bOn && b >= 0 && b < kBands) {
        m_pFocusNumber = m_band[b].number;
        m_pFocusNumber->SetFontStyle(m_pFocusNumber->GetText(), 14, kNumberHighlight, 1);
    } else {
        m_pFocusNumber = nullptr;
    }
}

void COutputDlg::FocusBandNumber(int b) {
    HighlightBandNumber(b, 1);
    if (m_pGraph) m_pGraph->Redraw(b);
}

void COutputDlg::HighlightField(int b, int nKind, int bOn) {
    // The previous edit loses its highlight on every call, even when the band is out of range and
    // no new edit is chosen.
    if (m_pHiliteEdit) m_pHiliteEdit->SetHighlight(false);
    m_pHiliteEdit = nullptr;
    if (bOn && b >= 0 && b < kBands) {
        const BandControls& c = m_band[b];
        m_pHiliteEdit = nKind == 0 ? c.freq : nKind == 1 ? c.q : c.gain;
        m_pHiliteEdit->SetHighlight(true);
        return;
    }
    // The slider's focus state is dropped only by a clearing call such as HighlightField(0, 0, 0);
    // highlighting an edit returns above and leaves it alone.
    if (!bOn && m_pFocusSlider) {
        m_pFocusSlider->SetFocusState(false);
        m_pFocusSlider = nullptr;
    }
}

// ---- kept with the panel ------------------------------------------------------------------------

void COutputDlg::ShowMixStatics(int bFirst) {
    // Just one of the two items is meant to be visible at a time: a nonzero bFirst shows
    // IDC_MIX_SECOND and hides IDC_MIX_FIRST, and 0 does the reverse.
    if (auto* mix2 = item(IDC_MIX_SECOND)) mix2->setVisible(bFirst != 0);
    if (auto* mix1 = item(IDC_MIX_FIRST)) mix1->setVisible(bFirst == 0);
}

void COutputDlg::ReadOnState() {
    if (!m_pKTVData) return;
    for (int o = 0; o < kOutputs; ++o)
        if (CKTV_OutData* out = m_pKTVData->GetOutput(o)) m_nOnState = out->GetOn();
}

int COutputDlg::LoadDelayFromSettings() {
    CKTV_OutData* out = FetchCurrentOutput();
    if (!out) return 1;
    int codes[kOutputs] = {};
    {
        std::lock_guard lock(ModelMutex());
        // Byte 64 chooses one of the 16-byte rows at the start of the record; a row number that
        // would reach past the rows loads nothing.
        const std::size_t row = SystemSettings[64];
        // Rows 0 to 3 fit: row 3 ends exactly at byte 64, while row 4 would end at 80 and is
        // turned down with result 1, as nothing was refused.
        if ((row + 1) * 16 > 64) return 1;
        for (int o = 0; o < kOutputs; ++o) {
            // Each output has two bytes, the low one first. Row 2 and output 3 give position 38,
            // so bytes 38 and 39 are joined; the values 44 and 1 there make 44 + 256 = 300.
            const std::size_t at = row * 16 + static_cast<std::size_t>(o) * 2;
            codes[o] = SystemSettings[at] | (SystemSettings[at + 1] << 8);
        }
    }
    m_nDelay = codes[CurrentOutputIndex];
    // The spins are filled after the lock is released, all three with the same number. The method
    // returns 0 at the first one that refuses it, and does not itself store the delay in the
    // output.
    for (CNumSpin* spin : m_spinDelayUnits)
        if (!SpinSet(spin, m_nDelay)) return 0;
    return 1;
}
