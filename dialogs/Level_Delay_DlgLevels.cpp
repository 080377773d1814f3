// The level-and-delay panel: the master volume and its on/mute button, the input gains, the
// output levels with their on/off and polarity buttons, the input sources and the level lamps.
#include "dialogs/Level_Delay_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/SLamp.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/LevelDelayView.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"

#include <cstdint>
#include <mutex>

using namespace platform;

namespace {

// System commands the panel asks the view to send.
constexpr int kSystemUnit2 = 2;
constexpr int kSystemUnit5 = 5;

// The input source the view mirrors from byte 0 of system unit 2, and the analog channel mode
// from byte 1.
int& CurrentInputSource() {
    return SelectedInputMode;
}
int CurrentInputMode() {
    return SelectedInputPage;
}

int MasterVolume() {
    std::lock_guard lock(ModelMutex());
    return SystemUnit5.masterVolume.getSigned();
}

int EditLockByte() {
    std::lock_guard lock(ModelMutex());
    return SystemUnit5.inputEditLock;
}

}  // namespace

// ---- master ------------------------------------------------------------------------------------

void CLevel_Delay_Dlg::OnMasterVolume() {
    m_nValue = m_spinMaster ? m_spinMaster->GetPos() : MasterVolume();
    TakeMasterVolume(false);
    SelectOutput(-1);
}

// Stored, the master switched on if it was off, the other control shown the value, and the
// system unit sent; nothing when the volume is the one stored.
void CLevel_Delay_Dlg::TakeMasterVolume(bool fromSlider) {
    if (m_nValue == MasterVolume()) return;
    bool switchedOn = false;
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(m_nValue));
        if (SystemUnit5.masterOn == 0) {
            SystemUnit5.masterOn = 1;
            switchedOn = true;
        }
    }
    if (switchedOn && m_btnMaster) m_btnMaster->SetCheck(1);
    if (fromSlider) {
        if (m_spinMaster) m_spinMaster->SetPos(m_nValue);
    } else if (m_sliderMaster) {
        m_sliderMaster->SetValue(m_nValue);
    }
    if (m_pView) m_pView->RequestSystemUnit5(1);
}

void CLevel_Delay_Dlg::OnMasterMute() {
    m_nOn = (m_btnMaster && m_btnMaster->GetCheck()) ? 0 : 1;
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterOn = static_cast<std::uint8_t>(m_nOn);
    }
    if (m_pView) m_pView->RequestSystemUnit5(1);
    if (m_btnMaster) m_btnMaster->SetCheck(m_nOn);
    SelectOutput(-1);
}

// ---- input strips --------------------------------------------------------------------------

void CLevel_Delay_Dlg::OnInputGain(int strip) {
    // Strips 4 and 5 have no music input: their fields stay as they are.
    m_pMusic = MusicInput(strip);
    if (m_pMusic && m_spinIn[strip]) {
        m_nValue = m_spinIn[strip]->GetPos();
        if (m_pMusic->GetLevel() != m_nValue) m_pMusic->SetLevel(m_nValue);
        if (m_sliderIn[strip]) m_sliderIn[strip]->SetValue(m_nValue);
    }
    SelectOutput(-1);
}

void CLevel_Delay_Dlg::OnInputSlider(int strip) {
    m_pMusic = MusicInput(strip);
    if (!m_pMusic || !m_sliderIn[strip]) return;
    m_nValue = m_sliderIn[strip]->GetValue();
    if (m_pMusic->GetLevel() != m_nValue) {
        m_pMusic->SetLevel(m_nValue);
        if (m_spinIn[strip]) m_spinIn[strip]->SetPos(m_nValue);
    }
}

// ---- output strips -------------------------------------------------------------------------

void CLevel_Delay_Dlg::OnOutputLevel(int output) {
    m_pOut = Output(output);
    if (!m_pOut || !m_spinOut[output]) return;
    m_nValue = m_spinOut[output]->GetPos();
    TakeOutputLevel(output, false);
}

void CLevel_Delay_Dlg::OnOutputSlider(int output) {
    m_pOut = Output(output);
    if (!m_pOut || !m_sliderOut[output]) return;
    m_nValue = m_sliderOut[output]->GetValue();
    TakeOutputLevel(output, true);
}

void CLevel_Delay_Dlg::TakeOutputLevel(int output, bool fromSlider) {
    if (m_pOut->GetLevel() != m_nValue) {
        m_pOut->SetLevel(m_nValue);
        if (fromSlider) {
            if (m_spinOut[output]) m_spinOut[output]->SetPos(m_nValue);
        } else if (m_sliderOut[output]) {
            m_sliderOut[output]->SetValue(m_nValue);
        }
        // A level change sounds the output, also when the level is OFF.
        if (m_pOut->GetOn() == 0) {
            m_pOut->SetOn(1);
            if (m_btnOn[output]) m_btnOn[output]->SetCheck(1);
        }
    }
    ShowLinkedLevels(output);
    ChangeSelection(output);
}

void CLevel_Delay_Dlg::ShowLinkedLevels(int output) {
    const auto partners = LinkPartners(output);
    for (int j = 0; j < kOutputs; ++j) {
        if (!partners[j]) continue;
        CKTV_OutData* partner = Output(j);
        if (!partner) continue;
        // The partners show their own levels; nothing of theirs changes.
        const int level = partner->GetLevel();
        if (m_spinOut[j]) m_spinOut[j]->SetPos(level);
        if (m_sliderOut[j]) m_sliderOut[j]->SetValue(level);
        MarkPosition(j, true);
    }
}

void CLevel_Delay_Dlg::CopyOnToLinked(int output, int flag) {
    const auto partners = LinkPartners(output);
    for (int j = 0; j < kOutputs; ++j) {
        if (!partners[j]) continue;
        if (CKTV_OutData* partner = Output(j)) partner->SetOn(m_nOn);
        if (m_btnOn[j]) m_btnOn[j]->SetCheck(m_nOn);
        if (flag == 0) MarkPosition(j, true);
    }
}

void CLevel_Delay_Dlg::OnOutputOn(int output) {
    ToggleOutput(output, m_btnOn, m_nOn, &CKTV_OutData::SetOn);
}

void CLevel_Delay_Dlg::OnPolarity(int output) {
    ToggleOutput(output, m_btnPolarity, m_nPolarity, &CKTV_OutData::SetPolarity);
}

// The value flips with the button's state, is stored into the output and shown by the button.
void CLevel_Delay_Dlg::ToggleOutput(int output, const std::array<CBitButton*, kOutputs>& buttons,
                                    int& value, void (CKTV_OutData::*store)(int)) {
    m_pOut = Output(output);
    CBitButton* button = At(buttons, output);
    if (!m_pOut || !button) return;
    value = button->GetCheck() ? 0 : 1;
    (m_pOut->*store)(value);
    button->SetCheck(value);
    SelectOutput(output);
}

void CLevel_Delay_Dlg::OnSliderChanged(int id, bool moveFocus) {
    if (id == IdMasterSlider) {
        if (!m_sliderMaster) return;
        m_nValue = m_sliderMaster->GetValue();
        TakeMasterVolume(true);
        SelectOutput(-1);
        if (moveFocus && m_editMaster) m_editMaster->setFocus(Qt::OtherFocusReason);
    } else if (id >= IdInputSlider && id < IdInputSlider + kInputStrips) {
        OnInputSlider(id - IdInputSlider);
        SelectOutput(-1);
        if (CNumEdit* field = InputEdit(id - IdInputSlider); moveFocus && field)
            field->setFocus(Qt::OtherFocusReason);
    } else if (id >= IdOutputSlider && id < IdOutputSlider + kOutputs) {
        OnOutputSlider(id - IdOutputSlider);
        if (CNumEdit* field = OutputEdit(id - IdOutputSlider); moveFocus && field)
            field->setFocus(Qt::OtherFocusReason);
    }
}

void CLevel_Delay_Dlg::OnControlMouseOver(int id) {
    CBitButton* button = nullptr;
    int output = -1;
    if (id >= IdOnButton && id < IdOnButton + kOutputs) {
        output = id - IdOnButton;
        button = m_btnOn[output];
    } else if (id >= IdPolarityButton && id < IdPolarityButton + kOutputs) {
        output = id - IdPolarityButton;
        button = m_btnPolarity[output];
    }
    if (output < 0) return;
    SelectOutput(output);
    if (button) button->setFocus(Qt::MouseFocusReason);
}

// ---- input sources ---------------------------------------------------------------------------

void CLevel_Delay_Dlg::CheckSourceButtons() {
    const int source = CurrentInputSource();
    for (int j = 0; j < kSourceButtonsChecked; ++j)
        if (m_btnSource[j]) m_btnSource[j]->SetCheck(j == source ? 1 : 0);
}

void CLevel_Delay_Dlg::SelectSource(int source) {
    CInputSourcePage* page = m_pView ? m_pView->InputEqPage() : nullptr;
    // The input page hears the state before this selection, so that it refreshes what changed.
    if (page && page->PageWindow())
        page->PageWindow()->postMessage(WM_INPUT_SOURCE_SYNC, static_cast<WPARAM>(EditLockByte()),
                                        CurrentInputSource());
    ClearSecondSource();
    if (source != CurrentInputSource()) {
        for (int j = 0; j < kSourceButtonsChecked; ++j)
            if (m_btnSource[j]) m_btnSource[j]->SetCheck(j == source ? 1 : 0);
        CurrentInputSource() = source;
        {
            std::lock_guard lock(ModelMutex());
            SystemUnit2.inputMode = static_cast<std::uint8_t>(source);  // byte 0: the source
        }
        if (page) page->SelectInputSource(source, CurrentInputMode());
        if (m_pView) m_pView->SendSystemCommand(kSystemUnit2, 0);
    }
    SelectOutput(-1);
}

void CLevel_Delay_Dlg::ClearSecondSource() {
    bool cleared = false;
    {
        std::lock_guard lock(ModelMutex());
        if (SystemUnit5.inputEditLock != 0) {
            SystemUnit5.inputEditLock = 0;
            cleared = true;
        }
    }
    if (!cleared) return;
    if (m_pView) m_pView->SendSystemCommand(kSystemUnit5, 0);
    SkinSourceButtons();
}

void CLevel_Delay_Dlg::SkinSourceButtons() {
    const bool chinese = ChineseUi != 0;
    const bool locked = EditLockByte() != 0;
    for (int j = 0; j < kSourceButtonsChecked; ++j) {
        if (!m_btnSource[j]) continue;
        const int base = chinese ? 4850 : 4810;
        // While the edit lock is set, the checked source shows its dark face.
        const int checked = base + j + (locked ? 30 : 20);
        m_btnSource[j]->SetBitmaps(base + j, base + 10 + j, base + 20 + j, checked, checked,
                                   checked);
    }
}

void CLevel_Delay_Dlg::OnSourceSync(int editLock, int source) {
    if (editLock != EditLockByte()) SkinSourceButtons();
    if (source != CurrentInputSource()) CheckSourceButtons();
}

void CLevel_Delay_Dlg::OnSourceRecheck(int source) {
    if (source == CurrentInputSource()) CheckSourceButtons();
}

void CLevel_Delay_Dlg::RefreshInputSection() {
    LayoutInputStrips();
    SkinSourceButtons();
    CheckSourceButtons();
}

// ---- lamps -----------------------------------------------------------------------------------

void CLevel_Delay_Dlg::RefreshLamps() {
    for (int i = 0; i < kOutputs; ++i)
        if (m_lamp[i])
            m_lamp[i]->SetLevel(static_cast<std::uint8_t>(SystemStatusTable[6 + i].load()));
}

void CLevel_Delay_Dlg::ClearLamps() {
    for (CSLamp* lamp : m_lamp)
        if (lamp) lamp->Clear();
}
