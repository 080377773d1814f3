// CLTM372View: the processor's six preset memories. The Recall and Store buttons open the memory
// dialog (or turn the open one to their mode); it recalls a memory into the editor, stores the
// current settings into one under a name, or (right click) deletes one. The preset grid dialog of
// the machine-preset commands reaches the same memories. Sound-field buttons: a settings entry.
#include "shell/LTM372View.h"

#include "controls/skin/XPButton.h"
#include "controls/value/CFStatic.h"
#include "dialogs/ProgramDlg.h"
#include "dialogs/SaveDlg.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "panels/OutputDlg.h"
#include "platform/Text.h"
#include "shell/DisplayDlg.h"
#include "shell/LoadSaveDlg.h"
#include "shell/MessageBox.h"
#include "shell/ViewGlobals.h"

#include <cstring>
#include <mutex>
#include <span>

using namespace platform;

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

// Names are compared, and accepted, on their first 13 bytes: the most a memory button shows on
// one line.
constexpr int kNameBytes = 13;

void Message(const QString& cn, const QString& en) {
    ShowMessageBox(nullptr, ChineseUi ? cn : en, QString(), MB_OK, 0, PromptingCode());
}

std::span<const std::uint8_t> MemoryBytes() {
    return {reinterpret_cast<const std::uint8_t*>(PresetMemories.data()), sizeof(PresetMemories)};
}

std::span<const std::uint8_t> EffectPresetBytes() {
    return {reinterpret_cast<const std::uint8_t*>(EffectPresetTable.data()),
            sizeof(EffectPresetTable)};
}

int SoundFieldEntry() {
    ModelLock lock(ModelMutex());
    return SystemSettings[SoundFieldIndexByte];
}

}  // namespace

// ---- the memory dialog ------------------------------------------------------------------------

void CLTM372View::RunMemoryDialog(int mode) {
    // Pressed while the dialog is open, Recall and Store turn it to their own mode.
    if (OpenMemoryDialog) {
        OpenMemoryDialog->SetMode(mode);
        return;
    }
    CLoadSaveDlg dlg;
    dlg.m_pView = this;
    dlg.SetMode(mode);
    dlg.LetThrough({child(IDC_RECALL), child(IDC_STORE)});
    // Below the response graph, level with the Recall button: the curve and its handles stay in
    // sight while a memory is chosen (centred over the window, the dialog would hide them). With
    // the window partly off the screen, the dialog takes the place on it that hides least of
    // the graph.
    const QWidget* recall = child(IDC_RECALL);
    const QWidget* graph = m_OutputDlg ? m_OutputDlg->m_pGraph : nullptr;
    if (recall && graph) {
        const QRect shown(graph->mapToGlobal(QPoint(0, 0)), graph->size());
        dlg.SetPlace(QPoint(recall->mapToGlobal(QPoint(0, 0)).x(), shown.bottom() + 1), shown);
    }
    dlg.doModal();
}

// ---- what a transfer refuses --------------------------------------------------------------------

bool CLTM372View::TransferRunning() const {
    return TransferBusy.load() != 0 || m_cut.ReadBackPending();
}

unsigned CLTM372View::TransfersBegun() const {
    return m_progressWindow ? m_progressWindow->Hold().Begun() : 0;
}

bool CLTM372View::RefusedForTransfer(unsigned begunAt) {
    if (TransferRunning()) {
        Message(QStringLiteral("数据正在传输中，请在传输结束后再试!"),
                QStringLiteral("Data transmission in progress: try again once it has ended!"));
        return true;
    }
    if (TransfersBegun() != begunAt) {
        // The editor was replaced (or written out) while the user was asked: what would be
        // stored now is not what was there at the click.
        Message(QStringLiteral("操作期间数据已重新传输，未执行任何更改，请重试!"),
                QStringLiteral("The data was transferred again meanwhile: nothing was changed. "
                               "Please try again!"));
        return true;
    }
    return false;
}

// ---- store and recall ---------------------------------------------------------------------------

QString CLTM372View::StoreOrRecallMemory(int recall, int memory) {
    if (memory < 1 || memory > PresetMemoryCount) return {};
    const auto unlinked = [] {
        if (DeviceOnline.load() != 0) return false;
        Message(QStringLiteral("未连接设备!"), QStringLiteral("Not connected to device!"));
        return true;
    };
    // DeviceOnline is set again as soon as a read-back is queued: the transfer is asked about
    // on its own.
    if (unlinked()) return {};
    const unsigned begun = TransfersBegun();
    if (RefusedForTransfer(begun)) return {};
    if (recall) {
        {
            ModelLock lock(ModelMutex());
            std::memcpy(CurrentImage.name, PresetMemory(memory)->name, PresetNameSize);
        }
        ReadPresetFromDevice(memory);
        return {};
    }

    QString text;
    if (RunSaveDlg(memory, &text) != IDOK) return {};
    // The name box may have been up while the link went, or while a read-back replaced the
    // editor: the memory is to hold what the editor showed at the click, or nothing.
    if (unlinked() || RefusedForTransfer(begun)) return {};
    if (text.isEmpty()) {
        // The same text in both languages; the box closes by itself.
        ShowMessageBox(nullptr, QStringLiteral("请输入场景名!"), QStringLiteral("提示"), MB_OK, 0,
                       2000);
        return {};
    }
    if (IsBlankName(text)) {
        Message(QStringLiteral("机器预置场景名不能全为空格!"),
                QStringLiteral("The machine preset name can not be all spaces!"));
        return {};
    }
    // The edit counts characters, the field bytes: a Chinese character takes two. A name that
    // would be cut is refused before anything changes or is sent.
    if (platform::toGb(text).size() > static_cast<std::size_t>(kNameBytes)) {
        Message(CharLenErrorTextCn, CharLenErrorText);
        return {};
    }
    std::uint8_t field[PresetNameSize] = {};
    if (!StringToFixedField(field, static_cast<int>(PresetNameSize), text)) return {};
    {
        ModelLock lock(ModelMutex());
        if (IsPresetNameUsed(memory - 1, field, 1, kNameBytes, MemoryBytes(),
                             EffectPresetBytes()) != 0) {
            Message(QStringLiteral("已有相同的机器预置场景名!"),
                    QStringLiteral("Have been the same machine preset name!"));
            return {};
        }
        std::memcpy(PresetMemory(memory)->name, field, PresetNameSize);
        std::memcpy(CurrentImage.name, field, PresetNameSize);
        // The preset is about to be stored as it is: what was edited before is part of it, and
        // the change scan must not rename it "Custom" on the way.
        PresetEdited = 0;
    }
    ShowPresetName(1);
    WritePresetToDevice(memory, 1);
    return text;
}

int CLTM372View::DeleteMemory(const QString&, int memory) {
    const unsigned begun = TransfersBegun();
    const QString question = ChineseUi ? QStringLiteral("是否删除第%1组场景?").arg(memory)
                                       : QStringLiteral("Are you delete No.%1 preset?").arg(memory);
    if (ShowMessageBox(nullptr, question, QString(), MB_YESNO, 0, PromptingCode()) != IDYES)
        return 0;
    if (DeviceOnline.load() == 0 || memory < 1 || memory > PresetMemoryCount) return 1;
    if (RefusedForTransfer(begun)) return 0;
    int currentSlot = 0;
    {
        ModelLock lock(ModelMutex());
        StringToFixedField(PresetMemory(memory)->name, static_cast<int>(PresetNameSize), QString());
        currentSlot = CurrentSlotByte;
    }
    // An empty memory is not an unfinished one.
    NoteSettingsWrite(m_cut.ClearMemory(memory));
    // The processor counts a memory without a name as empty; its data stays.
    if (memory == currentSlot)
        m_QueueOps.SendPresetNameAndSelect(memory);
    else
        SendSystemCommand(0, memory);
    return 1;
}

// ---- the sound field --------------------------------------------------------------------------

void CLTM372View::OnSoundFieldButton(int entry) {
    if (entry < 0 || entry > 3 || SoundFieldEntry() == entry) return;
    SetSoundFieldIndex(entry, 1);
    SendSystemCommand(64, 0);
}

// ---- the preset grid dialog (commands 720-722) ------------------------------------------------

void CLTM372View::OnLoadMachinePreset() {
    RunPresetDialog(this, CProgramDlg::ModeLoad);
}

void CLTM372View::OnSaveAsMachinePreset() {
    RunPresetDialog(this, CProgramDlg::ModeSaveAs);
}

void CLTM372View::OnDeleteMachinePreset() {
    RunPresetDialog(this, CProgramDlg::ModeDelete);
}
