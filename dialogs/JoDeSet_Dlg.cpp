/*
 * Shows which of eight outputs are linked and lets the user regroup them by moving rows from one
 * list to another. On opening, the host's link masks become a bit matrix, the matrix becomes group
 * records, and the lists are filled from both, so the build steps must run in that order. Clicks
 * copy the left selection into per-row flags; a move reads those flags and rebuilds the rows. From
 * then on the rows are the working data: output numbers are parsed back out of the displayed
 * names. The OK handler compares the rows with the opening matrix and writes the resulting masks
 * to the host.
 */
#include "dialogs/JoDeSet_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/TransparentStatic.h"
#include "dialogs/JointDebugHost.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

using namespace platform;

namespace {

// Faces of the dialog's buttons (their captions are drawn over them).
constexpr int kButtonFace = 9640;
constexpr int kButtonFaceHover = 9641;
constexpr int kButtonFacePressed = 9642;

constexpr int kIdColumnWidth = 40;
constexpr int kNameColumnWidth = 110;
// The lists' ground (0xFFF7F7 as the system's colour word: a faint blue-white) and black text.
constexpr COLORREF kListGround = 0xFFF7F7;

// One bit for each output 0-7; it has to match kOutputs.
constexpr int kAllOutputsMask = 0xFF;

int Bit(int output) {
    return 1 << output;
}

}  // namespace

// The list pointers are still null here, which is why the row helpers accept a null list and
// return or do nothing.
CJoDeSet_Dlg::CJoDeSet_Dlg(CJointDebugHost* host, QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)), m_pView(host) {
    ResetWorkingState();
}

CJoDeSet_Dlg::~CJoDeSet_Dlg() = default;

// ---- names and rows ----------------------------------------------------------------------------

QString CJoDeSet_Dlg::OutputName(int output) {
    // The names count from 1, so output 0 is "Channel1". The number has to stay the last
    // character, because OutputOfName reads it back from there.
    return (ChineseUi ? QStringLiteral("通道%1") : QStringLiteral("Channel%1")).arg(output + 1);
}

// Reads a single digit: "Channel8" gives 8 - 1 = 7. An ending of 0 or 9, or one that is no digit,
// falls outside 0-7 and gives -1. More than nine outputs would need another way back from the
// name.
int CJoDeSet_Dlg::OutputOfName(const QString& name) {
    if (name.isEmpty()) return -1;
    const int output = name.back().digitValue() - 1;
    return (output >= 0 && output < kOutputs) ? output : -1;
}

void CJoDeSet_Dlg::AddRow(QTreeWidget* list, const QString& id, const QString& name) {
    if (!list) return;
    // Constructing the item with the list as parent appends it and gives the list ownership, so it
    // is not deleted here.
    auto* row = new QTreeWidgetItem(list, QStringList{id, name});
    row->setTextAlignment(0, Qt::AlignCenter);
}

QVector<CJoDeSet_Dlg::Row> CJoDeSet_Dlg::Rows(const QTreeWidget* list) {
    QVector<Row> rows;
    if (!list) return rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        rows.append({row->text(0), row->text(1)});
    }
    return rows;
}

void CJoDeSet_Dlg::SetRows(QTreeWidget* list, const QVector<Row>& rows) {
    if (!list) return;
    // Clearing destroys the old items and their selection; callers must take what they need from
    // the rows first.
    list->clear();
    for (const Row& row : rows) AddRow(list, row.id, row.name);
}

QVector<CJoDeSet_Dlg::Row> CJoDeSet_Dlg::LeftRows() const {
    return Rows(m_listLeft);
}

QVector<CJoDeSet_Dlg::Row> CJoDeSet_Dlg::RightRows() const {
    return Rows(m_listRight);
}

// Rows whose name gives no output are left out. An index into the result equals the row number
// only while each row names an output; MoveSelected depends on that when it pairs these outputs
// with the row flags.
QVector<int> CJoDeSet_Dlg::OutputsOf(const QTreeWidget* list) const {
    QVector<int> outputs;
    for (const Row& row : Rows(list)) {
        const int output = OutputOfName(row.name);
        if (output >= 0) outputs.append(output);
    }
    return outputs;
}

int CJoDeSet_Dlg::LeftRowOf(int output) const {
    const QVector<int> outputs = OutputsOf(m_listLeft);
    return static_cast<int>(outputs.indexOf(output));
}

// ---- opening -------------------------------------------------------------------------------

void CJoDeSet_Dlg::ResetWorkingState() {
    // Leaves m_Matrix, m_strGroup and the active-list marks alone. OnRestart needs the matrix kept
    // to rebuild the opening lists, and clears the other three itself.
    m_bLeftSelected.fill(0);
    m_bRightSelected.fill(0);
    for (QString& name : m_strMovingName) name.clear();
    m_nSavedMask.fill(-1);
    for (GroupRecord& group : m_Groups) {
        group.member.fill(0);
        group.text.clear();
    }
    m_bGroupShown.fill(0);
    m_bChanged = 0;
}

// Takes the snapshot that later steps treat as the state at opening. A mask of 5 for output 2 sets
// columns 0 and 2 of row 2. Without a host each output is linked to itself alone, so no groups
// arise.
void CJoDeSet_Dlg::BuildMatrix() {
    for (int i = 0; i < kOutputs; ++i) {
        const int mask = m_pView ? m_pView->RouteLinkMask(i) : Bit(i);
        for (int j = 0; j < kOutputs; ++j) m_Matrix[i][j] = (mask >> j) & 1;
    }
}

// An output's own bit does not count: a mask of 4 for output 2 means it stands alone. An output
// out of range has no partner.
bool CJoDeSet_Dlg::HasPartner(int output) const {
    if (output < 0 || output >= kOutputs) return false;
    for (int j = 0; j < kOutputs; ++j)
        if (j != output && m_Matrix[output][j]) return true;
    return false;
}

// Goes through the outputs in ascending order and opens a record for each linked output that no
// earlier record holds. With 0 and 2 linked (mask 5) and 4 and 5 linked (mask 48), output 0 opens
// group 1, output 2 is skipped, and output 4 opens group 2. The search covers just the records
// filled so far, and the walk stops once all four are used.
void CJoDeSet_Dlg::BuildGroups() {
    int next = 0;
    for (int i = 0; i < kOutputs && next < kGroups; ++i) {
        if (!HasPartner(i)) continue;
        const bool recorded = std::any_of(m_Groups.begin(), m_Groups.begin() + next,
                                          [i](const GroupRecord& g) { return g.member[i] != 0; });
        if (recorded) continue;
        // The row is copied as it stands, so the output is a member of its own record only if its
        // mask includes its own bit.
        for (int j = 0; j < kOutputs; ++j) m_Groups[next].member[j] = m_Matrix[i][j];
        m_Groups[next].text = QString::number(next + 1);
        ++next;
    }
}

int CJoDeSet_Dlg::GroupNumberOf(int output) const {
    if (output < 0 || output >= kOutputs) return 0;
    // Searching from the end makes the highest-numbered group win if an output is in several
    // records.
    for (int g = kGroups - 1; g >= 0; --g)
        if (m_Groups[g].member[output]) return g + 1;
    return 0;
}

void CJoDeSet_Dlg::FillLists() {
    if (m_bNewGroup)
        FillNewGroup();
    else
        FillJoin();
}

// Puts the channel's existing group on the right under its group number or, if it has no partner,
// the channel alone under ID 1. The rest go left, numbered from 1. For an unlinked channel 2 the
// right list holds "Channel3" and the left holds seven rows.
void CJoDeSet_Dlg::FillNewGroup() {
    int leftNumber = 0;
    const int channel = std::clamp(m_nChannel, 0, kOutputs - 1);
    const bool grouped = HasPartner(channel);
    const QString groupId = QString::number(grouped ? GroupNumberOf(channel) : 1);
    for (int i = 0; i < kOutputs; ++i) {
        const bool right = grouped ? m_Matrix[channel][i] != 0 : i == channel;
        if (right)
            AddRow(m_listRight, groupId, OutputName(i));
        else
            AddRow(m_listLeft, QString::number(++leftNumber), OutputName(i));
    }
}

// The left list gets the channel and those that share a record with it; members of other groups go
// right under their group number. Other unlinked outputs appear in neither list. With channel 0
// alone and outputs 1 and 2 linked, the left shows "Channel1" and the right shows "Channel2" and
// "Channel3", both with ID 1.
void CJoDeSet_Dlg::FillJoin() {
    int leftNumber = 0;
    const int channel = std::clamp(m_nChannel, 0, kOutputs - 1);
    const bool channelAlone = GroupNumberOf(channel) == 0;
    for (int i = 0; i < kOutputs; ++i) {
        const bool withChannel =
            std::any_of(m_Groups.begin(), m_Groups.end(), [i, channel](const GroupRecord& g) {
                return g.member[i] != 0 && g.member[channel] != 0;
            });
        const int group = GroupNumberOf(i);
        if (withChannel || (i == channel && channelAlone)) {
            AddRow(m_listLeft, QString::number(++leftNumber), OutputName(i));
        } else if (group > 0) {
            AddRow(m_listRight, QString::number(group), OutputName(i));
            // Marks the group as a possible target; onInitDialog hides the buttons of groups
            // without this mark.
            m_bGroupShown[group - 1] = 1;
        }
    }
}

void CJoDeSet_Dlg::SortRightList() {
    QVector<Row> rows = RightRows();
    // IDs and names are compared as text. That matches numeric order because group numbers and
    // channel numbers are single digits.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.id != b.id) return a.id < b.id;
        return a.name < b.name;
    });
    SetRows(m_listRight, rows);
}

void CJoDeSet_Dlg::SetupList(QTreeWidget* list) {
    if (!list) return;
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("ID"), ChineseUi ? QStringLiteral("通道名:")
                                                           : QStringLiteral("Channel Name:")});
    list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(0, kIdColumnWidth);
    list->header()->resizeSection(1, kNameColumnWidth);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row flags are indexed by row position, so the view must not reorder rows by itself.
    list->setSortingEnabled(false);
    list->setFont(makeFont(QStringLiteral("Arial"), 16, ChineseUi ? 700 : 400));
    // Grid lines between the cells, the list's own ground and black text.
    const QColor ground = toQColor(kListGround);
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: black; }"
                                       "QTreeWidget::item { border-right: 1px solid #c0c0c0;"
                                       " border-bottom: 1px solid #c0c0c0; }")
                            .arg(ground.name()));
    // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there
    // and eventFilter compares against the viewport.
    list->viewport()->installEventFilter(this);
}

bool CJoDeSet_Dlg::onInitDialog() {
    ResetWorkingState();

    auto* left = item(IdLeftList);
    auto* right = item(IdRightList);
    m_listLeft = left ? left->widgetAs<QTreeWidget>() : nullptr;
    m_listRight = right ? right->widgetAs<QTreeWidget>() : nullptr;
    m_stcLeft = bind<CTransparentStatic>(IdLeftLabel);
    m_stcRight = bind<CTransparentStatic>(IdRightLabel);
    m_btnAdd = bind<CBitButton>(IdAdd);
    m_btnRestart = bind<CBitButton>(IdRestart);
    const int groupIds[kGroups] = {IdAddGroup1, IdAddGroup2, IdAddGroup3, IdAddGroup4};
    for (int n = 0; n < kGroups; ++n) m_btnGroup[n] = bind<CBitButton>(groupIds[n]);
    m_btnOK = bind<CBitButton>(IDOK);

    const bool chinese = ChineseUi != 0;
    setWindowTitle(chinese ? QStringLiteral("联调设置") : QStringLiteral("Joint Debug Settings"));
    const COLORREF light = RGB(230, 232, 235);
    const COLORREF accent = RGB(255, 255, 255);
    for (CBitButton* button : {m_btnAdd, m_btnRestart, m_btnGroup[0], m_btnGroup[1], m_btnGroup[2],
                               m_btnGroup[3], m_btnOK}) {
        if (!button) continue;
        button->SetBitmaps(kButtonFace, kButtonFaceHover, kButtonFacePressed);
        button->SetTextColors(light, accent, accent, light, accent, accent);
    }
    if (m_btnOK) m_btnOK->SetWindowText(chinese ? QStringLiteral("确定") : QStringLiteral("OK"));

    const QFont labelFont = makeFont(QStringLiteral("Arial"), 16, chinese ? 700 : 400);
    if (m_stcLeft) {
        m_stcLeft->setFont(labelFont);
        m_stcLeft->SetTextColor(light);
        m_stcLeft->SetLabelText(chinese ? QStringLiteral("可操作通道:")
                                        : QStringLiteral("Operable channel:"));
    }
    if (m_stcRight) {
        m_stcRight->setFont(labelFont);
        m_stcRight->SetTextColor(light);
        m_stcRight->SetLabelText(chinese ? QStringLiteral("联调关系:")
                                         : QStringLiteral("joint debug relations:"));
    }
    SetupList(m_listLeft);
    SetupList(m_listRight);

    // The lists must be bound and set up by now, since AddRow silently drops rows for a null list.
    BuildMatrix();
    BuildGroups();
    FillLists();
    if (m_bJoin) SortRightList();

    if (m_bNewGroup) {
        for (CBitButton* button : m_btnGroup)
            if (button) button->ShowWindow(CButton::SW_HIDE);
    } else {
        if (m_btnAdd) m_btnAdd->ShowWindow(CButton::SW_HIDE);
        // Reads the marks set by FillJoin, so it has to come after FillLists.
        for (int n = 0; n < kGroups; ++n)
            if (m_btnGroup[n] && !m_bGroupShown[n]) m_btnGroup[n]->ShowWindow(CButton::SW_HIDE);
    }
    return true;
}

// ---- list clicks -----------------------------------------------------------------------------

bool CJoDeSet_Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The click is read once the list has settled its selection for it.
        if (m_listLeft && watched == m_listLeft->viewport())
            QMetaObject::invokeMethod(
                this, [this] { OnClickLeft(); }, Qt::QueuedConnection);
        else if (m_listRight && watched == m_listRight->viewport())
            QMetaObject::invokeMethod(
                this, [this] { OnClickRight(); }, Qt::QueuedConnection);
    }
    return Dialog::eventFilter(watched, event);
}

// Copies the selection into the flags that MoveSelected works from; it does not look at the
// widget's selection itself. Clearing first keeps flags of rows that no longer exist from
// surviving.
void CJoDeSet_Dlg::OnClickLeft() {
    m_bLeftSelected.fill(0);
    if (m_listLeft) {
        for (int r = 0; r < m_listLeft->topLevelItemCount() && r < kOutputs; ++r)
            m_bLeftSelected[r] = m_listLeft->topLevelItem(r)->isSelected() ? 1 : 0;
    }
    m_bLeftActive = 1;
    m_bRightActive = 0;
}

void CJoDeSet_Dlg::OnClickRight() {
    m_bRightSelected.fill(0);
    if (m_listRight) {
        for (int r = 0; r < m_listRight->topLevelItemCount() && r < kOutputs; ++r)
            m_bRightSelected[r] = m_listRight->topLevelItem(r)->isSelected() ? 1 : 0;
    }
    m_bRightActive = 1;
    m_bLeftActive = 0;
}

// ---- moves -----------------------------------------------------------------------------------

bool CJoDeSet_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == BN_CLICKED) {
        // The group buttons' IDs do not run in group order (2822 is group 1, 2821 is group 2), so
        // each is mapped by hand rather than computed from its ID.
        switch (id) {
            case IdAdd:
                OnAdd();
                return true;
            case IdAddGroup1:
                OnAddToGroup(1);
                return true;
            case IdAddGroup2:
                OnAddToGroup(2);
                return true;
            case IdAddGroup3:
                OnAddToGroup(3);
                return true;
            case IdAddGroup4:
                OnAddToGroup(4);
                return true;
            case IdRestart:
                OnRestart();
                return true;
            default:
                break;
        }
    }
    return Dialog::onCommand(id, code, lParam);
}

void CJoDeSet_Dlg::OnAdd() {
    MoveSelected(0);
}

void CJoDeSet_Dlg::OnAddToGroup(int group) {
    // Group 0 would select the new-group behaviour in MoveSelected, so it is turned away here
    // along with numbers above 4.
    if (group < 1 || group > kGroups) return;
    MoveSelected(group);
}

// Works in three stages: collect the flagged outputs, offer their unselected partners, then
// rebuild both lists. Group 0 extends the new group; 1 to 4 add rows to that group.
void CJoDeSet_Dlg::MoveSelected(int group) {
    const QVector<int> leftOutputs = OutputsOf(m_listLeft);
    // Evaluated afresh at each call, so the second call below also picks up partners that were
    // flagged after a Yes.
    auto selected = [&] {
        QVector<int> outputs;
        for (int r = 0; r < leftOutputs.size() && r < kOutputs; ++r)
            if (m_bLeftSelected[r]) outputs.append(leftOutputs[r]);
        return outputs;
    };
    const QVector<int> chosen = selected();
    if (chosen.isEmpty()) return;

    // Set only after the check for an empty choice, so a press with nothing selected keeps the
    // earlier group. A later choice replaces it, and onOK works with the last one.
    if (group > 0) m_strGroup = QString::number(group);
    auto remember = [this](int output) {
        m_strMovingName[output] = OutputName(output);
        // The mask is asked of the host again rather than taken from the matrix. Without a host
        // the own bit alone is stored, and the question about partners does not come up.
        m_nSavedMask[output] = m_pView ? m_pView->RouteLinkMask(output) : Bit(output);
    };
    for (int output : chosen) remember(output);

    // A chosen output that is linked with outputs left unchosen: ask whether they come along.
    const bool chinese = ChineseUi != 0;
    for (int output : chosen) {
        const int saved = m_nSavedMask[output];
        // Drops the own bit and goes on only if others remain: for output 0 with mask 5, 5 & 0xFF
        // & ~1 = 4, so output 2 is a partner to check.
        if ((saved & kAllOutputsMask & ~Bit(output)) == 0) continue;
        QVector<int> partners;
        QString names;
        for (int j = 0; j < kOutputs; ++j) {
            if (j == output || !((saved >> j) & 1)) continue;
            const int row = static_cast<int>(leftOutputs.indexOf(j));
            // Partners that are not in the left list, or are already going along, need no
            // question. That includes those accepted for an earlier output in this loop.
            if (row < 0 || row >= kOutputs || m_bLeftSelected[row]) continue;
            partners.append(j);
            names += OutputName(j) + QLatin1Char(' ');
        }
        if (partners.isEmpty()) continue;
        const QString text =
            OutputName(output) + QStringLiteral("与") + names +
            (chinese ? QStringLiteral("联调，是否添加未选中的联调项？")
                     : QStringLiteral(" joint debugging, whether to add unselected joint "
                                      "debugging item?"));
        // When adding to a numbered group, any answer but Yes moves the output without these
        // partners.
        const int answer = AfxMessageBox(text, MB_YESNO);
        if (answer == IDYES) {
            // The added partners do not join the loop over the chosen outputs, so their own links
            // raise no further questions.
            for (int j : partners) {
                const int row = static_cast<int>(leftOutputs.indexOf(j));
                m_bLeftSelected[row] = 1;
                if (m_listLeft) m_listLeft->topLevelItem(row)->setSelected(true);
                remember(j);
            }
        } else if (answer != IDNO && group == 0) {
            return;  // the question was closed: nothing moves
        }
    }

    const QVector<int> moved = selected();
    if (group == 0) {
        // The right list is rebuilt in output order, every row with the group's ID.
        const QVector<Row> before = RightRows();
        // The group's ID has to be read before SetRows clears the list.
        const QString id = before.isEmpty() ? QString() : before.front().id;
        // With output 2 on the right and 0 and 4 moved, the list becomes 2, 0, 4 and is sorted to
        // 0, 2, 4. Sorting must come first because std::unique removes only adjacent duplicates.
        QVector<int> outputs = OutputsOf(m_listRight) + moved;
        std::sort(outputs.begin(), outputs.end());
        outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
        QVector<Row> rows;
        for (int output : outputs) rows.append({id, OutputName(output)});
        SetRows(m_listRight, rows);
    } else {
        for (int output : moved) AddRow(m_listRight, QString::number(group), OutputName(output));
        SortRightList();
    }

    QVector<Row> staying;
    const QVector<Row> leftRows = LeftRows();
    // Has to run before ClearSelections, which wipes the flags that tell moved rows from staying
    // ones.
    for (int r = 0; r < leftRows.size(); ++r)
        if (r >= kOutputs || !m_bLeftSelected[r]) staying.append(leftRows[r]);
    SetRows(m_listLeft, staying);
    // The flags refer to the old row positions; kept, they would mark different outputs in the
    // rebuilt list.
    ClearSelections();
    // If row 2 of 3 leaves, the rest become 1 and 2 in new-group mode, while in join mode they
    // keep 1 and 3.
    if (group == 0) RenumberLeft();
    // Allows OnRestart to act, and makes OK without a usable group keep the dialog open in join
    // mode.
    m_bChanged = 1;
}

void CJoDeSet_Dlg::ClearSelections() {
    m_bLeftSelected.fill(0);
    m_bRightSelected.fill(0);
    if (m_listLeft) m_listLeft->clearSelection();
    if (m_listRight) m_listRight->clearSelection();
}

void CJoDeSet_Dlg::RenumberLeft() {
    if (!m_listLeft) return;
    for (int r = 0; r < m_listLeft->topLevelItemCount(); ++r)
        m_listLeft->topLevelItem(r)->setText(0, QString::number(r + 1));
}

// Rebuilds from the matrix taken at opening, without asking the host again. The reset empties the
// group records, so BuildGroups must follow it and come before FillLists.
void CJoDeSet_Dlg::OnRestart() {
    if (!m_bChanged) return;
    if (m_listLeft) m_listLeft->clear();
    if (m_listRight) m_listRight->clear();
    ResetWorkingState();
    BuildGroups();
    FillLists();
    if (m_bJoin) SortRightList();
    m_bLeftActive = 0;
    m_bRightActive = 0;
    // Otherwise OK after a restart would still act on the group chosen before it.
    m_strGroup.clear();
    m_bChanged = 0;
}

// ---- OK --------------------------------------------------------------------------------------

void CJoDeSet_Dlg::onOK() {
    int group = 0;
    if (m_bJoin) {
        bool ok = false;
        // Empty text, meaning no group was chosen, fails to convert. The result and its range are
        // tested before the number is used as an index into the records.
        group = m_strGroup.toInt(&ok);
        const bool hasRecord =
            ok && group >= 1 && group <= kGroups &&
            std::any_of(m_Groups[group - 1].member.begin(), m_Groups[group - 1].member.end(),
                        [](int m) { return m != 0; });
        if (!hasRecord) {
            // Nothing to write: moved rows keep the dialog open, an untouched one just closes.
            if (!m_bChanged) endDialog(IDOK);
            return;
        }
    }

    // Outputs that stay on the left leave the partners that were moved away from them.
    const QVector<int> left = OutputsOf(m_listLeft);
    // If 1 and 2 were linked (mask 6) and only 1 was moved, output 2 finds 1 gone (bit value 2)
    // and its mask becomes 6 & ~2 = 4. Partners still on the left stay linked.
    for (int output : left) {
        int gone = 0;
        for (int j = 0; j < kOutputs; ++j)
            if (j != output && m_Matrix[output][j] && !left.contains(j)) gone |= Bit(j);
        if (gone && m_pView)
            m_pView->SetRouteLinkMask(output, m_pView->RouteLinkMask(output) & ~gone);
    }

    // The members share one mask.
    QVector<int> members;
    for (const Row& row : RightRows()) {
        const int output = OutputOfName(row.name);
        if (output < 0) continue;
        // In new-group mode the whole right list is the group. In join mode the list also shows
        // other groups, so only rows with the chosen ID count.
        if (m_bNewGroup || row.id == m_strGroup) members.append(output);
    }
    int mask = 0;
    // Members 0, 2 and 4 give 1 + 4 + 16 = 21. Each of them receives this value, own bit included,
    // in place of its former mask.
    for (int output : members) mask |= Bit(output);
    if (m_pView) {
        for (int output : members) m_pView->SetRouteLinkMask(output, mask);
        if (m_bNewGroup) {
            m_pView->PostLinkGroupsChanged(std::clamp(m_nChannel, 0, kOutputs - 1), 0);
        } else {
            // The check at the top guarantees a valid group with at least one member, so the
            // search cannot run off the end. This relies on m_bJoin being set whenever m_bNewGroup
            // is not. The record dates from the opening, so the output reported is one that was
            // already in the group, not one just moved in.
            const auto& member = m_Groups[group - 1].member;
            const int first = static_cast<int>(
                std::find_if(member.begin(), member.end(), [](int m) { return m != 0; }) -
                member.begin());
            m_pView->PostLinkGroupsChanged(first, 1);
        }
    }
    endDialog(IDOK);
}
