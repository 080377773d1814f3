// The input equaliser page's loading from the music input of the current source, its refresh
// after a source or mode change, the system-unit state it shows, and its language.
#include "panels/InPutDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ModeRowTable.h"
#include "model/Music_InData.h"
#include "panels/InPutDlgState.h"

#include <mutex>

using inputpage::Mode;
using inputpage::Source;

// Without a graph only the pointer is kept. The controls are not loaded here, and m_pCurIn is
// renewed only when LoadInput runs.
void CInPutDlg::BindDataSet(CKTV_Data* data) {
    m_pKTVData = data;
    if (!m_pGraph) return;
    m_pGraph->SetNotifyWnd(this);
    m_pGraph->BindData(data, 3);
    // The graph shows a music input, not a microphone: the music channel of the source.
    m_pGraph->SelectMusicChannel(0);
    m_pGraph->SetMode(3);
}

// Reads the source afresh on each call, so the result follows a source change at once. Callers
// must handle null: it stands for no data set as well as for a source without a music input.
CMusic_InData* CInPutDlg::FetchCurrentInput() {
    const int source = Source();
    if (!m_pKTVData || source < 0 || source >= inputpage::kMusicInputs) return nullptr;
    return m_pKTVData->GetMusicIn(source);
}

void CInPutDlg::OnValueRefused() {
    if (m_pView) m_pView->SendCommand98();
}

// The check of the button is the state the keyboard walk goes by, so LoadInput must set it from
// the input before the page is used.
int CInPutDlg::GraphicMode() const {
    return m_btnEqMode && m_btnEqMode->GetCheck() ? 1 : 0;
}

// Runs over all 31 rows, hence the null checks. The source and channel mode buttons are not
// touched, so leaving a source without a music input does not depend on this area.
void CInPutDlg::EnableBandArea(bool enable) {
    for (const BandControls& c : m_band) {
        for (CNumEdit* e : {c.freq, c.q, c.gain})
            if (e) e->EnableWindow(enable);
        if (c.slider) c.slider->Enable(enable);
        if (c.off) c.off->setEnabled(enable);
    }
    for (CBitButton* b : {m_btnBypass, m_btnEqMode, m_btnReset})
        if (b) b->setEnabled(enable);
}

bool CInPutDlg::LoadInput() {
    m_pCurIn = FetchCurrentInput();
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);
    if (!m_pCurIn) {
        // Sources without a music input of the data set (AUX2, AUX3, AUX4): nothing to edit.
        m_pCurFilter = nullptr;
        // The keyboard leaves the band area before it is disabled.
        setFocus(Qt::OtherFocusReason);
        EnableBandArea(false);
        for (int b = 0; b < kShownBands; ++b) {
            const BandControls& c = m_band[static_cast<std::size_t>(b)];
            for (CNumEdit* e : {c.freq, c.q, c.gain})
                if (e) e->SetWindowText(QString());
            // 200 is the flat gain position, the same one ShowBandOff uses.
            if (c.slider) c.slider->SetValue(200);
            if (c.off) c.off->SetCheck(0);
        }
        ShowSourceCaption();
        RefreshSecondSourceButton();
        // Mode 0 is for a source with no music input; the normal path below puts the graph back to
        // mode 3.
        if (m_pGraph) m_pGraph->SetMode(0);
        return true;
    }
    // This also re-enables the area after a source that had no music input, unless the edit lock
    // byte is set.
    EnableBandArea(inputpage::Unit5(inputpage::kUnit5EditLock) == 0);
    m_bAllFlat = m_pCurIn->IsEqFlat();
    if (m_btnBypass) m_btnBypass->SetCheck(m_bAllFlat);
    m_bGraphic = m_pCurIn->GetEqBypass() != 0 ? 1 : 0;
    if (m_btnEqMode) m_btnEqMode->SetCheck(m_bGraphic);
    ApplyEqLayout(m_bGraphic);

    for (int b = 0; b < kShownBands; ++b) {
        const BandControls& c = m_band[static_cast<std::size_t>(b)];
        int off = 0;
        {
            // The lock is taken band by band and held only while the values are copied, so it is
            // free again before the controls are set.
            std::lock_guard lock(ModelMutex());
            m_pCurFilter = m_pCurIn->GetBand(b);
            if (!m_pCurFilter) continue;
            m_nFreq = m_pCurFilter->GetFreqB();
            m_nQCode = m_pCurFilter->GetQCode();
            m_nGainCode = m_pCurFilter->GetGainCode();
            off = m_pCurFilter->IsOff();
            m_pCurFilter->SetNotifyWnd(c.slider);
        }
        // The first value that fails stops the load: the later bands, the caption and the graph
        // keep what they showed before.
        if (!SpinSet(c.freqSpin, m_nFreq) || !SpinSet(c.qSpin, m_nQCode) ||
            !SpinSet(c.gainSpin, m_nGainCode))
            return false;
        if (c.slider) c.slider->SetValue(m_nGainCode);
        m_bOff = off;
        // Must follow the spins and slider. A band that is off with gain code 230 first shows 230,
        // then ShowBandOff replaces it by 200 and 0.0.
        ShowBandOff(off, b);
    }
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);
    ShowSourceCaption();
    RefreshSecondSourceButton();
    if (m_pGraph) {
        m_pGraph->SelectMusicChannel(Source());
        m_pGraph->SetMode(3);
    }
    return true;
}

void CInPutDlg::Refresh(int) {
    ShowSourceCaption();
    for (CBitButton* b : m_btnMode)
        if (b) b->SetCheck(0);
    m_ModeBar.ShowForMode();
    const int mode = Mode();
    if (mode >= 0 && mode <= 2 && m_btnMode[static_cast<std::size_t>(mode)])
        m_btnMode[static_cast<std::size_t>(mode)]->SetCheck(1);
    // Buttons are only hidden here: source 5 in mode 1, sources 4 and 5 in mode 2. Bringing them
    // back after a mode change is the work of ShowButtonsHiddenBy.
    if (mode == 1 && m_btnSource[5]) m_btnSource[5]->ShowWindow(0);
    if (mode == 2) {
        if (m_btnSource[4]) m_btnSource[4]->ShowWindow(0);
        if (m_btnSource[5]) m_btnSource[5]->ShowWindow(0);
    }
    m_ModeBar.CheckForSource();
    // Only the current source's button is checked, also when the source was set from elsewhere
    // (the processor's settings, a preset file).
    const int source = Source();
    // Source 6 matches none of the indexes 0-5, so it leaves every source button unchecked.
    for (int i = 0; i < kSources; ++i)
        if (CBitButton* b = m_btnSource[static_cast<std::size_t>(i)])
            b->SetCheck(i == source ? 1 : 0);
    LoadInput();
}

void CInPutDlg::ShowSourceCaption() {
    if (!m_btnSourceCaption) return;
    const int source = Source();
    if (source < 0 || source >= inputpage::kSourceCount) return;
    // The two picture sets lie seven apart, one picture for each source 0-6: source 3 takes 455,
    // or 462 in Chinese.
    const int id = (ChineseUi.load() != 0 ? 459 : 452) + source;
    m_btnSourceCaption->SetDisabledBitmaps(id, id);
    m_btnSourceCaption->update();
}

void CInPutDlg::RefreshSecondSourceButton() {
    if (m_btnSecondSource) {
        int n = 0;
        {
            std::lock_guard lock(ModelMutex());
            n = ModeTableSet.selected;
        }
        // A selection out of range is shown as no source, which keeps the picture number inside
        // its set. Selection 2 gives 3122 and 3132, or 3102 and 3112 in Chinese.
        if (n < 0 || n > kModeNoSource) n = kModeNoSource;
        if (ChineseUi.load() != 0)
            m_btnSecondSource->SetBitmaps(3100 + n, 3110 + n, 3110 + n);
        else
            m_btnSecondSource->SetBitmaps(3120 + n, 3130 + n, 3130 + n);
    }
    const int crossover = inputpage::Unit2(inputpage::kUnit2Crossover);
    // This only sets a check and does not clear the other button; RefreshSystemState clears both
    // before setting one.
    if (crossover == 0 && m_btnOneWay) m_btnOneWay->SetCheck(1);
    if (crossover == 1 && m_btnTwoWay) m_btnTwoWay->SetCheck(1);
}

void CInPutDlg::RefreshSystemState() {
    RefreshSecondSourceButton();
    // Both are cleared first, so a crossover value other than 0 or 1 leaves neither checked.
    if (m_btnOneWay) m_btnOneWay->SetCheck(0);
    if (m_btnTwoWay) m_btnTwoWay->SetCheck(0);
    const int crossover = inputpage::Unit2(inputpage::kUnit2Crossover);
    if (crossover == 0 && m_btnOneWay) m_btnOneWay->SetCheck(1);
    if (crossover == 1 && m_btnTwoWay) m_btnTwoWay->SetCheck(1);
    ApplyInputFit();
    ShowButtonsHiddenBy(Mode());
    UncheckSourceButton(Source());
    RefreshSecondSourceButton();
}

void CInPutDlg::ApplyLanguage() {
    const bool cn = ChineseUi.load() != 0;
    const bool locked = inputpage::Unit5(inputpage::kUnit5EditLock) != 0;
    // The first three pictures are for the unchecked button, the last three for the checked one. A
    // button that is not bound is skipped.
    auto six = [](CBitButton* b, int n, int h, int p, int cn2, int ch, int cp) {
        if (b) b->SetBitmaps(n, h, p, cn2, ch, cp);
    };
    // Takes three consecutive pictures and uses the third for all checked states, so a checked
    // button looks the same under the pointer. Channel mode 1 in Chinese starts at 4423 and uses
    // 4425 when checked.
    auto triple = [&six](CBitButton* b, int first) {
        six(b, first, first + 1, first + 2, first + 2, first + 2, first + 2);
    };
    if (cn) {
        six(m_btnReset, 7004, 7003, 7003, 7004, 7003, 7003);
        six(m_btnBypass, 7000, 7005, 7005, 7002, 7001, 7001);
        six(m_btnEqMode, 744, 747, 747, 746, 745, 745);
    } else {
        six(m_btnReset, 359, 360, 360, 359, 360, 360);
        six(m_btnBypass, 8820, 8821, 8821, 8822, 8823, 8823);
        six(m_btnEqMode, 740, 743, 743, 742, 741, 741);
    }
    if (m_btnReset) m_btnReset->SetDisabledBitmaps(cn ? 7012 : 7022, cn ? 7013 : 7023);
    if (m_btnBypass) m_btnBypass->SetDisabledBitmaps(cn ? 7010 : 7020, cn ? 7011 : 7021);
    if (m_btnEqMode) m_btnEqMode->SetDisabledBitmaps(cn ? 753 : 749, cn ? 755 : 751);
    for (int m = 0; m < 3; ++m)
        triple(m_btnMode[static_cast<std::size_t>(m)], (cn ? 4420 : 679) + 3 * m);
    triple(m_btnOneWay, cn ? 3140 : 3150);
    triple(m_btnTwoWay, cn ? 3143 : 3153);
    for (int i = 0; i < kSources; ++i) {
        // The edit lock selects the checked picture at the time of the call: source 2 in Chinese
        // gets 8152 unlocked and 8202 locked. A later lock change shows only once the pictures are
        // set again.
        const int checked = locked ? (cn ? 8200 : 8210) + i : (cn ? 8150 : 8120) + i;
        six(m_btnSource[static_cast<std::size_t>(i)], (cn ? 8130 : 8100) + i,
            (cn ? 8140 : 8110) + i, (cn ? 8150 : 8120) + i, checked, checked, checked);
    }
    RefreshSecondSourceButton();
    // The check of this button carries the language, not a choice of the user.
    if (m_btnGainCaption) m_btnGainCaption->SetCheck(cn ? 1 : 0);
    ShowSourceCaption();
    m_ModeBar.RedrawButtons();
    update();
}
