// The channel list and the output limiter of the older Advanced dialog.
#include "dialogs/Adv_Seting.h"

#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/ListCtrlCl.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"

#include <mutex>
#include <vector>

namespace {

constexpr int kRowHeight = 18;
constexpr platform::COLORREF kListBack = platform::RGB(128, 128, 128);
constexpr platform::COLORREF kListText = platform::RGB(255, 255, 255);
constexpr platform::COLORREF kTextBack = platform::RGB(247, 247, 255);
constexpr int kSpeakerNameEn = 6200;
constexpr int kSpeakerNameCn = 6300;

// The other outputs of output c's link group, while outputs are linked at all.
std::vector<int> LinkedOutputs(int c) {
    // The lock covers both the changed flag and the scan of the table, so one consistent state of
    // the groups is read. The result is a copy, so callers work on the list control after the lock
    // is released. With groups 1, 2, 1 for outputs 0 to 2 and no further match, c = 0 gives just
    // output 2.
    std::vector<int> others;
    std::lock_guard lock(ModelMutex());
    if (LinkGroupsChanged == 0 || c < 0 || c >= OutputBlockCount) return others;
    const int group = LinkGroupTable.group[static_cast<std::size_t>(c)];
    for (int o = 0; o < OutputBlockCount; ++o)
        if (o != c && LinkGroupTable.group[static_cast<std::size_t>(o)] == group)
            others.push_back(o);
    return others;
}

}  // namespace

void CAdv_Seting::SetupChannelList() {
    m_List->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_List->SetRowHeight(kRowHeight);
    m_List->SetBkColor(kListBack);
    m_List->SetDefaultTextColor(kListText);
    m_List->SetTextBkColor(kTextBack);
}

void CAdv_Seting::FillChannelMap() {
    if (!m_List) return;
    const auto& res = platform::Resources::global();
    const bool cn = ChineseUi != 0;
    for (int i = 0; i < OutputBlockCount; ++i) {
        // The type is an offset into a block of string ids: type 3 takes string 6203 in English
        // and 6303 in Chinese.
        const int t = GetChannelSpeakerType(i);
        // A type outside 0-24 has no name.
        const QString name =
            t >= 0 && t <= kMaxSpeakerType
                ? res.string((cn ? kSpeakerNameCn : kSpeakerNameEn) + t,
                             cn ? platform::Language::Chinese : platform::Language::English)
                : QString();
        m_List->SetItemText(i, 1, name);
    }
}

// Wipes the edit and link columns of every output row but leaves m_nChannel as it was, so a
// SelectChannel call has to follow before a row is marked again.
void CAdv_Seting::ClearChannelMarks() {
    if (!m_List) return;
    m_List->SetSelectedItem(-1);
    for (int i = 0; i < OutputBlockCount; ++i) {
        m_List->SetItemText(i, 2, QString());
        m_List->SetItemText(i, 3, QString());
        // The colour call takes the column first and the row second, the reverse of SetItemText.
        m_List->SetItemTextColor(3, i, kGrey);
    }
}

// An index past the last output is refused before anything changes. A negative one skips the
// unmarking, which fits a list that ClearChannelMarks has just wiped.
void CAdv_Seting::SelectChannel(int c) {
    if (c >= OutputBlockCount) return;
    if (c < 0) {
        m_nChannel = 0;
    } else {
        if (m_List) {
            m_List->SetItemText(m_nChannel, 2, QString());
            m_List->SetItemText(m_nChannel, 3, QString());
            // The old marks must go while m_nChannel still names the old channel, since its link
            // group is looked up from it.
            for (int o : LinkedOutputs(m_nChannel)) {
                m_List->SetItemText(o, 2, QString());
                m_List->SetItemText(o, 3, QString());
                m_List->SetItemTextColor(3, o, kGrey);
            }
        }
        m_nChannel = c;
    }

    if (m_List) {
        m_List->SetSelectedItem(m_nChannel);
        m_List->SetItemText(m_nChannel, 2, m_strEdit);
        m_List->EnsureVisible(m_nChannel);
        // With outputs 0 and 2 in one group, selecting 0 puts the edit text on both rows, and the
        // link text in red on row 2 alone.
        for (int o : LinkedOutputs(m_nChannel)) {
            m_List->SetItemText(o, 2, m_strEdit);
            m_List->SetItemText(o, 3, m_strLink);
            m_List->SetItemTextColor(3, o, kRed);
        }
    }

    // The commit handlers write through this pointer, so it has to follow each change of channel.
    // Without a data object it becomes null, and the limiter controls keep what they last showed.
    m_pOutput = m_pData ? m_pData->GetOutput(m_nChannel) : nullptr;
    if (!m_pOutput) return;
    m_nLimThreshold = m_pOutput->GetLimitThreshold();
    m_nLimAttack = m_pOutput->GetLimitAttack();
    m_nLimRelease = m_pOutput->GetLimitRelease();
    if (m_spLimThreshold) m_spLimThreshold->SetPos(m_nLimThreshold);
    // The level control has no stored value of its own: it shows the same threshold through a
    // second spin.
    if (m_spLimLevel) m_spLimLevel->SetPos(m_nLimThreshold);
    if (m_spLimAttack) m_spLimAttack->SetPos(m_nLimAttack);
    if (m_spLimRelease) m_spLimRelease->SetPos(m_nLimRelease);
    if (m_Curve) m_Curve->SelectChannel(m_nChannel);
}

// Row -1 selects nothing, and a click on the current row does not reload its values. The
// highlights are dropped in either case.
void CAdv_Seting::OnChannelClick(int row) {
    if (row != -1 && row != m_nChannel) SelectChannel(row);
    HighlightOff(true, true);
}

// The flags let a commit handler spare the edit it was called for and clear just the other one.
void CAdv_Seting::HighlightOff(bool threshold, bool level) {
    if (threshold && m_edLimThreshold) m_edLimThreshold->SetHighlight(false);
    if (level && m_edLimLevel) m_edLimLevel->SetHighlight(false);
}

// Threshold and level are two views of one value, so each of their handlers copies its position to
// the other spin. The curve is refreshed last, when the output already holds the new threshold.
void CAdv_Seting::OnLimitThresholdCommit() {
    if (!m_spLimThreshold || !m_spLimLevel) return;
    const int value = m_spLimThreshold->GetPos();
    m_nLimThreshold = value;
    if (m_pOutput) m_pOutput->SetLimitThreshold(value);
    m_spLimLevel->SetPos(value);
    HighlightOff(false, true);
    if (m_Curve) m_Curve->Refresh();
}

void CAdv_Seting::OnLimitLevelCommit() {
    if (!m_spLimThreshold || !m_spLimLevel) return;
    // Here the level spin is the source and the threshold spin follows; the output still receives
    // a threshold.
    const int value = m_spLimLevel->GetPos();
    m_nLimThreshold = value;
    m_spLimThreshold->SetPos(value);
    HighlightOff(true, false);
    if (m_pOutput) m_pOutput->SetLimitThreshold(value);
    if (m_Curve) m_Curve->Refresh();
}

// Attack and release have no partner control, so both highlights go, and these two handlers do not
// refresh the curve.
void CAdv_Seting::OnLimitAttackCommit() {
    if (!m_spLimAttack) return;
    const int value = m_spLimAttack->GetPos();
    m_nLimAttack = value;
    HighlightOff(true, true);
    if (m_pOutput) m_pOutput->SetLimitAttack(value);
}

void CAdv_Seting::OnLimitReleaseCommit() {
    if (!m_spLimRelease) return;
    const int value = m_spLimRelease->GetPos();
    m_nLimRelease = value;
    if (m_pOutput) m_pOutput->SetLimitRelease(value);
    HighlightOff(true, true);
}
