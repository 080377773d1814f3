// CLTM372View: the data lock (button 1415), the output-map reset (button 4702) and the left/right
// link (button 4701), with the view's side of the default mixes and the input equaliser's
// frequency reset.
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/MixInPutCom.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/Conversions.h"
#include "model/DataLock.h"
#include "model/DefaultOutputRecords.h"
#include "model/DeviceFrame.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTVEQ.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/Music_InData.h"
#include "model/OutputLock.h"
#include "model/ParameterImage.h"
#include "model/SpeakerPairs.h"
#include "model/SpeakerTypeTable.h"
#include "model/Tables.h"
#include "model/TextFields.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "platform/AfxMessageBox.h"
#include "shell/LTM372Doc.h"
#include "shell/MessageBox.h"
#include "shell/ReMap_Dlg.h"
#include "shell/UnEncryption.h"
#include "shell/ViewGlobals.h"

#include <algorithm>
#include <mutex>

using namespace platform;

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

// Self-closing "Prompting" box (code 2000), and the fixed "提示" and "Prompting" captions.
constexpr int kPromptCode = 2000;
constexpr int kPromptCodeChinese = -2;
constexpr int kPromptCodeEnglish = -3;

const QString kEncryptedCn = QStringLiteral("数据已加密!");
const QString kEncrypted = QStringLiteral("Data is encrypted!");
const QString kNoPairCn = QStringLiteral("没有左右通道可以联调!");
const QString kNoPair = QStringLiteral("No link L&R output !");
const QString kCodeMismatchCn = QStringLiteral("输入密码与加密文件密码不匹配!");
const QString kCodeMismatch =
    QStringLiteral("Password and enter the password to encrypt the file does not match!");

// The speaker position each output had when the program started.
int DefaultPositionOf(int output) {
    return SpeakerTypeDefaults[kSpeakerTypeChannelOffset + static_cast<std::size_t>(output)];
}

// The code's first six bytes as they stand in a text field (a short code is zero padded); the
// bytes after #295 are never touched.
void WriteLockCodeToImage(const QString& code) {
    std::array<std::uint8_t, 16> field{};
    StringToFixedField(field.data(), static_cast<int>(field.size()), code);
    ModelLock lock(ModelMutex());
    std::uint8_t* target = CurrentImage.outputs[0].lockCode;
    std::copy_n(field.begin(), sizeof CurrentImage.outputs[0].lockCode, target);
}

}  // namespace

// ---- the data lock ----------------------------------------------------------------------------

void CLTM372View::OnLockButton() {
    CBitButton* b = BitButton(IDC_DATA_LOCK);
    LockOrUnlockData(b && b->GetCheck() ? 0 : 1);
}

void CLTM372View::LockOrUnlockData(int lock) {
    CUnEncryption dialog(this);
    if (lock) {
        dialog.m_nMode = CUnEncryption::ModeSetCode;
        if (dialog.DoModal() != IDOK) return;
        LockCode = dialog.m_strCode;
        WriteLockCodeToImage(dialog.m_strCode);
        DataLocked = 1;
        DataUnlocked = 0;
        // The lock bytes of every output reach the processor with the next change scan.
        SetOutputsLocked(1);
        for (int i = 0; i < RoutePanelCount; ++i)
            if (CKTV_OutData* out = m_pKTVData->GetOutput(i)) out->SetNameChanged(1);
        LrLinkMode = 1;
        ApplyLrLinkMode();
        ShowLockedPage();
        if (CBitButton* b = BitButton(IDC_DATA_LOCK)) b->SetCheck(1);
        update();
        return;
    }

    dialog.m_nMode = CUnEncryption::ModeEnterCode;
    const int result = dialog.DoModal();
    if (result == IDOK) {
        EnteredCode = dialog.m_strCode;
        if (EnteredCode.get() != LockCode.get()) {
            ShowMessageBox(this, ChineseUi ? kCodeMismatchCn : kCodeMismatch, WindowTitle, MB_OK, 0,
                           kPromptCode);
            return;
        }
        DataLocked = 0;
        DataUnlocked = 1;
        SetOutputsLocked(0);
        for (int i = 0; i < RoutePanelCount; ++i)
            if (CKTV_OutData* out = m_pKTVData->GetOutput(i)) out->SetNameChanged(1);
        if (LinkGroupsChanged == 0) {
            LrLinkMode = 0;
            ApplyLrLinkMode();
        }
    } else if (dialog.m_bReset) {
        // The locked outputs give way to the default outputs; inputs and settings stay.
        DataLocked = 0;
        DataUnlocked = 0;
        PresetImage image;
        {
            ModelLock guard(ModelMutex());
            ApplyDefaultOutputRecords(CurrentImage);
            ClampCrossoverByType(RecordBytes(CurrentImage), SpeakerTypeTable);
            image = CurrentImage;
        }
        m_pKTVData->LoadFromImage(image, -1);
        RefreshLinkState();
        {
            std::lock_guard queue(QueueLock());
            m_Bulk.WritePresetToDevice(0, 0);
        }
    } else {
        return;
    }
    RefreshPanels();
    CBitButton* pageSwitch = BitButton(IDC_PAGE_SWITCH);
    ShowMixerPage(pageSwitch && pageSwitch->GetCheck());
    if (CBitButton* b = BitButton(IDC_DATA_LOCK)) b->SetCheck(0);
    update();
}

// ---- the output map ---------------------------------------------------------------------------

void CLTM372View::ApplyDefaultMix(int output, int type) {
    if (m_MixInPutDlg) m_MixInPutDlg->ApplyDefaultMix(output, type);
}

void CLTM372View::OnOutputMapButton() {
    if (DataLocked) {
        ShowMessageBox(this, ChineseUi ? kEncryptedCn : kEncrypted, WindowTitle, MB_OK, 0,
                       kPromptCode);
        return;
    }
    int choice = CReMap_Dlg::ResultCancel;
    {
        CReMap_Dlg dialog(this);
        dialog.DoModal();
        choice = dialog.m_nResult;
    }
    if (choice != CReMap_Dlg::ResultEmptied && choice != CReMap_Dlg::ResultDefault) return;
    const bool emptied = choice == CReMap_Dlg::ResultEmptied;
    // Every output's crossover and mix units change here, the mixes one level at a time: the
    // scan waits until all of them are done, so each unit goes out once.
    ChangeScanHold hold;

    // Emptied outputs send their mix units before their crossovers, restored ones after.
    MixUnitsFirst = emptied ? 1 : 0;
    if (emptied)
        for (int i = 0; i < RoutePanelCount; ++i) ApplyDefaultMix(i, 0);
    for (int i = 0; i < RoutePanelCount; ++i) {
        const int type = emptied ? 0 : DefaultPositionOf(i);
        SetChannelSpeakerType(i, type);
        if (COutRoute_Dlg* panel = RoutePanel(i)) {
            panel->m_nChannel = i;
            panel->UpdateCaption();
        }
        if (CKTV_OutData* out = m_pKTVData->GetOutput(i)) out->ApplySpeakerType(type);
        {
            ModelLock lock(ModelMutex());
            SystemUnit6.speakerType[i] = static_cast<std::uint8_t>(type);
        }
        if (emptied && i == CurrentOutputIndex && m_OutputDlg) m_OutputDlg->LoadCrossover();
    }
    // Which positions stay free, and the buttons on the car, follow from the new positions as a
    // whole. Released and taken one output at a time they would not: an output's old position,
    // released after an earlier output had taken it, would show free and lose its button.
    RebuildSpeakerTypeStates();
    if (m_OutputDlg) m_OutputDlg->RebuildPositionButtons();
    if (!emptied)
        for (int i = 0; i < RoutePanelCount; ++i) ApplyDefaultMix(i, GetChannelSpeakerType(i));
    // Both units go out together, after whatever is queued already, as the user's change.
    m_QueueOps.SendSpeakerUnits();
    // The mixer page ends on the current output again.
    ApplyDefaultMix(CurrentOutputIndex, emptied ? 0 : GetChannelSpeakerType(CurrentOutputIndex));
    if (!emptied && m_OutputDlg) m_OutputDlg->LoadCrossover();

    // Every output alone again, and the positions free to change.
    if (LrLinkMode) {
        LrLinkMode = 0;
        if (CBitButton* b = BitButton(IDC_SPARE_4700)) b->SetCheck(0);
        ApplyLrLinkMode();
    }
    RedrawGraph();
    LinkGroupsChanged = 0;
    if (CBitButton* b = BitButton(IDC_LR_LINK); b && b->GetCheck()) b->SetCheck(0);
    {
        ModelLock lock(ModelMutex());
        for (int i = 0; i < OutputBlockCount; ++i) LinkGroupTable.group[i] = i;
    }
    for (int i = 0; i < RoutePanelCount; ++i) {
        COutRoute_Dlg* panel = RoutePanel(i);
        if (!panel) continue;
        const int current = i == CurrentOutputIndex ? 1 : 0;
        panel->SetChecked(current);
        panel->SetSelected(current);
        if (panel->PositionButton()) panel->PositionButton()->setEnabled(true);
    }
    update();
}

// ---- the left/right link ----------------------------------------------------------------------

void CLTM372View::OnLrLinkButton() {
    if (DataLocked) {
        ShowMessageBox(this, ChineseUi ? kEncryptedCn : kEncrypted, WindowTitle, MB_OK, 0,
                       kPromptCode);
        return;
    }
    if (LinkGroupsChanged) {
        // Any link, however it was made, comes apart at once.
        if (CBitButton* b = BitButton(IDC_LR_LINK)) b->SetCheck(0);
        LinkGroupsChanged = 0;
        LrLinkMode = 0;
        ApplyLrLinkMode();
        RefreshLinkState();
        for (int i = 0; i < RoutePanelCount; ++i) {
            if (i == CurrentOutputIndex) continue;
            if (COutRoute_Dlg* panel = RoutePanel(i)) {
                panel->SetChecked(0);
                panel->SetSelected(0);
            }
        }
        return;
    }
    if (!BuildSpeakerPairs()) {
        AfxMessageBox(ChineseUi ? kNoPairCn : kNoPair, MB_OK,
                      ChineseUi ? kPromptCodeChinese : kPromptCodeEnglish);
        return;
    }
    int direction = 0;
    {
        CAll_Link_Dlg dialog(this);
        if (dialog.DoModal() != IDOK) return;
        direction = dialog.m_nDirection;
    }
    if (LrLinkMode == 0) {
        LrLinkMode = 1;
        if (CBitButton* b = BitButton(IDC_LR_LINK)) b->SetCheck(1);
        ApplyLrLinkMode();
    }
    if (BuildLinkPairs()) {
        if (CopyLinkPairs(direction))
            RefreshPanels();
        else if (m_OutputDlg)
            m_OutputDlg->ReadPairOnState(direction);
    }
    LinkGroupsChanged = 1;
    MarkGroupMembers(CurrentOutputIndex);
    update();
}

// ---- the input equaliser ----------------------------------------------------------------------

void CLTM372View::ResetInputEqFrequencies(int input) {
    CMusic_InData* in = m_pKTVData->GetMusicIn(input);
    if (!in) return;
    std::lock_guard queue(QueueLock());
    {
        ModelLock lock(ModelMutex());
        CKTVEQ& eq = in->GetEq();
        const int low = static_cast<int>(Band15Frequencies.size());
        for (int n = 0; n < static_cast<int>(IsoBandFrequencies.size()); ++n) {
            CFilter* band = eq.GetAt(n);
            if (!band) continue;
            // The low bands take the wider 15-band spacing, the rest their third-octave centre.
            band->SetFreqAll(n < low ? Band15Frequencies[static_cast<std::size_t>(n)]
                                     : IsoBandFrequencies[static_cast<std::size_t>(n)]);
        }
    }
    // The input page shows the new frequencies if it shows this input.
    m_InPutDlg.OnInputEqReset(input);
    if (!m_bConnected) return;
    BracketBulkSend(0);
    in->WriteAllToImage();
    m_QueueOps.SendBlock(BlockMusicInput, input);
    BracketBulkSend(1);
}
