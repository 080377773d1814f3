// CLTM372View: what the view does when the command engine reports data from the processor, when
// a panel, the mixer or the master strip reports an edit, and when the user works the view's own
// page, memory and input selectors.
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/XPButton.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/ChannelSelection.h"
#include "model/Conversions.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/LinkGroupTable.h"
#include "model/ModeRowTable.h"
#include "model/OutputLock.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "model/TextFields.h"
#include "panels/GainDlg.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "platform/DialogItem.h"
#include "platform/PaintHold.h"
#include "platform/Text.h"
#include "shell/ViewGlobals.h"

#include <cstddef>
#include <mutex>
#include <optional>

using namespace platform;

namespace {

// The input-source selector's entries and the source code each stands for (SystemUnit2 byte 4).
struct SourceEntry {
    const char16_t* chinese;
    const char16_t* english;
    int code;
};
constexpr SourceEntry kSources[] = {
    {u"数字", u"S/PDIF", 0},     {u"蓝牙", u"Phone", 2}, {u"低电平", u"AUX", 3},
    {u"高电平", u"Hi.Level", 1}, {u"关闭", u"OFF", 6},
};
constexpr int kSourceOffEntry = 4;

int SourceEntryOfCode(int code) {
    for (int i = 0; i < kSourceOffEntry; ++i)
        if (kSources[i].code == code) return i;
    return kSourceOffEntry;
}

using ModelLock = std::lock_guard<std::recursive_mutex>;

// System unit 2 as it stands (the reply dispatch writes it on the I/O worker).
SystemUnit2Record Unit2() {
    ModelLock lock(ModelMutex());
    return SystemUnit2;
}

int SoundFieldIndex() {
    ModelLock lock(ModelMutex());
    return SystemSettings[SoundFieldIndexByte];
}

void SetSoundFieldIndexByte(int index) {
    ModelLock lock(ModelMutex());
    SystemSettings[SoundFieldIndexByte] = static_cast<std::uint8_t>(index);
}

}  // namespace

// ---- data from the processor ------------------------------------------------------------------

void CLTM372View::OnDeviceOutputsRead(int slot) {
    // A drop the worker bridged inside this read-back: what came before it may be a restarted
    // processor's old settings. The processor is read again whole and weighed then; the editor
    // keeps what it shows meanwhile.
    if (slot == 0 && m_wayBack.ReadBackAfterBridgedTransfer()) return;
    Command98Byte = static_cast<std::uint8_t>(slot);
    OnLinkBackOnline();

    // Taken whole, then painted once: not band by band while the link may wait for this thread.
    std::optional<platform::PaintHold> paintHeld(std::in_place, this);
    // Data read from the processor is always shown unlocked; its code is kept all the same.
    if (AnyOutputLocked()) LockCode = OutputLockCode();
    DataLocked = 0;
    if (CBitButton* b = BitButton(IDC_DATA_LOCK)) b->SetCheck(0);
    // The pages follow the page switch; the locked-data page is not shown.
    {
        CBitButton* pageSwitch = BitButton(IDC_PAGE_SWITCH);
        ShowMixerPage(pageSwitch && pageSwitch->GetCheck());
    }

    {
        ModelLock lock(ModelMutex());
        ClampCrossoverByType(RecordBytes(CurrentImage), SpeakerTypeTable);
    }
    PresetImage image;
    {
        ModelLock lock(ModelMutex());
        image = CurrentImage;
    }
    // Whatever the user set up to now is in the record before anything replaces the editor's.
    CPendingEdits& pending = m_ledger.Pending();
    pending.Capture(m_pKTVData->EditorImage());
    m_ledger.SettleReadPreset(image);
    const PresetImage read = image;
    // After a lost or bridged link the editor may keep its own settings.
    const AgreementOutcome outcome = m_wayBack.TakeReadBack(image, slot);
    // Otherwise it shows what was read with the user's pending changes laid over, and those go
    // to the processor.
    const PresetImage shown = outcome.weighed ? image : pending.LaidOverPreset(read);
    const auto blocks = outcome.weighed ? std::vector<std::pair<int, int>>{} : pending.Blocks();
    // Back as it was, the window's own state stays as the user left it: the left/right link,
    // the outputs marked with the current one.
    const bool backAsItWas = outcome.weighed && outcome.unchanged;
    m_pKTVData->LoadFromImage(shown, slot);
    pending.NoteShownPreset(m_pKTVData->EditorImage());
    PresetEdited = 0;
    RefreshPanels();
    if (!backAsItWas) RefreshLinkState();
    SetInputMode(CurrentInputMode(), 0);
    RefreshPresetName();
    // The whole preset is the processor's now.
    m_cut.NoteReadBackDone();
    DeviceOnline = 1;
    TransferBusy = 0;
    // One line for whoever started the program from a terminal (and for the scripts that wait
    // for a processor to come online).
    qInfo("kq715-tuner: processor online, memory %d read back", slot);
    if (!backAsItWas) ChannelSelection.Reset();
    paintHeld.reset();  // the window painted whole, before any box comes up
    // What the editor wrote its own way as it loaded is nobody's change.
    m_ledger.NoteLoaded(shown, m_pKTVData->EditorImage(), backAsItWas, read);
    m_Bulk.SendBlocks(blocks);
    if (slot == 0 && !outcome.weighed) SendPendingSystemUnits();
    pending.NoteSent();
    QPointer<CLTM372View> alive(this);
    m_wayBack.FinishDropoutEdits(outcome);
    // The positions shown follow the system units the weighing (and the user's answer) left.
    if (alive && outcome.weighed) CheckSpeakerTypes(1, CViewQueueOps::Writer::View);
    if (alive && outcome.weighed) RefreshPanels();
    // A recall the worker bridged a drop inside is read back now.
    if (slot != 0) m_wayBack.ReadBackAfterBridgedTransfer();
}

void CLTM372View::SendPendingSystemUnits() {
    // The editor shows the user's system changes over what was read (TakeSystemAnswer); a unit
    // whose write a cut link took with it goes now, as the view's own: the ledger holds it.
    for (const int command : m_ledger.Pending().SystemUnits())
        if (!m_QueueOps.SystemWriteOwed(command))
            m_QueueOps.SendSystemCommand(command, 0, CViewQueueOps::Writer::View);
}

void CLTM372View::NoteFileLoaded() {
    m_ledger.Pending().TakeLoaded(m_pKTVData->EditorImage());
    // The file's input settings and master go out with its sequence (or not at all), past the
    // door: the ledger is told of them here.
    for (const int command : {2, 5}) m_ledger.NoteSystemWrite(command, CurrentSystemUnits());
}

void CLTM372View::OnDeviceMemoriesRead() {
    // The file the user chose before the memories were read.
    m_FileCommands.SaveAllPresetsFile();
    TransferBusy = 0;
    m_wayBack.ReadBackAfterBridgedTransfer();
}

void CLTM372View::TakeSystemAnswer(int command) {
    SetCurrentSystemUnits(m_ledger.TakeSystemAnswer(command, ProcessorSystemUnits(),
                                                    CurrentSystemUnits(),
                                                    m_QueueOps.SystemWriteOwed(command)));
}

void CLTM372View::OnDeviceSettingsRead(int which) {
    // What the view writes now (the outputs' speaker types from their channels', a duplicate
    // speaker type cleared, the level simulation off) is its own doing, not the user's.
    if (which == 0) TakeSystemAnswer(6);
    const bool dropoutKept = m_ledger.LossKept();
    const PresetImage beforeSettle = m_pKTVData->EditorImage();
    const SystemUnitsImage systemTaken = CurrentSystemUnits();
    {
        ModelLock lock(ModelMutex());
        SystemUnit5.inputEditLock = 0;  // the level simulation is off after every settings read
    }
    const int inputMode = SelectInputSettingsOfUnit2();

    InitSpeakerTypeTable();
    const int channels = which == 0 ? kSpeakerOutputCount : kSpeakerChannelCount;
    std::array<std::uint8_t, kSpeakerChannelCount> types{};
    {
        ModelLock lock(ModelMutex());
        for (int c = 0; c < kSpeakerOutputCount; ++c) types[c] = SystemUnit6.speakerType[c];
        for (int c = kSpeakerOutputCount; c < kSpeakerChannelCount; ++c)
            types[c] = SystemUnit7.speakerType[c - kSpeakerOutputCount];
    }
    for (int c = 0; c < channels; ++c) SetChannelSpeakerType(c, types[c]);
    if (RemoveDuplicateSpeakerTypes()) {
        {
            ModelLock lock(ModelMutex());
            for (int c = 0; c < kSpeakerOutputCount; ++c)
                SystemUnit6.speakerType[c] = static_cast<std::uint8_t>(GetChannelSpeakerType(c));
            if (which != 0)
                for (int c = kSpeakerOutputCount; c < kSpeakerChannelCount; ++c)
                    SystemUnit7.speakerType[c - kSpeakerOutputCount] =
                        static_cast<std::uint8_t>(GetChannelSpeakerType(c));
        }
        // The view's own settling, not the user's change.
        m_QueueOps.SendSystemCommand(which == 0 ? 6 : 7, 0, CViewQueueOps::Writer::View);
    }
    if (which == 0)
        for (const auto& panel : m_OutRouteDlg)
            if (panel) panel->UpdateCaption();

    SyncOutputSpeakerTypes();
    ApplySpeakerTypeRules();
    // After a lost or bridged link the left/right link waits for the weighing: it stays when
    // the processor came back as it was (the read-back's end undoes it otherwise).
    if (LrLinkMode && !dropoutKept) {
        LrLinkMode = 0;
        ApplyLrLinkMode();
    }
    SetInputMode(inputMode, 0);
    if (which == 0)
        m_ledger.NoteSystemRead(ProcessorSystemUnits(), systemTaken, CurrentSystemUnits());
    const PresetImage settled = m_pKTVData->EditorImage();
    if (dropoutKept) m_ledger.NoteOwnWrite(beforeSettle, settled);
    m_ledger.Pending().NoteOwnWrite(beforeSettle, settled);
    // The current preset's name goes back to the processor.
    m_QueueOps.SendSystemCommand(0, 0, CViewQueueOps::Writer::View);
}

void CLTM372View::OnDeviceTableRead(int count) {
    if (!m_bConnected || count != 15) return;
    const int mode = SystemStatusTable[14];
    if (mode == SelectedInputMode) return;
    // The output panel's picture shows what the processor reports, whoever wins below.
    if (m_OutputDlg) m_OutputDlg->SetInputSourceBitmap(mode);
    if (m_ModeChangePending) {
        // The user's choice wins once over the processor's report.
        m_ModeChangePending = 0;
        return;
    }
    // A report the processor made before it took the window's own write of the mode (still
    // queued, on the wire or pending), or while the changes made during a lost link wait for the
    // way back's weighing, says nothing of the mode the user chose.
    if (m_ledger.LossKept() || m_QueueOps.SystemWriteOwed(2)) {
        m_ledger.NoteProcessorReport(CurrentSystemUnits());
        return;
    }
    {
        ModelLock lock(ModelMutex());
        SystemUnit2.inputMode = static_cast<std::uint8_t>(mode);
    }
    SelectedInputMode = mode;
    m_ledger.NoteProcessorReport(CurrentSystemUnits());
    // The selector holds modes 1 and 2 only (entries 0 and 1), as SetInputMode selects them;
    // another mode leaves the selection.
    if (m_cmbInputMode) {
        if (mode == 1) m_cmbInputMode->SetCurSel(0);
        if (mode == 2) m_cmbInputMode->SetCurSel(1);
    }
    FillInputSourceList();
}

void CLTM372View::SendCommand98() {
    // Command98Byte is the one payload byte; the rest are 0.
    m_QueueOps.SendSequenceFrame(BuildSystemWriteFrame(98, 0));
}

// ---- input mode and source --------------------------------------------------------------------

void CLTM372View::SetInputMode(int mode, int send) {
    if (m_cmbInputMode) {
        if (mode == 1) m_cmbInputMode->SetCurSel(0);
        if (mode == 2) m_cmbInputMode->SetCurSel(1);
    }
    if (send) {
        SelectedInputMode = mode;
        {
            ModelLock lock(ModelMutex());
            SystemUnit2.inputMode = static_cast<std::uint8_t>(mode);
        }
        m_ModeChangePending = 1;
        SendSystemCommand(2, 0);
    }
    FillInputSourceList();
    const SystemUnit2Record unit2 = Unit2();
    SourceMatchesMode = unit2.inputMode == unit2.inputSource ? 1 : 0;
    if (m_cmbInputSource) m_cmbInputSource->update();
}

void CLTM372View::FillInputSourceList(int, int) {
    if (!m_cmbInputSource) return;
    m_cmbInputSource->ResetContent();
    for (const SourceEntry& e : kSources)
        m_cmbInputSource->AddString(QString::fromUtf16(ChineseUi ? e.chinese : e.english));
    m_cmbInputSource->SetCurSel(SourceEntryOfCode(Unit2().inputSource));
}

void CLTM372View::OnDropListSelect(int listId) {
    if (listId == InputModeListId) {
        if (!m_cmbInputMode) return;
        const int entry = m_cmbInputMode->GetCurSel();
        const int mode = entry == 0 ? 1 : entry == 1 ? 2 : entry;
        if (mode != Unit2().inputMode) SetInputMode(mode, 1);
    } else if (listId == InputSourceListId) {
        if (!m_cmbInputSource) return;
        const int entry = m_cmbInputSource->GetCurSel();
        if (entry < 0 || entry > kSourceOffEntry) return;
        const int code = kSources[entry].code;
        if (code == Unit2().inputSource) return;
        {
            ModelLock lock(ModelMutex());
            SystemUnit2.inputSource = static_cast<std::uint8_t>(code);
        }
        SendSystemCommand(2, 0);
        const SystemUnit2Record unit2 = Unit2();
        SourceMatchesMode = unit2.inputMode == unit2.inputSource ? 1 : 0;
        m_cmbInputSource->SetHover(false);
        m_cmbInputSource->update();
    }
}

// ---- outputs ----------------------------------------------------------------------------------

void CLTM372View::OnSelectOutput(int output) {
    if (output == CurrentOutputIndex || output < 0 || output >= RoutePanelCount) return;
    for (const auto& panel : m_OutRouteDlg) {
        if (!panel) continue;
        panel->SetChecked(0);
        panel->SetSelected(0);
    }
    if (m_MixInPutDlg) m_MixInPutDlg->update();
    if (m_OutputDlg) m_OutputDlg->CheckPositionButton(GetChannelSpeakerType(CurrentOutputIndex), 0);
    UnmarkGroupMembers(CurrentOutputIndex);
    CurrentOutputIndex = output;
    std::array<int, OutputBlockCount> groups{};
    {
        ModelLock lock(ModelMutex());
        groups = LinkGroupTable.group;
    }
    for (int i = 0; i < RoutePanelCount; ++i) {
        if (groups[i] != groups[output]) continue;
        if (COutRoute_Dlg* panel = RoutePanel(i)) {
            panel->SetChecked(1);
            panel->SetSelected(1);
        }
    }
    if (m_OutputDlg) m_OutputDlg->CheckPositionButton(GetChannelSpeakerType(output), 1);
    MarkGroupMembers(output);
    if (m_OutputDlg) {
        m_OutputDlg->RefreshChannel();
        m_OutputDlg->update();
    }
    if (m_MixInPutDlg) {
        m_MixInPutDlg->RefreshFromImage();
        m_MixInPutDlg->update();
    }
    update(m_rcRouteStrip);
}

void CLTM372View::OnSpeakerPosition(int output, int type) {
    if (output < 0 || output >= RoutePanelCount || type < 0 || type > kMaxSpeakerType) return;
    // The default mix below changes its levels one at a time: each unit goes out once, whole.
    ChangeScanHold hold;
    MixUnitsFirst = type == 0 ? 1 : 0;
    const int old = GetChannelSpeakerType(output);
    ReleaseSpeakerType(old, output);
    if (m_OutputDlg) m_OutputDlg->HidePositionButton(old);
    SetChannelSpeakerType(output, type);
    if (m_OutputDlg)
        m_OutputDlg->ShowPositionButton(type, output == CurrentOutputIndex ? 1 : 0, output);
    TakeSpeakerType(type, 0);
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->UpdateCaption();
    {
        ModelLock lock(ModelMutex());
        SystemUnit6.speakerType[output] = static_cast<std::uint8_t>(type);
    }
    SendSpeakerTypes(output, 0);
    if (output == CurrentOutputIndex && m_OutputDlg) m_OutputDlg->LoadCrossover();
    RedrawGraph();
    if (m_MixInPutDlg) {
        m_MixInPutDlg->ApplyDefaultMix(output, type);
        // The default mix leaves the page on the output it was given; the page's edits must go
        // on writing the current output's record, so it shows that one again.
        if (output != CurrentOutputIndex) m_MixInPutDlg->RefreshFromImage();
    }
}

void CLTM372View::OnOutputLevel(int output, int level) {
    m_LevelDelta = 0;
    CKTV_OutData* out = m_pKTVData->GetOutput(output);
    if (!out) return;
    // Whenever the output's level changes its group follows, even when the new level equals the
    // one applied last: after a read-back that record is stale, and an output switched to OFF
    // would otherwise leave its partners playing.
    bool changed = false;
    if (out->GetLevel() != level) {
        changed = true;
        m_LevelDelta = level - m_LastGroupLevel[output];
        out->SetLevel(level);
        out->SetOn(1);
        m_LastGroupLevel[output] = level;
        // The output panel's on/off button is checked while the output is off.
        if (m_OutputDlg)
            if (auto* onOff = qobject_cast<CBitButton*>(m_OutputDlg->child(COutputDlg::IDC_ON_OFF));
                onOff && onOff->GetCheck())
                onOff->SetCheck(0);
    }
    if (!changed) return;
    // Group members take the same absolute level, not a shifted one, and keep their on state.
    std::array<int, OutputBlockCount> groups{};
    {
        ModelLock lock(ModelMutex());
        groups = LinkGroupTable.group;
    }
    for (int i = 0; i < OutputBlockCount; ++i) {
        if (i == output || groups[i] != groups[output]) continue;
        if (CKTV_OutData* member = m_pKTVData->GetOutput(i)) member->SetLevel(level);
        m_LastGroupLevel[i] = level;
    }
}

void CLTM372View::OnStripValue() {
    if (!m_GainDlg) return;
    const int value = m_GainDlg->GetValue();
    {
        ModelLock lock(ModelMutex());
        if (value == SystemUnit5.masterVolume.getSigned()) return;
        SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(value));
        // Moving the master volume unmutes.
        if (SystemUnit5.masterOn == 0) SystemUnit5.masterOn = 1;
    }
    if (CBitButton* mute = m_GainDlg->MuteButton(); mute && mute->GetCheck()) mute->SetCheck(0);
    RequestSystemUnit5(1);
}

void CLTM372View::OnMixLevelChanged(const MixLevelTarget* target, int level) {
    if (!target) return;
    const int input = target->nInput;
    if (input < 1 || input > 16) return;
    if (COutRoute_Dlg* panel = RoutePanel(target->nOutput))
        panel->SetSourceState(input, level != 0 ? 1 : 0);
}

void CLTM372View::SyncOutputSpeakerTypes() {
    // A type byte the user gave an output (the output map, a position picked) and the processor
    // has not been seen to hold stays: a read's settling is the view's own, and would otherwise
    // put the processor's position back over it, leaving the user's change neither sent nor
    // counted when the processor is weighed.
    CPendingEdits& pending = m_ledger.Pending();
    pending.Capture(m_pKTVData->EditorImage());
    for (int i = 0; i < kSpeakerOutputCount; ++i) {
        const CPendingEdits::Field typeByte{BlockOutput, i, offsetof(OutputBlock, speakerType),
                                            sizeof(OutputBlock::speakerType)};
        if (pending.StateOf(typeByte)) continue;
        if (CKTV_OutData* out = m_pKTVData->GetOutput(i))
            out->SetSpeakerType(GetChannelSpeakerType(i));
    }
}

void CLTM372View::CheckSpeakerTypes(int keepLrLink, CViewQueueOps::Writer writer) {
    InitSpeakerTypeTable();
    std::array<std::uint8_t, kSpeakerOutputCount> types{};
    {
        ModelLock lock(ModelMutex());
        for (int c = 0; c < kSpeakerOutputCount; ++c) types[c] = SystemUnit6.speakerType[c];
    }
    for (int c = 0; c < kSpeakerOutputCount; ++c) SetChannelSpeakerType(c, types[c]);
    if (RemoveDuplicateSpeakerTypes()) {
        {
            ModelLock lock(ModelMutex());
            for (int c = 0; c < kSpeakerOutputCount; ++c)
                SystemUnit6.speakerType[c] = static_cast<std::uint8_t>(GetChannelSpeakerType(c));
        }
        m_QueueOps.SendSpeakerUnits(writer);
    }
    ApplySpeakerTypeRules();
    if (!keepLrLink && LrLinkMode) {
        LrLinkMode = 0;
        ApplyLrLinkMode();
    }
}

// ---- pages and buttons ------------------------------------------------------------------------

void CLTM372View::SwitchPage(int, int mixer) {
    // Locked data shows the locked-data page in place of both (with the output panel's page).
    CBitButton* lock = BitButton(IDC_DATA_LOCK);
    if (lock && lock->GetCheck())
        ShowLockedPage();
    else
        ShowMixerPage(mixer != 0);
    update();
}

void CLTM372View::OnPageButton() {
    CBitButton* b = BitButton(IDC_PAGE_SWITCH);
    if (!b) return;
    const int mixer = b->GetCheck() ? 0 : 1;
    SwitchPage(0, mixer);
    b->SetCheck(mixer);
}

void CLTM372View::OnMixerButton() {
    CBitButton* b = BitButton(IDC_MIXER);
    if (!b) return;
    const int mixer = b->GetCheck() ? 0 : 1;
    ShowMixerPage(mixer != 0);
    b->SetCheck(mixer);
}

// ---- the preset name ------------------------------------------------------------------------

namespace {

QString CurrentPresetName() {
    ModelLock lock(ModelMutex());
    return BytesToTrimmedString(CurrentImage.name, static_cast<int>(PresetNameSize));
}

int CurrentSlot() {
    ModelLock lock(ModelMutex());
    return CurrentSlotByte;
}

}  // namespace

void CLTM372View::ShowPresetName(int send) {
    const QString name = CurrentPresetName();
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetCheck(name.isEmpty() ? 0 : 1);
        label->SetWindowText(name);
    }
    if (DialogItem* edit = item(IDC_HIDDEN_EDIT)) edit->setText(name);
    NameWritePending = send;
}

void CLTM372View::RefreshPresetName() {
    const QString name = CurrentPresetName();
    CBitButton* label = BitButton(IDC_PRESET_NAME);
    if (!label) return;
    if (name.isEmpty()) {
        label->SetCheck(0);
        label->SetWindowText(QString());
        return;
    }
    label->SetCheck(1);
    const bool custom = name == CustomPresetName && CurrentSlot() == 0 && ChineseUi;
    label->SetWindowText(custom ? QStringLiteral("自定义") : name);
}

void CLTM372View::OnPresetCustom() {
    // The edited preset is "Custom" now. The scan has sent that name and cleared the slot before
    // it told the view: sending it again would only repeat the same frame.
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetCheck(1);
        label->SetWindowText(ChineseUi ? QStringLiteral("自定义") : CustomPresetName);
    }
}

void CLTM372View::ShowLoadedPresetName() {
    const QString name = CurrentPresetName();
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetCheck(name.isEmpty() ? 0 : 1);
        const bool custom = name == CustomPresetName && ChineseUi;
        label->SetWindowText(custom ? QStringLiteral("自定义") : name);
    }
    NameWritePending = 1;
}

void CLTM372View::SetPresetNameFromTitle(const QString& title) {
    const std::string bytes = platform::toGb(title);
    const std::size_t n = std::min<std::size_t>(bytes.size(), 13);
    std::string deviceName;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) < 0x80) deviceName += bytes[i];
    std::size_t shownBytes = n;
    if (n == 13 && static_cast<unsigned char>(bytes[11]) < 0x80) shownBytes = 12;
    const QString shown = platform::fromGb(bytes.data(), shownBytes);

    if (DialogItem* edit = item(IDC_HIDDEN_EDIT)) edit->setText(shown);
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetCheck(shown.isEmpty() ? 0 : 1);
        label->SetWindowText(shown);
    }
    const QString sent =
        deviceName.empty() ? CustomPresetName : QString::fromLatin1(deviceName.c_str());
    {
        ModelLock lock(ModelMutex());
        StringToFixedField(CurrentImage.name, static_cast<int>(PresetNameSize), sent);
    }
    LastCustomName = shown;
    NameWritePending = 1;
}

void CLTM372View::OnPresetsLoaded() {
    // The file's preset has replaced the whole of what the window held.
    m_cut.NotePresetReplaced();
    if (AnyOutputLocked()) LockCode = OutputLockCode();
    CBitButton* pageSwitch = BitButton(IDC_PAGE_SWITCH);
    if (AnyOutputLocked())
        ShowLockedPage();
    else
        ShowMixerPage(pageSwitch && pageSwitch->GetCheck());
    RefreshPanels();
    update();
    if (CBitButton* b = BitButton(IDC_DATA_LOCK)) b->SetCheck(DataLocked ? 1 : 0);
}

// ---- sound field ------------------------------------------------------------------------------

void CLTM372View::SetSoundFieldIndex(int index, int change) {
    const int current = SoundFieldIndex();
    auto uncheck = [this](int k) {
        if (CXPButton* b = XPButton(IDC_SOUND_FIELD_1 + k)) b->SetCheck(0);
    };
    if (change == 1) {
        if (index == current) return;
        uncheck(current);
        SetSoundFieldIndexByte(index);
    } else {
        uncheck(current);
    }
}

void CLTM372View::SelectSoundField(int index) {
    if (CXPButton* b = XPButton(IDC_SOUND_FIELD_1 + SoundFieldIndex())) b->SetCheck(0);
    SetSoundFieldIndexByte(index);
    if (CXPButton* b = XPButton(IDC_SOUND_FIELD_1 + index)) b->SetCheck(1);
    SendSystemCommand(64, 0);
}
