// CLTM372View: the route panels and the master strip. Their places and looks, what they ask of
// the view (CRoutePanelView), and the view's side of the outputs' link groups as the panels show
// them: the marks of a group's members, the copy of one output onto another, the left/right
// copy and the freezing of the speaker positions.
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/EnTabCtrl.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "dialogs/JoDeSet_Dlg.h"
#include "dialogs/MixInPutCom.h"
#include "link/QueueLock.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTVEQ.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SpeakerPairs.h"
#include "model/SpeakerTypeTable.h"
#include "model/Tables.h"
#include "panels/Encryption.h"
#include "panels/GainDlg.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "panels/RoutePanelMessages.h"
#include "platform/Dialog.h"
#include "shell/ViewGlobals.h"

#include <mutex>

using namespace platform;

namespace {

// Master strip backgrounds and the route panels' by language.
constexpr int kStripBackgroundCn = 739;
constexpr int kStripBackgroundEn = 1153;
constexpr int kRouteBackgroundCn = 1151;
constexpr int kRouteBackgroundEn = 1152;

// Returns a copy taken under the model lock, so callers can loop over it and call into panels
// without holding the mutex. The copy does not follow later changes to the table, so take a fresh
// one for a new operation.
std::array<int, OutputBlockCount> Groups() {
    std::lock_guard lock(ModelMutex());
    return LinkGroupTable.group;
}

}  // namespace

// ---- places and looks -------------------------------------------------------------------------

void CLTM372View::LayoutPages() {
    // The pages live in the tab control, hidden, on its whole client area.
    QWidget* host = m_tab ? static_cast<QWidget*>(m_tab.data()) : this;
    // Without a tab control the pages are children of the view itself and PageRect() gives their
    // place.
    const QRect area = m_tab ? m_tab->rect() : PageRect();

    auto* output = new COutputDlg(host);
    output->create();
    output->BindDataSet(m_pKTVData);
    output->ShowPanel(0);
    output->setGeometry(area);
    m_OutputDlg = output;

    auto* locked = new CEncryption(host);
    locked->create();
    locked->hide();
    locked->setGeometry(area);
    m_EncryptionDlg = locked;

    // The panel gets its way back to the view before RefreshAll, so that a refresh that asks
    // something of the view finds it.
    output->m_pView = this;
    output->ShowPanel(0);
    output->RefreshAll();

    auto* mixer = new CMixInPutCom(host);
    mixer->create();
    mixer->hide();
    mixer->setGeometry(area);
    mixer->m_pView = this;
    mixer->m_pKTVData = m_pKTVData;
    // Initialize comes after the view and the data set are in place; keep the two assignments
    // above it.
    mixer->Initialize();
    m_MixInPutDlg = mixer;
}

// The three pages share one area, so showing one means hiding the other two. The locked page goes
// in both cases; then ShowPanel gets 0 to hide the output page or 5 to show it, opposite to the
// mixer's visibility.
void CLTM372View::ShowMixerPage(bool mixer) {
    if (m_EncryptionDlg) m_EncryptionDlg->hide();
    if (m_OutputDlg) m_OutputDlg->ShowPanel(mixer ? 0 : 5);
    if (m_MixInPutDlg) {
        m_MixInPutDlg->setVisible(mixer);
        if (mixer) m_MixInPutDlg->m_nRedrawStrip = 0;
    }
}

void CLTM372View::ShowLockedPage() {
    if (m_OutputDlg) m_OutputDlg->ShowPanel(0);
    if (m_MixInPutDlg) m_MixInPutDlg->hide();
    if (m_EncryptionDlg) m_EncryptionDlg->show();
}

void CLTM372View::RedrawGraph() {
    if (m_OutputDlg && m_OutputDlg->m_pGraph) m_OutputDlg->m_pGraph->Redraw(-1);
}

COutputDlg* CLTM372View::OutputPanel() const {
    return m_OutputDlg;
}

CEncryption* CLTM372View::LockedPage() const {
    return m_EncryptionDlg;
}

CMixInPutCom* CLTM372View::MixerPage() const {
    return m_MixInPutDlg;
}

// Needs m_pKTVData and the master strip's rectangle to be set already, since the outputs are
// fetched from the data set without a null check. Strip and panels start with the Chinese
// backgrounds whatever the language is; ApplyPanelsLanguage puts in the right ones.
void CLTM372View::LayoutPanels() {
    // The master strip.
    auto* strip = new CGainDlg(this);
    strip->setCtrlId(CGainDlg::IDD);
    strip->m_pView = this;
    strip->SetBackgroundBitmap(kStripBackgroundCn);
    strip->create();
    strip->SetSelectorBitmap(1148, 1147);
    for (const char16_t* unit : {u"毫秒", u"厘米", u"英寸"})
        strip->AddSelectorItem(QString::fromUtf16(unit));
    // Index 0 is the first item added above, milliseconds.
    strip->SetSelectorIndex(0);
    strip->SetSliderChannelBitmap(357, 357, false);
    strip->SetSliderThumbBitmap(358, 282, false);
    strip->SetRange(0, CGainDlg::kMaxValue);
    strip->setGeometry(m_rcMasterStrip);
    strip->show();
    m_GainDlg = strip;

    // Eight route panels, six of them in the window.
    for (int i = 0; i < RoutePanelCount; ++i) {
        auto* panel = new COutRoute_Dlg(this, this);
        panel->create();
        panel->SetBackground(kRouteBackgroundCn);
        // Three consecutive bitmap numbers belong to a panel, the middle one passed first: panel 0
        // takes 818, 817, 819 and panel 7 takes 839, 838, 840.
        panel->SetChannelButtonBitmaps(818 + 3 * i, 817 + 3 * i, 819 + 3 * i);
        panel->setGeometry(RoutePanelRect(i));
        // The panels past the visible ones are hidden but fully set up, because the link group
        // code below walks through RoutePanelCount panels, not just those on screen.
        panel->setVisible(i < VisibleRoutePanels);
        panel->m_nChannel = i;
        panel->m_pOutData = m_pKTVData->GetOutput(i);
        panel->m_pView = this;
        panel->SetChecked(0);
        panel->SetSelected(0);
        panel->UpdateCaption();
        // The mask has one bit per output and starts with the panel's own, so an output begins
        // linked to itself alone: panel 3 starts with 8.
        panel->m_nLinkMask = 1 << i;
        m_OutRouteDlg[static_cast<std::size_t>(i)] = panel;
    }

    // The current output's panel is marked; the strip shows the master volume.
    if (COutRoute_Dlg* current = RoutePanel(CurrentOutputIndex)) {
        current->SetChecked(1);
        current->SetSelected(1);
    }
    int master = 0;
    {
        std::lock_guard lock(ModelMutex());
        master = SystemUnit5.masterVolume.getSigned();
    }
    // The volume was copied out in the block above so that the model mutex is released before the
    // control is touched.
    strip->SetValue(master);
}

// Can run before the panels or pages exist, since what is missing is skipped. It reads ChineseUi
// once, so the language must be switched before the call.
void CLTM372View::ApplyPanelsLanguage() {
    const bool chinese = ChineseUi != 0;
    // The route panels' position pop-up in the language (the output panel reloads it as well).
    LoadSpeakerMenu(chinese ? kSpeakerMenuChinese : kSpeakerMenuEnglish);
    if (m_GainDlg) {
        m_GainDlg->SetBackgroundBitmap(chinese ? kStripBackgroundCn : kStripBackgroundEn);
        if (CNumEdit* value = m_GainDlg->ValueEdit()) value->UpdateOffText();
        m_GainDlg->ApplyLanguage();
    }
    for (const auto& panel : m_OutRouteDlg) {
        if (!panel) continue;
        panel->SetBackground(chinese ? kRouteBackgroundCn : kRouteBackgroundEn);
        panel->RefreshLinkButtonLook();
        panel->SetStateFlag(chinese ? 1 : 0);
        panel->UpdateCaption();
    }
    if (m_OutputDlg) m_OutputDlg->ApplyLanguage();
    if (m_MixInPutDlg) m_MixInPutDlg->RefreshRouteCells();
    if (m_EncryptionDlg) m_EncryptionDlg->update();
}

// The range check the small setters and getters below rely on: an output outside the table, or one
// whose panel has not been created, gives nullptr, and they then do nothing or answer 0.
COutRoute_Dlg* CLTM372View::RoutePanel(int output) {
    if (output < 0 || output >= RoutePanelCount) return nullptr;
    return m_OutRouteDlg[static_cast<std::size_t>(output)];
}

void CLTM372View::SetRouteMode(int mode) {
    for (const auto& panel : m_OutRouteDlg)
        if (panel) panel->SetMode(mode);
}

CGainDlg* CLTM372View::MasterStrip() const {
    return m_GainDlg;
}

// ---- link groups ------------------------------------------------------------------------------

void CLTM372View::CopyOutputChannel(int source, int target) {
    CKTV_OutData* from = m_pKTVData->GetOutput(source);
    CKTV_OutData* to = m_pKTVData->GetOutput(target);
    if (!from || !to || from == to) return;
    // The model changes first, then the image, then the block is queued. SendBlock is told just
    // which output to send, so the image has to hold the new values by then. Without a link the
    // copy stays in the model.
    to->CopyEqAndLevelFrom(*from);
    if (m_bConnected) {
        to->WriteAllToImage();
        m_QueueOps.SendBlock(BlockOutput, target);
    }
}

// Evens out the check marks of the group numbered key and shows the source's level on its other
// members. One checked member is enough to check the whole group: if outputs 0, 1 and 3 share the
// key and just 1 is checked, all three end up checked; if none is, they end up unchecked.
void CLTM372View::SyncLinkedRoutePanels(int source, int key) {
    const auto groups = Groups();
    bool found = false;
    // This pass has to finish before the next one starts, as that one overwrites the marks being
    // looked at here.
    for (int i = 0; i < RoutePanelCount; ++i)
        if (groups[i] == key && RoutePanel(i) && RoutePanel(i)->GetChecked()) found = true;
    CKTV_OutData* out = m_pKTVData->GetOutput(source);
    const int level = out ? out->GetLevel() : 0;
    for (int i = 0; i < RoutePanelCount; ++i) {
        if (groups[i] != key || !RoutePanel(i)) continue;
        RoutePanel(i)->SetChecked(found ? 1 : 0);
        // The source is left out because the level comes from it. If the source has no output
        // data, the others are given level 0.
        if (i != source) RoutePanel(i)->RefreshLevel(level);
    }
}

void CLTM372View::MarkGroupMembers(int output) {
    const auto groups = Groups();
    // Checked before the loop because groups[output] is read there without a range check of its
    // own.
    if (output < 0 || output >= RoutePanelCount) return;
    for (int i = 0; i < RoutePanelCount; ++i) {
        // Equal numbers in the table are what makes two outputs members of one group; no number is
        // exempt from this. The output itself is skipped, so marking it is up to the caller.
        if (i == output || groups[i] != groups[output]) continue;
        if (COutRoute_Dlg* panel = RoutePanel(i)) {
            panel->SetChecked(1);
            panel->SetSelected(1);
        }
        RedrawGraph();
        if (m_OutputDlg) m_OutputDlg->CheckPositionButton(GetChannelSpeakerType(i), 1);
    }
}

void CLTM372View::UnmarkGroupMembers(int output) {
    // The route panels are unmarked by the caller.
    const auto groups = Groups();
    if (output < 0 || output >= RoutePanelCount) return;
    for (int i = 0; i < RoutePanelCount; ++i) {
        // The same membership test as in MarkGroupMembers; keep the two alike, or position buttons
        // would stay checked after unmarking.
        if (i == output || groups[i] != groups[output]) continue;
        RedrawGraph();
        if (m_OutputDlg) m_OutputDlg->CheckPositionButton(GetChannelSpeakerType(i), 0);
    }
}

// While the left/right link is on, the position buttons are locked and the current output should
// be one with a speaker type. If its type is 0, the first output with another type is selected:
// with types 0, 0, 5 and output 0 current, output 2 is asked for. If there is none, the selection
// stays.
void CLTM372View::ApplyLrLinkMode() {
    if (LrLinkMode) {
        for (const auto& panel : m_OutRouteDlg)
            if (panel && panel->PositionButton()) panel->PositionButton()->setEnabled(false);
        if (GetChannelSpeakerType(CurrentOutputIndex) != 0) return;
        for (int i = 0; i < RoutePanelCount; ++i) {
            if (GetChannelSpeakerType(i) != 0) {
                // Posted, so the selection changes after this method has returned;
                // CurrentOutputIndex is still the old one here.
                postMessage(WM_SELECT_OUTPUT, static_cast<WPARAM>(i), 0);
                return;
            }
        }
        return;
    }
    for (const auto& panel : m_OutRouteDlg)
        if (panel && panel->PositionButton()) panel->PositionButton()->setEnabled(true);
    RefreshLinkState();
}

// CopyOutputChannel with two additions: the crossover is corrected for tweeter positions, and the
// sending takes the queue lock and the bulk bracket itself. The correction comes before
// WriteAllToImage, so the processor gets the corrected values, and it is made without a link too.
void CLTM372View::CopyOutputChannelChecked(int source, int target) {
    CKTV_OutData* from = m_pKTVData->GetOutput(source);
    CKTV_OutData* to = m_pKTVData->GetOutput(target);
    if (!from || !to || from == to) return;
    to->CopyEqAndLevelFrom(*from);
    const int type = GetChannelSpeakerType(target);
    if (type == 1 || type == 7 || type == 13 || type == 16 || type == 19) {
        // A tweeter never gets a high-pass below 20 Hz or switched off.
        HpfLpfPair record{};
        to->GetCrossoverRecord(record);
        // The low-pass is looked at just when the high-pass was too low. A high-pass of 12 with a
        // low-pass of 15 becomes 20 and 20000; 12 with 3000 becomes 20 and 3000.
        if (record.hpfFrequency.get() < 20) {
            record.hpfFrequency.set(20);
            if (record.lpfFrequency.get() < 20) record.lpfFrequency.set(20000);
        }
        // Slope 7 is the switched-off setting; slope 0 replaces it whatever the frequency is.
        if (record.hpfSlope == 7) record.hpfSlope = 0;
        to->SetCrossoverFromRecord(record);
    }
    if (!m_bConnected) return;
    std::lock_guard lock(QueueLock());
    BracketBulkSend(0);
    to->WriteAllToImage();
    m_QueueOps.SendBlock(BlockOutput, target);
    BracketBulkSend(1);
}

// Puts the bands of the current output, and of the outputs sharing its group number, back on the
// IsoBandFrequencies values. The model is reset with or without a link; blocks are queued only
// with one.
void CLTM372View::ResetEqFrequencies() {
    const int current = CurrentOutputIndex;
    const auto groups = Groups();
    if (current < 0 || current >= RoutePanelCount) return;
    {
        // One lock and one bracket span the whole group, so its blocks are queued as one run. The
        // early exits in the lambda leave just the lambda, so the closing bracket is still
        // reached.
        std::lock_guard lock(QueueLock());
        BracketBulkSend(0);
        auto reset = [this](int k) {
            CKTV_OutData* out = m_pKTVData->GetOutput(k);
            if (!out) return;
            for (int n = 0; n < static_cast<int>(IsoBandFrequencies.size()); ++n)
                if (CFilter* band = out->GetEq().GetAt(n))
                    band->SetFreqAll(IsoBandFrequencies[static_cast<std::size_t>(n)]);
            if (m_bConnected) {
                out->WriteAllToImage();
                m_QueueOps.SendBlock(BlockOutput, k);
            }
        };
        reset(current);
        for (int k = 0; k < RoutePanelCount; ++k)
            if (k != current && groups[k] == groups[current]) reset(k);
        BracketBulkSend(1);
    }
    // Called after the inner block has ended, so the queue lock is no longer held while the panel
    // reloads.
    if (m_OutputDlg) m_OutputDlg->LoadChannel();
}

// Direction 0 copies the first output of a pair onto the second, any other value the reverse: for
// the pair 2 and 3, direction 0 copies 2 to 3 and direction 1 copies 3 to 2. The result is 1 if at
// least one pair was copied, otherwise 0; it is not a count.
int CLTM372View::CopyLinkPairs(int direction) {
    std::lock_guard lock(QueueLock());
    BracketBulkSend(0);
    int copied = 0;
    // The link-pair table holds the left channel first.
    for (const SpeakerPair& pair : LinkPairTable) {
        if (!pair.used) continue;
        const int source = direction == 0 ? pair.first : pair.second;
        const int target = direction == 0 ? pair.second : pair.first;
        if (source < 0 || source >= RoutePanelCount || target < 0 || target >= RoutePanelCount)
            continue;
        {
            // Taken inside the queue lock and released before the copy below. Code that needs both
            // locks should keep this order, queue first, to avoid a deadlock.
            std::lock_guard model(ModelMutex());
            // The target also joins the source's group, replacing the group number it had.
            LinkGroupTable.group[target] = LinkGroupTable.group[source];
        }
        CopyOutputChannel(source, target);
        copied = 1;
    }
    // Nothing but this call closes the bracket, so the loop above must skip pairs with continue
    // and not return early.
    BracketBulkSend(1);
    return copied;
}

// ---- what the output panel and the link dialogs answer ----------------------------------------

int CLTM372View::RunJointDebugDialog(COutRoute_Dlg* panel, int channel, int newGroup, int join,
                                     int groupMark, int linkMask) {
    CJoDeSet_Dlg dialog(this, this);
    // The fields are the dialog's input and have to be filled before DoModal, which blocks until
    // the dialog is closed.
    dialog.m_pPanel = panel;
    dialog.m_nChannel = channel;
    dialog.m_bNewGroup = newGroup;
    dialog.m_bJoin = join;
    dialog.m_nGroupMark = groupMark;
    dialog.m_nLinkMask = linkMask;
    return dialog.DoModal();
}

int CLTM372View::RouteLinkMask(int output) {
    COutRoute_Dlg* panel = RoutePanel(output);
    return panel ? panel->m_nLinkMask : 0;
}

void CLTM372View::SetRouteLinkMask(int output, int mask) {
    // Changes the panel's mask but not the link group table; that follows through
    // PostLinkGroupsChanged.
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->m_nLinkMask = mask;
}

// The message is posted, so on return the table still holds the old groups. Code that needs the
// new ones has to run after the output panel has handled it.
void CLTM372View::PostLinkGroupsChanged(int output, int join) {
    // The output panel takes the masks into the link group table.
    if (m_OutputDlg)
        m_OutputDlg->postMessage(WM_LINK_GROUPS_CHANGED, static_cast<WPARAM>(output),
                                 static_cast<LPARAM>(join));
}

// ---- what the output panel asks of the view ---------------------------------------------------

void CLTM372View::MuteOutputOnDevice(int output) {
    m_Bulk.MuteOutputOnDevice(output);
}

void CLTM372View::SendOutputBlockUnlocked(int output) {
    m_Bulk.SendOutputBlockUnlocked(output);
}

void CLTM372View::SendOutputBlock(int output) {
    m_Bulk.SendOutputBlock(output);
}

// Takes ownership of the frame; the caller's pointer is empty afterwards.
void CLTM372View::EnqueueFrame(std::unique_ptr<CSendData> frame) {
    m_QueueOps.SendPresetFrame(std::move(frame));
}

void CLTM372View::SetRouteChecked(int output, int on) {
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->SetChecked(on);
}

void CLTM372View::SetRouteSelected(int output, int on) {
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->SetSelected(on);
}

void CLTM372View::SetRouteMarks(int output, int on) {
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->SetMarks(on);
}

int CLTM372View::IsRouteChannelChecked(int output) {
    COutRoute_Dlg* panel = RoutePanel(output);
    return panel ? panel->GetChecked() : 0;
}

void CLTM372View::SetRouteChannelChecked(int output, int on) {
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->SetChecked(on);
}

void CLTM372View::SetRouteSourceState(int output, int input, int on) {
    if (COutRoute_Dlg* panel = RoutePanel(output)) panel->SetSourceState(input, on);
}

// Both calls schedule a repaint and return at once. In the view itself just the strip with the
// route panels is repainted.
void CLTM372View::InvalidateOutputSelection() {
    if (m_MixInPutDlg) m_MixInPutDlg->update();
    update(m_rcRouteStrip);
}

void CLTM372View::MarkEditedSinceLink(int output) {
    // The bound is the size of the link bookkeeping, not the number of panels. The mark is set
    // here and not cleared.
    if (output >= 0 && output < kLinkOutputCount)
        m_LinkBookkeeping.m_EditedSinceLink[static_cast<std::size_t>(output)] = 1;
}

void CLTM372View::FocusMasterStrip() {
    if (m_GainDlg && m_GainDlg->ValueEdit()) m_GainDlg->ValueEdit()->setFocus();
}

void CLTM372View::SwitchGroupOutputs(int output, int on) {
    if (m_OutputDlg) m_OutputDlg->SwitchGroupOutputs(output, on);
}

void CLTM372View::RefreshLinkMembers(int output, int mask) {
    if (m_OutputDlg) m_OutputDlg->RefreshLinkMembers(output, mask);
}

int CLTM372View::RefreshOutputChannel() {
    // Without an output panel the answer is 1, so 1 does not prove that a channel was refreshed.
    return m_OutputDlg ? m_OutputDlg->RefreshChannel() : 1;
}

void CLTM372View::RedrawResponseGraph() {
    RedrawGraph();
}

void CLTM372View::FocusOutputField(int controlId) {
    if (!m_OutputDlg) return;
    // An id with no matching child is ignored and the focus stays where it was.
    if (Window* field = m_OutputDlg->child(controlId)) field->setFocus(Qt::OtherFocusReason);
}
