// The input equaliser page's commands that act on more than one band: the input source (source
// buttons, the mode bar, the two messages that keep the level-and-delay panel in step), the
// analog channel mode, the second source, 1-way or 2-way, bypass of all bands, the reset of the
// band frequencies, the parametric/graphic switch and the edit lock.
#include "panels/InPutDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "link/LinkMessages.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/ModeRowTable.h"
#include "model/Music_InData.h"
#include "panels/InPutDlgState.h"
#include "platform/AfxMessageBox.h"
#include "platform/PostedMessages.h"

#include <mutex>

using inputpage::Mode;
using inputpage::Source;

namespace {

// The number of the unit a SendSystemCommand call is about: 2 holds the source, mode, 1-way/2-way
// and second source bytes, 5 the edit lock.
constexpr int kSystemUnit2 = 2;
constexpr int kSystemUnit5 = 5;

// The question with the caption of the interface language; true for YES.
bool AskYes(const QString& cn, const QString& en) {
    // Read once, so that the text and the third argument follow the same language.
    const bool chinese = ChineseUi.load() != 0;
    return platform::AfxMessageBox(chinese ? cn : en, platform::MB_YESNO, chinese ? -2 : -3) ==
           platform::IDYES;
}

// The source a channel mode leaves in place of one it does not have.
int SourceInMode(int source, int mode) {
    // Mode 1 lacks sources 5 and 6, mode 2 lacks 4 as well, and 3 (AUX1) takes their place. So
    // source 4 survives a change to mode 1 but becomes 3 in mode 2.
    if (mode == 1 && (source == 5 || source == 6)) return 3;
    if (mode == 2 && (source == 4 || source == 5 || source == 6)) return 3;
    return source;
}

int SelectedSecondSource() {
    std::lock_guard lock(ModelMutex());
    return ModeTableSet.selected;
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------------

void CInPutDlg::UncheckSourceButton(int source) {
    // Callers pass the old source before they overwrite Source(); a number out of range or a
    // button that is not bound is ignored.
    if (source >= 0 && source < kSources && m_btnSource[static_cast<std::size_t>(source)])
        m_btnSource[static_cast<std::size_t>(source)]->SetCheck(0);
}

// Call it with the mode being left, before Mode() is overwritten. Leaving mode 2 brings back
// buttons 5 and 4, leaving mode 1 just button 5. Nothing is hidden here.
void CInPutDlg::ShowButtonsHiddenBy(int oldMode) {
    if (oldMode == 1 || oldMode == 2)
        if (m_btnSource[5]) m_btnSource[5]->ShowWindow(5);
    if (oldMode == 2)
        if (m_btnSource[4]) m_btnSource[4]->ShowWindow(5);
}

// The source and mode handlers call this last, after Refresh, so the page already shows the new
// state while the view's waiting messages are worked off.
void CInPutDlg::DrainViewMessages() {
    platform::Window* view = m_pView ? m_pView->ViewWindow() : nullptr;
    if (!view) return;
    // A table read that arrives in the middle of a source change is lost on purpose: the page
    // has just set the state that the table would otherwise overwrite.
    platform::dispatchPostedMessages(view,
                                     [](unsigned msg) { return msg == WM_DEVICE_TABLE_READ; });
}

// ---- sources ------------------------------------------------------------------------------------

void CInPutDlg::SelectInputSource(int, int) {
    int allowed = 1;
    {
        // The row is chosen from the globals, not from the arguments, so callers set Source() and
        // Mode() first. The inner scope gives the mutex back before SetUnit2 below, which locks it
        // itself.
        std::lock_guard lock(ModelMutex());
        allowed = ModeTableSet.SelectRow(Source(), Mode());
    }
    if (allowed) return;
    // The second source is not available with this source and mode: it becomes none.
    RefreshSecondSourceButton();
    // Only the stored byte changes here; the callers send unit 2 afterwards.
    inputpage::SetUnit2(inputpage::kUnit2SecondSource, inputpage::kNoSecondSource);
}

// Runs before a handler changes Source(), so the level-and-delay panel is told the source being
// left along with the lock byte as it was. That message goes out even when nothing is locked; the
// rest is needed only to release a lock.
void CInPutDlg::LeaveLockedState() {
    const int lock = inputpage::Unit5(inputpage::kUnit5EditLock);
    if (platform::Window* panel = m_pView ? m_pView->LevelDelayWindow() : nullptr)
        panel->postMessage(WM_INPUT_SOURCE_SYNC, static_cast<platform::WPARAM>(lock), Source());
    if (lock == 0) return;
    // The byte has to be cleared first: ApplyEditLock reads it again to decide whether the band
    // area and the button faces are shown locked.
    inputpage::SetUnit5(inputpage::kUnit5EditLock, 0);
    if (m_btnSecondSource) m_btnSecondSource->SetCheck(0);
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit5, 0);
    ApplyEditLock();
}

// A press on the current source still releases the edit lock, but changes and sends nothing else.
// The order matters for a new source: the old button is unchecked while Source() still names it,
// and unit 2 is sent after SelectInputSource, which may have set the second source byte to 255.
void CInPutDlg::OnSourceButton(int k) {
    LeaveLockedState();
    if (k == Source()) return;
    UncheckSourceButton(Source());
    Source() = k;
    inputpage::SetUnit2(inputpage::kUnit2Source, k);
    SelectInputSource(k, Mode());
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
    Refresh(0);
    DrainViewMessages();
}

// A source outside 0-6 is dropped before the edit lock is touched.
void CInPutDlg::OnEqModeMessage(int source) {
    if (source < 0 || source >= inputpage::kSourceCount) return;
    LeaveLockedState();
    if (source != Source()) UncheckSourceButton(Source());
    // The bar's report always sends, also for the source that is already chosen.
    Source() = source;
    inputpage::SetUnit2(inputpage::kUnit2Source, source);
    SelectInputSource(source, Mode());
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
    Refresh(1);
    DrainViewMessages();
}

// The edit lock is released even when the mode is out of range or already set, since that check
// comes second.
void CInPutDlg::ChangeMode(int mode) {
    LeaveLockedState();
    if (mode < 0 || mode > 2 || mode == Mode()) return;
    ShowButtonsHiddenBy(Mode());
    Mode() = mode;
    for (CBitButton* b : m_btnMode)
        if (b) b->SetCheck(0);
    // Source() still holds the old source here. With source 6 and new mode 1 this gives 3, so
    // button 6 is unchecked and both bytes are written before the single send.
    const int source = SourceInMode(Source(), mode);
    UncheckSourceButton(Source());
    Source() = source;
    inputpage::SetUnit2(inputpage::kUnit2Mode, mode);
    inputpage::SetUnit2(inputpage::kUnit2Source, source);
    SelectInputSource(source, mode);
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
    Refresh(1);
    DrainViewMessages();
}

// Takes the pair as given: there is no range check and no replacement of a source the mode lacks,
// so the caller has to pass a matching pair. Unlike ChangeMode it leaves the edit lock and the
// second source alone.
void CInPutDlg::SetModeAndSource(int mode, int source) {
    if (mode != Mode()) ShowButtonsHiddenBy(Mode());
    UncheckSourceButton(Source());
    Mode() = mode;
    Source() = source;
    inputpage::SetUnit2(inputpage::kUnit2Mode, mode);
    inputpage::SetUnit2(inputpage::kUnit2Source, source);
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
    Refresh(1);
}

// Brings the page and the stored byte to the given source without sending unit 2, and does nothing
// when the source is already current.
void CInPutDlg::OnSourceRecheck(int source) {
    if (source == Source()) return;
    UncheckSourceButton(Source());
    Source() = source;
    inputpage::SetUnit2(inputpage::kUnit2Source, source);
    Refresh(0);
}

// The lock byte only tells whether there is something to redraw; ApplyEditLock takes the actual
// state from unit 5. Source() is not changed: a differing source just loses its check mark, and
// Refresh shows the page's own source again.
void CInPutDlg::OnSourceSync(int lockByte, int source) {
    if (lockByte != 0) {
        if (m_btnSecondSource) m_btnSecondSource->SetCheck(0);
        ApplyEditLock();
    }
    if (source != Source()) {
        UncheckSourceButton(source);
        Refresh(0);
    }
}

// ---- options ------------------------------------------------------------------------------------

void CInPutDlg::OnSecondSourceButton() {
    platform::Menu popup = m_SourceMenu.subMenu(0);
    if (!popup.isValid() || !m_btnSecondSource) return;
    const bool cn = ChineseUi.load() != 0;
    // The command ids are not consecutive (176 is followed by 180), so each text carries its id.
    // The texts are set at each opening and so follow the current interface language.
    const std::pair<int, const char*> texts[] = {{174, cn ? "数字" : "S/PDIF"},
                                                 {175, cn ? "高电平" : "Hi.Level"},
                                                 {176, cn ? "蓝牙" : "Phone"},
                                                 {180, cn ? "关闭" : "OFF"}};
    for (const auto& [id, text] : texts)
        popup.setText(id, platform::LangText(QString::fromUtf8(text)));
    {
        // An entry is grayed where the row for the current source and mode holds 0. The lock ends
        // with this scope, before track() opens the menu, so the I/O worker is not held up while
        // the user chooses.
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < kModeSourceCount; ++i)
            if (platform::MenuItem* item = popup.findCommand(ID_SECOND_SOURCE_FIRST + i))
                item->grayed = ModeTableSet.currentRow[i] == 0;
    }
    // Left-aligned with the button, two pixels below its bottom edge.
    const QPoint at = m_btnSecondSource->mapToGlobal(QPoint(0, m_btnSecondSource->height() + 2));
    // A result outside the second source range, as when nothing was chosen, changes nothing.
    const int command = popup.track(this, at, platform::languageFor(cn));
    if (command >= ID_SECOND_SOURCE_FIRST && command <= ID_SECOND_SOURCE_LAST)
        ChooseSecondSource(command - ID_SECOND_SOURCE_FIRST);
}

// Accepts 0 to kModeNoSource, the last meaning none. The table keeps that index as it is, while
// byte 4 of unit 2 stores 255 for it.
void CInPutDlg::ChooseSecondSource(int i) {
    if (i < 0 || i > kModeNoSource) return;
    {
        std::lock_guard lock(ModelMutex());
        // Choosing the current entry again sends nothing. The check and the assignment share one
        // lock, which ends before SetUnit2 takes it again.
        if (i == ModeTableSet.selected) return;
        ModeTableSet.selected = i;
    }
    inputpage::SetUnit2(inputpage::kUnit2SecondSource,
                        i < kModeNoSource ? i : inputpage::kNoSecondSource);
    RefreshSecondSourceButton();
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
}

// The two buttons work as a pair: each handler checks its own, unchecks the other, stores 0 or 1
// in byte 3 and sends unit 2, unless the byte already has that value.
void CInPutDlg::OnOneWay() {
    if (inputpage::Unit2(inputpage::kUnit2Crossover) == 0) return;
    if (m_btnOneWay) m_btnOneWay->SetCheck(1);
    if (m_btnTwoWay) m_btnTwoWay->SetCheck(0);
    inputpage::SetUnit2(inputpage::kUnit2Crossover, 0);
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
}

void CInPutDlg::OnTwoWay() {
    if (inputpage::Unit2(inputpage::kUnit2Crossover) == 1) return;
    if (m_btnOneWay) m_btnOneWay->SetCheck(0);
    if (m_btnTwoWay) m_btnTwoWay->SetCheck(1);
    inputpage::SetUnit2(inputpage::kUnit2Crossover, 1);
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
}

// ---- whole equaliser ----------------------------------------------------------------------------

void CInPutDlg::ToggleAllBypass() {
    HighlightBandNumber(0, 0);
    HighlightField(0, 0, 0);
    if (m_pGraph) {
        m_pGraph->Reset(1);
        m_pGraph->Redraw(-1);
    }
    CMusic_InData* in = FetchCurrentInput();
    if (!in || !m_btnBypass) return;
    // The check mark still shows the state before the press, so the wanted state is its opposite.
    // The bands are switched before the question because IsEqFlat is then asked about the new
    // state.
    const int want = m_btnBypass->GetCheck() ? 0 : 1;
    in->SetAllBandsBypass(want);
    // Restoring an equaliser whose bands are all at 0 dB would restore nothing: stay bypassed.
    if (want == 0 && in->IsEqFlat()) {
        in->SetAllBandsBypass(1);
        m_btnBypass->SetCheck(1);
        return;
    }
    // From here on flat stands for the new bypass state: 1 asks the bypass question, 0 the restore
    // question.
    const int flat = in->IsEqFlat();
    const bool yes = flat ? AskYes(BypassEqQuestionCn, BypassEqQuestion)
                          : AskYes(RestoreEqQuestionCn, RestoreEqQuestion);
    if (!yes) {
        // NO undoes the switch made above. With flat 1 the bands go back to 0 and the button is
        // unchecked; with flat 0 both return to 1.
        in->SetAllBandsBypass(flat ? 0 : 1);
        m_btnBypass->SetCheck(flat ? 0 : 1);
        return;
    }
    for (int b = 0; b < kBands; ++b) {
        int off = 0, gain = 200;
        {
            // The values are copied under the lock and shown after it, so no control is updated
            // while the mutex is held.
            std::lock_guard lock(ModelMutex());
            const CFilter* f = in->GetBand(b);
            if (!f) continue;
            off = f->IsOff();
            gain = f->GetGainCode();
        }
        const BandControls& c = m_band[static_cast<std::size_t>(b)];
        // Only a restored equaliser has its gains written back to the spin and the slider.
        if (!flat) {
            if (!SpinSet(c.gainSpin, gain)) return;
            c.slider->SetValue(gain);
        }
        ShowBandOff(off, b);
    }
    // The bypass state raises no change flags: the whole block goes to the processor.
    if (m_pView) m_pView->SendMusicInputBlock(Source(), 0);
    m_btnBypass->SetCheck(flat);
    if (m_pGraph) m_pGraph->Redraw(-1);
}

void CInPutDlg::OnResetEq() {
    if (!AskYes(ResetEqQuestionCn, ResetEqQuestion)) return;
    // FetchCurrentInput returns null for a source without a music input, and then there is nothing
    // to reset. The page itself is reloaded in OnInputEqReset.
    if (m_pView && FetchCurrentInput()) m_pView->ResetInputEqFrequencies(Source());
}

void CInPutDlg::OnInputEqReset(int input) {
    // Only a page that shows that input has anything to show again.
    if (!isCreated() || input != Source() || !FetchCurrentInput()) return;
    LoadInput();
    if (m_pGraph) m_pGraph->Redraw(-1);
}

void CInPutDlg::OnEqMode() {
    CMusic_InData* in = FetchCurrentInput();
    if (!in || !m_btnEqMode) return;
    // The button still shows the old layout, so its opposite is the one asked about. Until YES
    // neither the button nor the data changes.
    const int graphic = m_btnEqMode->GetCheck() ? 0 : 1;
    const bool yes = graphic ? AskYes(PeqToGeqQuestionCn, PeqToGeqQuestion)
                             : AskYes(GeqToPeqQuestionCn, GeqToPeqQuestion);
    if (!yes) return;
    m_btnEqMode->SetCheck(graphic);
    m_bGraphic = graphic;
    ApplyEqLayout(graphic);
    // The model keeps the graphic flag as its EqBypass value, from which ApplyEditLock later takes
    // m_bGraphic. The frequencies are reset in both directions of the switch.
    in->SetEqBypass(graphic);
    if (m_pView) m_pView->ResetInputEqFrequencies(Source());
    if (m_pGraph) m_pGraph->Redraw(-1);
}

// ---- edit lock ----------------------------------------------------------------------------------

void CInPutDlg::ApplyEditLock() {
    // Serves both locking and unlocking: the state comes from byte 4 of unit 5, so callers store
    // that byte first.
    m_pCurIn = FetchCurrentInput();
    if (m_pCurIn) m_bGraphic = m_pCurIn->GetEqBypass() != 0 ? 1 : 0;
    const bool locked = inputpage::Unit5(inputpage::kUnit5EditLock) != 0;
    const bool cn = ChineseUi.load() != 0;
    // Sources without a music input keep their band area disabled either way.
    EnableBandArea(!locked && m_pCurIn != nullptr);
    for (int i = 0; i < kSources; ++i) {
        CBitButton* b = m_btnSource[static_cast<std::size_t>(i)];
        if (!b) continue;
        // Only the checked face depends on the lock. For source 2 in English it is 8122 unlocked
        // and 8212 locked, in Chinese 8152 and 8202; the first three faces stay the same.
        const int checked = locked ? (cn ? 8200 : 8210) + i : (cn ? 8150 : 8120) + i;
        b->SetBitmaps((cn ? 8130 : 8100) + i, (cn ? 8140 : 8110) + i, (cn ? 8150 : 8120) + i,
                      checked, checked, checked);
    }
    if (locked) {
        HighlightBandNumber(0, 0);
        HighlightField(0, 0, 0);
    }
    if (m_pGraph) m_pGraph->Reset(locked ? 0 : 1);
}
