// The input mixer page: changing a level (edit, up-down, minus and plus, slider), the messages
// that carry a change to the view, and the keyboard walk through the level edits.
#include "controls/skin/BitmapSlider.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/MixInPutCom.h"
#include "dialogs/MixPageView.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <cstdint>

using namespace platform;

namespace {

bool ValidInput(int k) {
    return k >= 1 && k <= CMixInPutCom::kInputCount;
}

}  // namespace

// ---- commands and messages -------------------------------------------------------------------

bool CMixInPutCom::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    const int control = static_cast<int>(id);
    if (code == 0) {
        if (const int k = InputOfEdit(control)) {
            OnMixEdit(k);
            return true;
        }
        if (const int k = InputOfSpin(control)) {
            OnMixSpin(k);
            return true;
        }
        if (const int k = InputOfDown(control)) {
            OnMixDown(k);
            return true;
        }
        if (const int k = InputOfUp(control)) {
            OnMixUp(k);
            return true;
        }
        // Clicks on a slider or a spare button have no action.
        if (InputOfSlider(control) || InputOfSpare(control)) return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

LRESULT CMixInPutCom::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SLIDER_CHANGED:
        case WM_SLIDER_TRACKING:
            return OnSliderChanged(wParam);
        case WM_MIX_LEVEL:
            OnMixLevel(wParam, lParam);
            return 0;
        case WM_MIX_REDRAW:
            OnMixRedraw();
            return 0;
        case WM_MIX_SELECT:
            OnMixSelect(wParam, lParam);
            return 0;
        case WM_FOCUS_NEXT:
            OnFocusNext(wParam, lParam);
            return 0;
        case WM_FOCUS_PREV:
            OnFocusPrev(wParam);
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

// ---- the five ways to change a level ---------------------------------------------------------

void CMixInPutCom::OnMixEdit(int k) {
    const int i = k - 1;
    CNumEdit* edit = m_editMix[i];
    if (!edit) return;
    postMessage(WM_MIX_REDRAW, static_cast<WPARAM>(k), 0);
    const int v = edit->GetValue();  // typed text is parsed into 0-100 first
    if (m_spinMix[i]) m_spinMix[i]->SetPos(v);
    if (m_sliderMix[i]) m_sliderMix[i]->SetValue(v);
    if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(v);
    CommitLevel(k, v);
}

void CMixInPutCom::OnMixSpin(int k) {
    const int i = k - 1;
    CNumSpin* spin = m_spinMix[i];
    if (!spin) return;
    // The up-down has already stepped its edit by one within 0-100.
    const int v = spin->GetPos();
    if (m_editMix[i]) m_editMix[i]->SetValue(v);
    if (m_sliderMix[i]) m_sliderMix[i]->SetValue(v);
    if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(v);
    CopyEditTextToLabel(k);
    CommitLevel(k, v);
}

void CMixInPutCom::OnMixDown(int k) {
    OnMixStep(k, -1);
}

void CMixInPutCom::OnMixUp(int k) {
    OnMixStep(k, +1);
}

void CMixInPutCom::OnMixStep(int k, int delta) {
    const int i = k - 1;
    CNumSpin* spin = m_spinMix[i];
    if (!spin) return;
    const int v = std::clamp(spin->GetPos() + delta, 0, kLevelMax);
    if (m_editMix[i]) m_editMix[i]->SetValue(v);
    if (m_sliderMix[i]) m_sliderMix[i]->SetValue(v);
    if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(v);
    spin->SetPos(v);
    CopyEditTextToLabel(k);
    // Committed also when the level stood at an end already.
    CommitLevel(k, v);
}

LRESULT CMixInPutCom::OnSliderChanged(WPARAM id) {
    const int k = id <= 0xFFFF ? InputOfSlider(static_cast<int>(id)) : 0;
    if (k == 0) return 0;
    const int i = k - 1;
    CBitmapSlider* slider = m_sliderMix[i];
    if (!slider) return 1;
    const int v = slider->GetPos();  // value mode 33: the position is the level
    m_nMixLevel[i] = v;
    if (m_editMix[i]) m_editMix[i]->SetValue(v);
    if (m_spinMix[i]) m_spinMix[i]->SetPos(v);
    if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(v);
    CopyEditTextToLabel(k);
    CommitLevel(k, v);
    return 1;
}

void CMixInPutCom::CommitLevel(int k, int v) {
    if (!ValidInput(k)) return;
    if (m_pCurOutput) m_pCurOutput->SetMixIn(k, static_cast<std::uint8_t>(v));
    m_nMixLevel[k - 1] = v;
    m_LevelTarget = MixLevelTarget{CurrentOutputIndex, k};
    // Each input has its own record: a change of another input made before this message is
    // handled cannot rename the input this one is about.
    MixLevelTarget& target = m_targets[k - 1];
    target = m_LevelTarget;
    postMessage(WM_MIX_LEVEL, reinterpret_cast<WPARAM>(&target), static_cast<LPARAM>(v));
}

// ---- the change reaches the view ------------------------------------------------------------

void CMixInPutCom::OnMixLevel(WPARAM wParam, LPARAM level) {
    const auto* target = reinterpret_cast<const MixLevelTarget*>(wParam);
    // Only the page's own records are read.
    const bool ours = target >= m_targets.data() && target < m_targets.data() + m_targets.size();
    if (!ours) target = &m_LevelTarget;
    // The level is in the output's record already (CommitLevel); the view keeps the route
    // panel's source indicator in step.
    if (m_pView) {
        if (Window* view = m_pView->ViewWindow())
            view->postMessage(WM_MIX_LEVEL_CHANGED, reinterpret_cast<WPARAM>(target), level);
    }
}

void CMixInPutCom::OnMixRedraw() {
    // The strip area again, with the page's picture under it.
    update(QRect(QPoint(kRedrawLeft, kRedrawTop), QPoint(kRedrawRight - 1, kRedrawBottom - 1)));
}

void CMixInPutCom::OnMixSelect(WPARAM output, LPARAM lParam) {
    if (!m_pView) return;
    if (Window* view = m_pView->ViewWindow())
        view->postMessage(WM_MIX_SELECT_OUTPUT, output, lParam);
}

// ---- keys and focus --------------------------------------------------------------------------

int CMixInPutCom::FocusedEditInput() const {
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<CNumEdit*>(w); edit && edit->parentWidget() == this)
            return InputOfEdit(edit->ctrlId());
    }
    return 0;
}

bool CMixInPutCom::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (const int k = FocusedEditInput()) {
                const int move = event->key() == Qt::Key_Left ? FocusMoveLeft : FocusMoveRight;
                postMessage(WM_FOCUS_NEXT, static_cast<WPARAM>(EditId(k)), move);
            }
            // Not consumed: the view's key handling and the focused edit still see it.
            return false;
        case Qt::Key_Escape:
            // The page takes the focus; an edit commits its typed value as it loses it.
            setFocus(Qt::OtherFocusReason);
            return true;
        default:
            return false;
    }
}

bool CMixInPutCom::focusNextPrevChild(bool next) {
    // From a level edit the focus moves only by WM_FOCUS_NEXT, which the key filter posted for
    // this key; elsewhere the dialog's own navigation applies.
    if (FocusedEditInput() != 0) return true;
    return Dialog::focusNextPrevChild(next);
}

void CMixInPutCom::OnFocusNext(WPARAM id, LPARAM key) {
    if (id > 0xFFFF) return;
    if (key == FocusMoveLeft)
        FocusPrevEdit(static_cast<int>(id));
    else if (key == FocusMoveRight)
        FocusNextEdit(static_cast<int>(id));
}

void CMixInPutCom::OnFocusPrev(WPARAM id) {
    if (id > 0xFFFF) return;
    FocusNextEdit(static_cast<int>(id));
}

// The cycle is the sixteen level edits in input order, closed at both ends.
void CMixInPutCom::FocusNextEdit(int id) {
    const int k = InputOfEdit(id);
    if (k == 0) return;
    FocusEdit(k == kInputCount ? 1 : k + 1);
}

void CMixInPutCom::FocusPrevEdit(int id) {
    const int k = InputOfEdit(id);
    if (k == 0) return;
    FocusEdit(k == 1 ? kInputCount : k - 1);
}

void CMixInPutCom::FocusEdit(int k) {
    if (!ValidInput(k)) return;
    if (CNumEdit* edit = m_editMix[k - 1]) edit->setFocus(Qt::TabFocusReason);
}
