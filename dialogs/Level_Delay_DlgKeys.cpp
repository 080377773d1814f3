// The level-and-delay panel: keyboard movement between its fields and the selection highlight
// on the position buttons.
#include "dialogs/Level_Delay_Dlg.h"

#include "controls/skin/BtnPng.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"

#include <QApplication>
#include <QKeyEvent>

#include <mutex>

using namespace platform;

// ---- keys ------------------------------------------------------------------------------------

CNumEdit* CLevel_Delay_Dlg::FieldById(int id) const {
    return qobject_cast<CNumEdit*>(child(id));
}

CNumEdit* CLevel_Delay_Dlg::FocusedField() const {
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        auto* edit = qobject_cast<CNumEdit*>(w);
        if (edit && edit->parentWidget() == this) return edit;
    }
    return nullptr;
}

bool CLevel_Delay_Dlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is a Tab for the field that has the focus; on a button that Tab does nothing.
            if (CNumEdit* field = FocusedField())
                postMessage(WM_FOCUS_NEXT, static_cast<WPARAM>(field->ctrlId()), kFocusForward);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // From a field, Tab and Shift+Tab both walk the panel's own order forward; from
            // anything else Tab moves as usual.
            if (CNumEdit* field = FocusedField()) {
                postMessage(WM_FOCUS_NEXT, static_cast<WPARAM>(field->ctrlId()), kFocusForward);
                return true;
            }
            return false;
        case Qt::Key_Escape:
            // The panel stays open and takes the focus itself.
            setFocus(Qt::OtherFocusReason);
            return true;
        default:
            return false;
    }
}

void CLevel_Delay_Dlg::OnFocusNext(int id, int direction) {
    if (direction == kFocusBack)
        FocusPrevious(id);
    else if (direction == kFocusForward)
        FocusNext(id);
}

bool CLevel_Delay_Dlg::CanTakeFocus(const CNumEdit* field) const {
    // A visible field that is disabled (the AUX2 and AUX3 strips) cannot hold the focus: the walk
    // passes over it rather than stopping in front of it.
    return field && field->isVisibleTo(this) && field->isEnabled();
}

int CLevel_Delay_Dlg::FocusIndex(int id) const {
    for (int n = 0; n < kFocusCount; ++n)
        if (m_FocusOrder[n] == id) return n;
    return 0;
}

void CLevel_Delay_Dlg::FocusNext(int id) {
    const int index = FocusIndex(id);
    for (int n = index + 1; n < kFocusCount; ++n) {
        CNumEdit* field = FieldById(m_FocusOrder[n]);
        if (CanTakeFocus(field)) {
            field->setFocus(Qt::TabFocusReason);
            AfterFocusMove(m_FocusOrder[n]);
            return;
        }
    }
    if (m_editMaster) m_editMaster->setFocus(Qt::TabFocusReason);
    AfterFocusMove(IdMasterEdit);
}

void CLevel_Delay_Dlg::FocusPrevious(int id) {
    const int index = FocusIndex(id);
    const int from = index == 0 ? kFocusCount - 1 : index - 1;
    for (int n = from; n >= 0; --n) {
        CNumEdit* field = FieldById(m_FocusOrder[n]);
        if (CanTakeFocus(field)) {
            field->setFocus(Qt::BacktabFocusReason);
            AfterFocusMove(m_FocusOrder[n]);
            return;
        }
    }
}

void CLevel_Delay_Dlg::AfterFocusMove(int id) {
    if (id >= IdOutputEdit && id < IdOutputEdit + kOutputs) {
        const int output = id - IdOutputEdit;
        ShowLinkedLevels(output);
        ChangeSelection(output);
        MarkPosition(output, true);
    } else if (id >= IdDelayEdit && id < IdDelayEdit + kDelayFields) {
        const CNumSpin* spin = DelaySpin(id - IdDelayEdit);
        SelectOutput(spin ? spin->GetTag() : -1);
    } else {
        SelectOutput(-1);
    }
}

void CLevel_Delay_Dlg::FocusDefault() {
    if (!FocusedField() && m_editMaster) m_editMaster->setFocus(Qt::OtherFocusReason);
    SelectOutput(-1);
}

// ---- selection highlight ------------------------------------------------------------------

std::array<bool, CLevel_Delay_Dlg::kOutputs> CLevel_Delay_Dlg::LinkPartners(int output) {
    std::array<bool, kOutputs> partners{};
    if (output < 0 || output >= kOutputs) return partners;
    std::lock_guard lock(ModelMutex());
    for (int j = 0; j < kOutputs; ++j)
        partners[j] = j != output && LinkGroupTable.group[j] == LinkGroupTable.group[output];
    return partners;
}

void CLevel_Delay_Dlg::MarkPosition(int output, bool on) {
    // An output without a speaker position has no button: nothing to mark.
    if (CBtnPng* button = PositionButton(PositionOf(output))) button->SetCheck(on ? 1 : 0);
}

void CLevel_Delay_Dlg::MarkSelectedPosition(bool on) {
    MarkPosition(m_nSelected, on);
}

void CLevel_Delay_Dlg::SelectOutput(int output) {
    if (m_nSelected >= 0) {
        MarkPosition(m_nSelected, false);
        const auto partners = LinkPartners(m_nSelected);
        for (int j = 0; j < kOutputs; ++j)
            if (partners[j]) MarkPosition(j, false);
    }
    if (output >= 0 && output < kOutputs) {
        m_nSelected = output;
        MarkPosition(output, true);
    }
}

void CLevel_Delay_Dlg::ChangeSelection(int output) {
    if (output == m_nSelected) return;
    SelectOutput(output);
}
