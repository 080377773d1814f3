// The route panel's link groups: the mask model of menu 962 (new, join, leave, dissolve) and the
// link button's state machine, which numbers groups 1-8 and keeps its bookkeeping in the
// application's CLinkBookkeeping.
#include "panels/OutRoute_Dlg.h"

#include "controls/skin/BitButton.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "panels/LinkBookkeeping.h"
#include "panels/RoutePanelView.h"

#include <map>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr int kOutputs = kLinkOutputCount;

bool ValidOutput(int x) {
    return x >= 0 && x < kOutputs;
}

std::size_t At(int x) {
    return static_cast<std::size_t>(x);
}

// An output outside 0 to kOutputs - 1 reads as -1, which EntryBits turns into an empty mask.
// ModelMutex is recursive, so a thread that already holds it may call this.
int Entry(int x) {
    if (!ValidOutput(x)) return -1;
    Guard lock(ModelMutex());
    return LinkGroupTable.group[At(x)];
}

// Writes the shared table and nothing else: the m_nLinkMask of the panel and the view's display
// have to be brought into line by the caller. An output out of range is ignored.
void SetEntry(int x, int value) {
    if (!ValidOutput(x)) return;
    Guard lock(ModelMutex());
    LinkGroupTable.group[At(x)] = value;
}

// The member bits an entry stands for when it is read as a mask; link-button entries are no masks.
int EntryBits(int entry) {
    return (entry >= 0 && entry <= 0xFF) ? entry : 0;
}

}  // namespace

// ---- the mask model ---------------------------------------------------------------------------

void COutRoute_Dlg::OnNewLinkGroup() {
    // No link entry is written here; the change is left to the view's dialog. New passes the flags
    // 1, 0 and the present mask, join passes 0, 1 and a mask of 0.
    if (m_pView) m_pView->RunJointDebugDialog(this, m_nChannel, 1, 0, m_nGroupMark, m_nLinkMask);
}

void COutRoute_Dlg::OnJoinLinkGroup() {
    if (m_pView) m_pView->RunJointDebugDialog(this, m_nChannel, 0, 1, m_nGroupMark, 0);
}

// Splits the group in mask form. With channel 2 and mask 0x0D (outputs 0, 2 and 3), output 2 ends
// with 0x04 and outputs 0 and 3 with 0x09. In a pair the remaining output ends with its own bit
// alone, which is the form of an unlinked output.
void COutRoute_Dlg::OnLeaveLinkGroup() {
    if (!m_pView || !ValidOutput(m_nChannel)) return;
    const int own = 1 << m_nChannel;
    // The own bit is added because m_nLinkMask may lack it. The loop works on this local copy, so
    // overwriting m_nLinkMask on the way does not change which outputs are visited.
    const int mask = m_nLinkMask | own;
    const int rest = mask & ~own;
    for (int i = 0; i < kOutputs; ++i) {
        if (!(mask & (1 << i))) continue;
        COutRoute_Dlg* panel = Panel(i);
        if (i == m_nChannel) {
            // The view is called before this output's mask and entry are written, but after both
            // for the other members, so anything it reads from them during the call is still the
            // old value here.
            m_pView->RefreshLinkMembers(i, own);
            m_nLinkMask = own;
            SetEntry(i, own);
        } else {
            if (panel) panel->m_nLinkMask = rest;
            SetEntry(i, rest);
            m_pView->RefreshLinkMembers(i, rest);
        }
    }
    NormaliseOtherEntries(mask);
    // The current output keeps its check: if it is the one leaving, the former partners lose
    // theirs, otherwise only the leaving output does.
    if (m_nChannel == CurrentOutputIndex) {
        for (int i = 0; i < kOutputs; ++i) {
            if (i != m_nChannel && (mask & (1 << i)))
                if (COutRoute_Dlg* panel = Panel(i)) panel->SetChecked(0);
        }
    } else {
        SetChecked(0);
    }
}

// Gives each member its own bit as entry and mask: mask 0x0B becomes 0x01, 0x02 and 0x08 for
// outputs 0, 1 and 3. The former members' channel buttons are then unchecked, except that of the
// current output.
void COutRoute_Dlg::OnDissolveLinkGroup() {
    if (!m_pView || !ValidOutput(m_nChannel)) return;
    const int mask = m_nLinkMask | (1 << m_nChannel);
    for (int i = 0; i < kOutputs; ++i) {
        const int own = 1 << i;
        if (!(mask & own)) continue;
        COutRoute_Dlg* panel = Panel(i);
        if (i == m_nChannel) m_pView->RefreshLinkMembers(i, own);
        if (panel) panel->m_nLinkMask = own;
        SetEntry(i, own);
        if (i != m_nChannel) m_pView->RefreshLinkMembers(i, own);
    }
    NormaliseOtherEntries(mask);
    for (int i = 0; i < kOutputs; ++i) {
        if ((mask & (1 << i)) && i != CurrentOutputIndex)
            if (COutRoute_Dlg* panel = Panel(i)) panel->SetChecked(0);
    }
}

// Example: outputs 0 and 1 were just written, and outputs 4 and 5 both hold the plain value 1.
// Left alone, that 1 would equal output 0's own mask; here both become 0x30.
void COutRoute_Dlg::NormaliseOtherEntries(int written) {
    // The others keep their links: every class of equal entries becomes the mask of its members.
    // Link-button entries (above one byte) cannot meet a mask and stay as they are.
    Guard lock(ModelMutex());
    // Keyed by the old entry values, so the first pass must finish before the second overwrites
    // any of them. One lock spans both passes, so each lookup finds the class collected before.
    std::map<int, int> classMask;
    for (int j = 0; j < kOutputs; ++j) {
        const int entry = LinkGroupTable.group[At(j)];
        if ((written & (1 << j)) || entry > 0xFF) continue;
        classMask[entry] |= 1 << j;
    }
    for (int j = 0; j < kOutputs; ++j) {
        const int entry = LinkGroupTable.group[At(j)];
        if ((written & (1 << j)) || entry > 0xFF) continue;
        LinkGroupTable.group[At(j)] = classMask[entry];
    }
}

// The own bit is masked out, so for output 1 entry 0x06 gives 1 and entry 0x02 gives 0. A
// link-button entry has no mask bits and also gives 0.
int COutRoute_Dlg::IsInGroup() const {
    if (!ValidOutput(m_nChannel)) return 0;
    return (EntryBits(Entry(m_nChannel)) & ~(1 << m_nChannel) & 0xFF) != 0 ? 1 : 0;
}

int COutRoute_Dlg::OtherGroupExists() const {
    if (!ValidOutput(m_nChannel)) return 0;
    // Outputs in this output's own group are skipped, so what counts is a partner held by an
    // output outside it. With own entry 0x03 on output 0, an entry 0x0C on output 2 gives 1.
    const int marked = EntryBits(Entry(m_nChannel)) | (1 << m_nChannel);
    for (int j = 0; j < kOutputs; ++j) {
        if (marked & (1 << j)) continue;
        if (EntryBits(Entry(j)) & ~(1 << j) & 0xFF) return 1;
    }
    return 0;
}

int COutRoute_Dlg::AllInOneGroup() {
    // Tests for the full mask in each entry, not merely for equal entries, so outputs joined
    // through the link button do not count as one group here.
    for (int j = 0; j < kOutputs; ++j) {
        if (Entry(j) != 0xFF) return 0;
    }
    return 1;
}

// ---- the link button ------------------------------------------------------------------------

void COutRoute_Dlg::SetLinkButtonGroupBitmap(int group) {
    if (!m_btnLink || group < 0 || group >= kLinkGroupCount) return;
    // The bitmap table holds the Chinese faces from index 1 and the English ones from index 13:
    // group 2 takes index 3 or 15.
    m_btnLink->SetAltBitmap(m_nLinkBitmap[At(ChineseUi ? 1 + group : 13 + group)]);
}

void COutRoute_Dlg::SetLinkButtonBitmap(int id) {
    if (m_btnLink) m_btnLink->SetBitmaps(id, id, id, id, id, id);
}

void COutRoute_Dlg::RefreshLinkButtonLook() {
    // The plain look comes first because it covers all six states; set afterwards, it would wipe
    // out the group's checked look.
    SetLinkButtonBitmap(ChineseUi ? kLinkBitmapCn : kLinkBitmapEn);
    const int group = LinkButtonGroupOfEntry(Entry(m_nChannel));
    if (group >= 0) SetLinkButtonGroupBitmap(group);
}

// A press or double click is stored as kind 1 or 2, and the button's check then chooses between
// leaving and joining. Both double-click paths end in LinkButtonLead, so the output leads a new
// group with its button checked whether or not a press toggled the button just before.
void COutRoute_Dlg::OnLinkButtonMouse(int wParam) {
    if (!m_pView || !m_btnLink || !ValidOutput(m_nChannel)) return;
    if (wParam == kPressHeld) {
        m_nClickKind = 1;
        m_nClickAlt = 0;
    } else if (wParam == kDoubleClick) {
        m_nClickKind = 2;
        m_nClickAlt = 1;
    }
    if (wParam == kRightClick) {
        if (m_btnLink->GetCheck()) LinkButtonRightClick();
        return;
    }
    if (m_nClickKind != 1 && m_nClickKind != 2) return;
    if (m_btnLink->GetCheck())
        LinkButtonLeave(m_nClickKind);
    else
        LinkButtonJoin(m_nClickKind);
}

int COutRoute_Dlg::CheckedGroup() const {
    // The entry names the group; should another writer have changed it, the group the output
    // joined still does.
    const int group = LinkButtonGroupOfEntry(Entry(m_nChannel));
    if (group >= 0) return group;
    // The remembered group is range-checked because the callers use the result as an index into
    // the bookkeeping arrays; group 0 is the last resort.
    const int remembered = m_pView->LinkBookkeeping().m_LinkChannel[At(m_nChannel)].group;
    return (remembered >= 0 && remembered < kLinkGroupCount) ? remembered : 0;
}

// The count covers active outputs, the member mask also those that stepped out. From count 3 and
// members 0x07, output 1 stepping out gives 2 and 0x07, while leaving for good gives 2 and 0x05.
void COutRoute_Dlg::LeaveGroupCount(int group, bool keepMember) {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const std::size_t g = At(group);
    if (book.m_LinkGroupCount[g] > 0) --book.m_LinkGroupCount[g];
    if (book.m_LinkGroupCount[g] == 0) book.m_LinkGroupUsed[g] = 0;
    if (!keepMember) book.m_LinkGroupMembers[g] &= ~(1 << m_nChannel);
}

void COutRoute_Dlg::ReleaseUnusedGroup(int group) {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const std::size_t g = At(group);
    // Depends on LeaveGroupCount having run first, since that is what clears the used flag once
    // the count reaches 0.
    if (book.m_LinkGroupUsed[g]) return;
    for (int i = 0; i < kOutputs; ++i) {
        if (book.m_LinkGroupMembers[g] & (1 << i)) book.m_LinkChannel[At(i)].suspended = 0;
    }
    book.m_LinkGroupMembers[g] = 0;
}

void COutRoute_Dlg::ClearChecksAfterLeave() {
    if (m_nChannel != CurrentOutputIndex) {
        SetChecked(0);
        return;
    }
    for (int i = 0; i < kOutputs; ++i) {
        if (i == m_nChannel) continue;
        if (COutRoute_Dlg* panel = Panel(i)) panel->SetChecked(0);
    }
}

void COutRoute_Dlg::LinkButtonRightClick() {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    // The group has to be read before the entry is freed, because the entry is what names it.
    const int group = CheckedGroup();
    SetEntry(m_nChannel, LinkButtonFreeEntry(m_nChannel));
    ClearChecksAfterLeave();
    LeaveGroupCount(group, false);
    // With the flag cleared, a later press cannot take the rejoin path, unlike after a step-out by
    // LinkButtonLeave.
    book.m_LinkChannel[At(m_nChannel)].suspended = 0;
    book.m_EditedSinceLink[At(m_nChannel)] = 0;
    LinkForming = 0;
    ReleaseUnusedGroup(group);
    LinkButtonFinish(0);
}

// A press tries four sources in turn: the group the output stepped out of, the group of the
// current output if its link button is checked, the group of the leader while one is forming, and
// finally a new group.
void COutRoute_Dlg::LinkButtonJoin(int kind) {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const int ch = m_nChannel;
    const int cur = CurrentOutputIndex;
    if (kind == 2) {
        LinkButtonLead();
        LinkButtonFinish(1);
        return;
    }

    CLinkBookkeeping::LinkChannel& me = book.m_LinkChannel[At(ch)];
    if (me.suspended && book.m_EditedSinceLink[At(ch)] == 0 && me.group >= 0 &&
        me.group < kLinkGroupCount) {
        // Rejoin the group it stepped out of, from its lowest active member.
        const int members = book.m_LinkGroupMembers[At(me.group)];
        int source = -1;
        for (int i = 0; i < kOutputs && source < 0; ++i) {
            // Stepped-out members are passed over, since their settings may have drifted from the
            // group's. With members 0x07, output 0 stepped out and output 2 pressing, the source
            // is output 1.
            if (i != ch && (members & (1 << i)) && !book.m_LinkChannel[At(i)].suspended) source = i;
        }
        if (source >= 0 && book.m_LinkGroupUsed[At(me.group)]) {
            SetEntry(ch, LinkButtonGroupEntry(me.group));
            LinkButtonAttach(source, true);
            LinkButtonFinish(1);
            return;
        }
    }
    COutRoute_Dlg* current = Panel(cur);
    if (cur != ch && current && current->LinkButton() && current->LinkButton()->GetCheck()) {
        // The entry must be in place before LinkButtonAttach, which reads the group number from
        // it.
        SetEntry(ch, Entry(cur));
        LinkButtonAttach(cur, false);
    } else if (cur != ch && ValidOutput(LinkLeader) && LinkLeader != ch && LinkForming == 1) {
        SetEntry(ch, Entry(LinkLeader));
        LinkButtonAttach(LinkLeader, false);
    } else {
        LinkButtonNewGroup();
    }
    LinkButtonFinish(1);
}

// Starts a group of one without touching the current output or the channel checks. LinkForming and
// LinkLeader let the next press on another output join it.
void COutRoute_Dlg::LinkButtonNewGroup() {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const int ch = m_nChannel;
    const int group = book.FindFreeLinkGroup();
    SetLinkButtonGroupBitmap(group);
    SetEntry(ch, LinkButtonGroupEntry(group));
    LinkForming = 1;
    LinkLeader = ch;
    book.m_LinkGroupUsed[At(group)] = 1;
    ++book.m_LinkGroupCount[At(group)];
    book.m_LinkGroupMembers[At(group)] |= 1 << ch;
    book.m_LinkChannel[At(ch)] = {0, group};
}

void COutRoute_Dlg::LinkButtonLead() {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const int ch = m_nChannel;
    CLinkBookkeeping::LinkChannel& me = book.m_LinkChannel[At(ch)];
    // The old membership is given up along with the suspended flag; otherwise the old group's mask
    // would still name this output, and the source search in LinkButtonJoin would take it for an
    // active member.
    if (me.suspended && me.group >= 0 && me.group < kLinkGroupCount)
        book.m_LinkGroupMembers[At(me.group)] &= ~(1 << ch);
    const int group = book.FindFreeLinkGroup();
    SetLinkButtonGroupBitmap(group);
    SetEntry(ch, LinkButtonGroupEntry(group));
    for (int i = 0; i < kOutputs; ++i) {
        if (COutRoute_Dlg* panel = Panel(i)) panel->SetChecked(i == ch ? 1 : 0);
    }
    // Set ahead of the two view calls so that they already meet the new current output.
    CurrentOutputIndex = ch;
    m_pView->RefreshOutputChannel();
    m_pView->InvalidateView();
    LinkForming = 1;
    LinkLeader = ch;
    book.m_LinkGroupUsed[At(group)] = 1;
    ++book.m_LinkGroupCount[At(group)];
    book.m_LinkGroupMembers[At(group)] |= 1 << ch;
    book.m_LinkChannel[At(ch)] = {0, group};
}

// Expects this output's entry to be written already. The settings of source are copied over this
// output's own, then panels, graph and bookkeeping follow.
void COutRoute_Dlg::LinkButtonAttach(int source, bool rejoin) {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const int ch = m_nChannel;
    const int entry = Entry(ch);
    int group = LinkButtonGroupOfEntry(entry);
    if (group < 0) group = book.m_LinkChannel[At(source)].group;
    if (group < 0 || group >= kLinkGroupCount) group = 0;

    m_pView->SwitchGroupOutputs(source, 1);
    m_pView->CopyOutputChannel(source, ch);
    m_pView->SwitchGroupOutputs(source, 0);
    m_pView->SyncLinkedRoutePanels(source, entry);
    {
        Guard lock(ModelMutex());
        LinkGroupsChanged = 1;
    }
    m_pView->RedrawResponseGraph();
    SetLinkButtonGroupBitmap(group);
    // If a panel of the group has its channel button checked, the whole group is checked, this
    // output included, as its entry now matches.
    if (rejoin) {
        bool anyChecked = false;
        for (int i = 0; i < kOutputs; ++i) {
            COutRoute_Dlg* panel = Panel(i);
            if (panel && Entry(i) == entry && panel->GetChecked()) anyChecked = true;
        }
        if (anyChecked) {
            for (int i = 0; i < kOutputs; ++i) {
                COutRoute_Dlg* panel = Panel(i);
                if (panel && Entry(i) == entry) panel->SetChecked(1);
            }
        }
    }
    // Balances the decrement made at the step-out. On a rejoin the member bit is still set, so
    // setting it again changes nothing.
    ++book.m_LinkGroupCount[At(group)];
    book.m_LinkGroupUsed[At(group)] = 1;
    book.m_LinkGroupMembers[At(group)] |= 1 << ch;
    book.m_LinkChannel[At(ch)] = {0, group};
}

void COutRoute_Dlg::LinkButtonLeave(int kind) {
    CLinkBookkeeping& book = m_pView->LinkBookkeeping();
    const int ch = m_nChannel;
    const int group = CheckedGroup();
    SetEntry(ch, LinkButtonFreeEntry(ch));
    if (kind == 2) {
        // Leave, then lead a new group: the button stays checked.
        LeaveGroupCount(group, false);
        book.m_LinkChannel[At(ch)].suspended = 0;
        book.m_EditedSinceLink[At(ch)] = 0;
        LinkForming = 0;
        ReleaseUnusedGroup(group);
        // ClearChecksAfterLeave is not needed on this path, because LinkButtonLead sets the
        // channel check of each panel itself.
        LinkButtonLead();
        LinkButtonFinish(1);
        return;
    }
    // Step out: the output stays a member of the group and may rejoin it while not edited.
    ClearChecksAfterLeave();
    LeaveGroupCount(group, true);
    // Written before ReleaseUnusedGroup on purpose: when the last active output steps out, the
    // count falls to 0 and the flag set here is cleared again at once, as there is no group left
    // to rejoin.
    book.m_LinkChannel[At(ch)] = {1, group};
    book.m_EditedSinceLink[At(ch)] = 0;
    LinkForming = 0;
    ReleaseUnusedGroup(group);
    bool anyUsed = false;
    for (int used : book.m_LinkGroupUsed) anyUsed = anyUsed || used != 0;
    if (!anyUsed) {
        for (auto& channel : book.m_LinkChannel) channel.suspended = 0;
    }
    LinkButtonFinish(0);
}

// Comes after the last SetEntry of an operation, since it copies the entry's low byte into the
// parameter image. The check set at the end decides whether the next click leaves or joins.
void COutRoute_Dlg::LinkButtonFinish(int checked) {
    // The group number travels to the processor in the last byte of the limiter unit.
    const int entry = Entry(m_nChannel);
    {
        Guard lock(ModelMutex());
        if (OutputBlock* block = ImageOutput(CurrentImage, m_nChannel))
            block->limiterZero[1] = static_cast<std::uint8_t>(entry & 0xFF);
    }
    // The limiter is marked as changed only while a device is online; the image above is updated
    // either way.
    if (m_pOutData && DeviceOnline.load() != 0) m_pOutData->SetLimiterChanged(1);
    m_btnLink->SetCheck(checked);
}
