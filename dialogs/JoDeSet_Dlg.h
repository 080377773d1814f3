#pragma once
// The joint-debug dialog: edits the link groups of the outputs ("joint debugging": outputs that
// are adjusted together) as two lists, the outputs that can be moved (left) and the group
// relations (right). It opens modally from a route panel's link-group menu in one of two modes:
// new group (the panel's output leads a new group, ">>" adds outputs to it) or join (the panel's
// output joins an existing group, ">>1" to ">>4" add outputs to group 1-4). "<<" starts over. On
// OK it writes the route panels' link masks through its host and tells the output panel which
// group changed (WM_LINK_GROUPS_CHANGED, through the host).
//
// The dialog reads the eight masks when it opens (m_Matrix) and builds up to four group records
// from them; moving rows changes only the lists until OK.
#include "platform/Dialog.h"

#include <QString>
#include <QVector>

#include <array>

class CBitButton;
class CJointDebugHost;
class CTransparentStatic;
class QTreeWidget;

class CJoDeSet_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 963;
    static constexpr int IdLeftList = 2832;
    static constexpr int IdRightList = 2833;
    static constexpr int IdLeftLabel = 2835;
    static constexpr int IdRightLabel = 2836;
    static constexpr int IdAdd = 2819;      // ">>", new-group mode
    static constexpr int IdRestart = 2820;  // "<<"
    static constexpr int IdAddGroup1 = 2822;
    static constexpr int IdAddGroup2 = 2821;
    static constexpr int IdAddGroup3 = 2823;
    static constexpr int IdAddGroup4 = 2824;

    static constexpr int kOutputs = 8;
    static constexpr int kGroups = 4;

    // The host gives the route panels' masks and carries the notice to the output panel.
    explicit CJoDeSet_Dlg(CJointDebugHost* host, QWidget* parent = nullptr);
    ~CJoDeSet_Dlg() override;

    int DoModal() { return doModal(); }

    // ---- inputs, set by the opener before the dialog runs
    platform::Window* m_pPanel = nullptr;  // the route panel that opens it
    int m_nChannel = 0;                    // its output 0-7
    int m_bNewGroup = 0;                   // exactly one of the two modes is 1
    int m_bJoin = 0;
    int m_nGroupMark = 0;  // kept from the panel; the dialog reads the masks itself
    int m_nLinkMask = 0;

    // ---- working state
    struct GroupRecord {
        std::array<int, kOutputs> member{};  // 1 for a member output
        QString text;
    };
    int m_Matrix[kOutputs][kOutputs] = {};  // row i, column j: bit j of output i's mask
    std::array<GroupRecord, kGroups> m_Groups;
    std::array<int, kGroups> m_bGroupShown{};
    std::array<int, kOutputs> m_bLeftSelected{};  // per row of the left list
    std::array<int, kOutputs> m_bRightSelected{};
    std::array<int, kOutputs> m_nSavedMask{};  // per output being moved, -1 when none
    std::array<QString, kOutputs> m_strMovingName;
    int m_bLeftActive = 0;
    int m_bRightActive = 0;
    QString m_strGroup;  // the group chosen with ">>1" to ">>4", as text
    int m_bChanged = 0;

    // A list row as shown: the ID column and the channel name.
    struct Row {
        QString id;
        QString name;
        bool operator==(const Row&) const = default;
    };
    QVector<Row> LeftRows() const;
    QVector<Row> RightRows() const;
    // An output's name: "通道%d" or "Channel%d" of its number 1-8; and back: the last character
    // minus 1, or -1 for a name that names no output.
    static QString OutputName(int output);
    static int OutputOfName(const QString& name);

    // ---- what the controls do (also callable by the owner's tests)
    // A click on a list: its row flags follow the list's selection; that list is the active one.
    void OnClickLeft();
    void OnClickRight();
    // ">>" (new-group mode) and ">>n" (join mode, group 1-4).
    void OnAdd();
    void OnAddToGroup(int group);
    // "<<": back to the lists as they were when the dialog opened, once outputs were moved.
    void OnRestart();

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResetWorkingState();
    void BuildMatrix();
    void BuildGroups();
    void FillLists();
    void FillNewGroup();
    void FillJoin();
    void SortRightList();
    // 1 + the index of the last group record that holds the output; 0 when none does.
    int GroupNumberOf(int output) const;
    // Whether output `output` shares its matrix row with another output.
    bool HasPartner(int output) const;
    // The moves of ">>" (group 0) and of ">>n".
    void MoveSelected(int group);
    void ClearSelections();
    void RenumberLeft();

    void SetupList(QTreeWidget* list);
    static void AddRow(QTreeWidget* list, const QString& id, const QString& name);
    static QVector<Row> Rows(const QTreeWidget* list);
    static void SetRows(QTreeWidget* list, const QVector<Row>& rows);
    // Outputs of the list's rows, in row order.
    QVector<int> OutputsOf(const QTreeWidget* list) const;
    // Row of an output in the left list, or -1.
    int LeftRowOf(int output) const;

    CJointDebugHost* m_pView = nullptr;
    QTreeWidget* m_listLeft = nullptr;
    QTreeWidget* m_listRight = nullptr;
    CTransparentStatic* m_stcLeft = nullptr;
    CTransparentStatic* m_stcRight = nullptr;
    CBitButton* m_btnAdd = nullptr;
    CBitButton* m_btnRestart = nullptr;
    std::array<CBitButton*, kGroups> m_btnGroup{};
    CBitButton* m_btnOK = nullptr;
};
