/*
 * Turns a user's pick in the preset grid into a load, a save or a delete. A trigger remembers the
 * cell it came from, the row becomes m_nMemory, and LoadPreset, SavePreset or DeletePreset works
 * on that number. Double clicks and finished label edits reach the action through a posted
 * message, while the action button, the menu and the Delete key call it directly. Stored names are
 * read and changed under ModelMutex; the view is asked for transfers after that lock is released.
 */
#include "dialogs/ProgramDlg.h"

#include "controls/grid/GridNotify.h"
#include "dialogs/SettingsDialogView.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"
#include "platform/AfxMessageBox.h"
#include "platform/Gdi.h"

#include <QKeyEvent>
#include <QPainter>

#include <cstring>
#include <mutex>
#include <span>

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

CProgramDlg* OpenPresetDialog = nullptr;

namespace {

// Row 0 holds the column titles and rows 1 to 6 the memories, so a grid row number is also a
// memory number. The handlers below pass one as the other without converting.
constexpr int kRows = 7;
constexpr int kColumns = 2;
constexpr int kNameColumnWidth = 262;
// Centred both ways on one line, ending with an ellipsis when too long.
constexpr unsigned kCellFormat = platform::DT_CENTER | platform::DT_VCENTER |
                                 platform::DT_SINGLELINE | platform::DT_END_ELLIPSIS;
constexpr platform::COLORREF kGridLineColour = platform::RGB(51, 153, 255);
// Names are compared on their first 13 bytes, the most the name prompt lets the user type.
constexpr int kNameCompareBytes = 13;

struct ModeTexts {
    const char* titleCn;
    const char* titleEn;
    const char* actionCn;
    const char* actionEn;
};
// Indexed by m_nMode, so the order must stay that of the Mode enum: load 0, save as 1, delete 2.
constexpr ModeTexts kModeTexts[] = {
    {"加载 机器预置场景", "Load Machine Preset", "加载", "Load"},
    {"另存为 机器预置场景", "Save As Machine Preset", "保存", "Save"},
    {"删除 机器预置场景", "Delete Machine Preset", "删除", "Delete"},
};

int MessageCode() {
    return ChineseUi ? -2 : -3;
}

// Views the live table, not a copy, so the span must be used while ModelMutex is held, as
// SavePreset does. The sizeof gives the full length because the elements lie inside the object
// itself; a container with heap storage would break it.
std::span<const std::uint8_t> MemoryBytes() {
    return {reinterpret_cast<const std::uint8_t*>(PresetMemories.data()), sizeof(PresetMemories)};
}

std::span<const std::uint8_t> EffectPresetBytes() {
    return {reinterpret_cast<const std::uint8_t*>(EffectPresetTable.data()),
            sizeof(EffectPresetTable)};
}

}  // namespace

CProgramDlg::CProgramDlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

// The comparison keeps the destruction of some other instance from clearing the pointer to the
// dialog that is open.
CProgramDlg::~CProgramDlg() {
    if (OpenPresetDialog == this) OpenPresetDialog = nullptr;
}

// View and mode go in before doModal because the opening code picks the title and button text from
// the mode.
void RunPresetDialog(CSettingsDialogView* view, int mode) {
    CProgramDlg dialog;
    dialog.m_pView = view;
    dialog.m_nMode = mode;
    dialog.doModal();
    OpenPresetDialog = nullptr;
}

// ---- opening ---------------------------------------------------------------------------------

void CProgramDlg::DoDataExchange() {
    if (!DDX_GridControl(*this, IdGrid, m_Grid))
        qWarning("CProgramDlg: template %d has no grid", IDD);
}

bool CProgramDlg::onInitDialog() {
    // The grid must be attached before SetupGrid sizes it, and the rows must exist before
    // FillPresetNames, whose loop stops at the grid's row count.
    DoDataExchange();
    m_nMemory = 1;
    SetupGrid();
    FillPresetNames();
    OpenPresetDialog = this;
    setKeyFilter(true);
    return true;
}

void CProgramDlg::SetupGrid() {
    m_Grid.SetRowCount(kRows);
    m_Grid.SetFixedRowCount(1);
    m_Grid.SetColumnCount(kColumns);
    m_Grid.SetFixedColumnCount(1);
    m_Grid.SetColumnWidth(1, kNameColumnWidth);
    m_Grid.SetRowResize(false);
    m_Grid.SetListMode(true);
    m_Grid.SetEditable(false);

    // Covers the title row and the number column too, so they share the centred format of the
    // names.
    for (int row = 0; row < m_Grid.GetRowCount(); ++row) {
        for (int col = 0; col < m_Grid.GetColumnCount(); ++col) {
            GridItemInfo item;
            item.mask = GIF_TEXT | GIF_FORMAT;
            item.row = row;
            item.col = col;
            item.format = kCellFormat;
            m_Grid.SetItem(&item);
        }
    }
    // Placeholders: ApplyLanguage writes both titles again during opening, and in English the
    // second one then reads "Preset".
    m_Grid.SetItemText(0, 0, QStringLiteral("No."));
    m_Grid.SetItemText(0, 1, QStringLiteral("Name"));

    // Selects the whole of row 1, in line with m_nMemory starting at 1.
    m_Grid.SetSelectedRange(1, 0, 1, m_Grid.GetColumnCount() - 1, false);
    m_Grid.EnsureVisible(1, 0);
    m_Grid.SetGridColor(kGridLineColour);

    LOGFONT lf;
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    SetLogFontFaceName(&lf, QStringLiteral("Arial"));
    m_Grid.SetFont(lf, true);
}

// The returned string owns its text, so callers can use it after the lock is gone. A number
// without a memory gives an empty string.
QString CProgramDlg::MemoryName(int n) {
    std::lock_guard lock(ModelMutex());
    const PresetImage* memory = PresetMemory(n);
    return memory ? BytesToTrimmedString(memory->name, PresetNameSize) : QString();
}

void CProgramDlg::FillPresetNames() {
    for (int i = 1; i <= PresetMemoryCount && i < m_Grid.GetRowCount(); ++i) {
        m_Grid.SetItemText(i, 1, MemoryName(i));
        m_Grid.SetItemText(i, 0, QString::number(i));
    }
    // The action button works on the focus cell, so this makes memory 1 its target before the user
    // has clicked anything.
    m_Grid.SetFocusCell(1, 1);
    ApplyLanguage();
    update();
}

void CProgramDlg::ApplyLanguage() {
    m_Grid.SetEditable(false);
    const bool cn = ChineseUi != 0;
    // Guards the table index: a mode outside 0 to 2 leaves title and action text as they were,
    // while the column titles and the quit button are still set.
    if (m_nMode >= ModeLoad && m_nMode <= ModeDelete) {
        const ModeTexts& t = kModeTexts[m_nMode];
        setWindowTitle(QString::fromUtf8(cn ? t.titleCn : t.titleEn));
        setItemText(IdAction, QString::fromUtf8(cn ? t.actionCn : t.actionEn));
    }
    m_Grid.SetItemText(0, 0, cn ? QStringLiteral("序号") : QStringLiteral("No."));
    m_Grid.SetItemText(0, 1, cn ? QStringLiteral("场景名") : QStringLiteral("Preset"));
    setItemText(IdQuit, cn ? QStringLiteral("退出") : QStringLiteral("Quit"));
    m_Grid.update();
}

// ---- messages --------------------------------------------------------------------------------

bool CProgramDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    // The quit button has no case here and falls through to the base dialog. Other notifications
    // from the action button are swallowed without effect.
    switch (id) {
        case IdAction:
            if (code == platform::BN_CLICKED) OnActionButton();
            return true;
        // The grid's pop-up menu: its choices are carried out where the framework asks whether
        // they are enabled, once per choice.
        case ID_LOAD_MACHINE_PRESET:
            OnUpdateMenuLoad();
            return true;
        case ID_SAVE_MACHINE_PRESET:
            OnUpdateMenuSaveAs();
            return true;
        case ID_DELETE_MACHINE_PRESET:
            OnUpdateMenuDelete();
            return true;
        case IdGrid:
            return true;  // the grid's click report: nothing to do
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

LRESULT CProgramDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The lParam test comes before the cast because the structure is read at once. Grid
    // notifications with an unlisted code also end here with 0 and do not reach the base class.
    if (msg == gridwin::WM_NOTIFY && wParam == static_cast<WPARAM>(IdGrid) && lParam != 0) {
        const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
        switch (nm->hdr.code) {
            case gridwin::NM_DBLCLK:
                OnGridDblClk(nm->iRow, nm->iColumn);
                break;
            case GN_DELETEITEM:
                OnGridCellDeleted(nm->iRow, nm->iColumn);
                break;
            case GN_ENDLABELEDIT:
                OnGridEndEdit(nm->iRow, nm->iColumn);
                break;
            default:
                break;
        }
        return 0;
    }
    switch (msg) {
        // The offsets do not follow the Mode enum: 0 is save, 1 is load and 2 is delete.
        case WM_PRESET_GRID:
            OnPresetGridSave();
            return 0;
        case WM_PRESET_GRID + 1:
            OnPresetGridLoad();
            return 0;
        case WM_PRESET_GRID + 2:
            OnPresetGridDelete();
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

bool CProgramDlg::preTranslateKey(QKeyEvent* event) {
    // Neither key acts in this dialog: the focus goes to the dialog itself, which stays open.
    return holdDialogKeys(event);
}

void CProgramDlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A brush without a style would paint nothing, so the plain shared colour takes its place.
    painter.fillRect(rect(), SharedBrush.style() != Qt::NoBrush
                                 ? SharedBrush
                                 : QBrush(platform::toQColor(SharedBrushColor)));
    Dialog::paintEvent(event);
}

// ---- triggers --------------------------------------------------------------------------------

bool CProgramDlg::IsMemoryRow(int row) const {
    // Refuses the title row 0 and the -1 of a cell that was never set. With seven rows, 6 passes
    // and 7 does not.
    return row > 0 && row < m_Grid.GetRowCount() && row <= PresetMemoryCount;
}

// The column plays no part in the choice, so focus on a number cell works as well as on a name.
// The cell is remembered even when its row is then refused.
void CProgramDlg::OnActionButton() {
    const CCellID focus = m_Grid.GetFocusCell();
    const Cell cell{focus.row, focus.col};
    switch (m_nMode) {
        case ModeLoad:
            m_cellLoad = cell;
            if (!IsMemoryRow(cell.row)) return;
            m_nMemory = cell.row;
            LoadPreset();
            break;
        case ModeSaveAs:
            m_cellSave = cell;
            if (IsMemoryRow(cell.row)) PromptName(cell.row);
            break;
        case ModeDelete:
            m_cellDelete = cell;
            if (!IsMemoryRow(cell.row)) return;
            m_nMemory = cell.row;
            DeletePreset();
            break;
        default:
            break;
    }
}

// The row is not tested here but when the posted message is handled: a double click on the title
// row posts a message that ends without action.
void CProgramDlg::OnGridDblClk(int row, int col) {
    switch (m_nMode) {
        case ModeLoad:
            m_cellLoad = {row, col};
            postMessage(WM_PRESET_GRID + 1);
            break;
        case ModeSaveAs:
            m_cellSave = {row, col};
            postMessage(WM_PRESET_GRID);
            break;
        case ModeDelete:
            m_cellDelete = {row, col};
            postMessage(WM_PRESET_GRID + 2);
            break;
        default:
            break;
    }
}

void CProgramDlg::OnGridCellDeleted(int row, int col) {
    m_cellDelete = {row, col};
    // The grid has already emptied the cell. The cell shows the memory again until the delete
    // itself empties the name: a refused delete (or a number cell) must not look deleted.
    if (IsMemoryRow(row))
        m_Grid.SetItemText(row, col, col == 0 ? QString::number(row) : MemoryName(row));
    // Redrawn before DeletePreset asks its question, so the restored text is what the user sees
    // while deciding.
    m_Grid.RedrawCell(row, col);
    if (!IsMemoryRow(row)) return;
    m_nMemory = row;
    DeletePreset();
}

// Text typed into the cell is not taken over; the name prompt starts from the stored name.
void CProgramDlg::OnGridEndEdit(int row, int col) {
    m_cellSave = {row, col};
    postMessage(WM_PRESET_GRID);
}

// Reads the cell when the message is handled, so a later save trigger replaces an earlier one.
// PromptName sets m_nMemory itself after the user confirms, which is why it is not set here.
void CProgramDlg::OnPresetGridSave() {
    if (IsMemoryRow(m_cellSave.row)) PromptName(m_cellSave.row);
}

void CProgramDlg::OnPresetGridLoad() {
    if (!IsMemoryRow(m_cellLoad.row)) return;
    m_nMemory = m_cellLoad.row;
    LoadPreset();
}

void CProgramDlg::OnPresetGridDelete() {
    if (!IsMemoryRow(m_cellDelete.row)) return;
    m_nMemory = m_cellDelete.row;
    DeletePreset();
}

// The menu acts on the cell that was right-clicked, which need not be the focus cell the action
// button uses.
void CProgramDlg::OnUpdateMenuLoad() {
    const CCellID cell = m_Grid.GetRightClickedCell();
    m_cellLoad = {cell.row, cell.col};
    OnPresetGridLoad();
}

void CProgramDlg::OnUpdateMenuSaveAs() {
    const CCellID cell = m_Grid.GetRightClickedCell();
    m_cellSave = {cell.row, cell.col};
    OnPresetGridSave();
}

void CProgramDlg::OnUpdateMenuDelete() {
    const CCellID cell = m_Grid.GetRightClickedCell();
    m_cellDelete = {cell.row, cell.col};
    OnPresetGridDelete();
}

// ---- actions ---------------------------------------------------------------------------------

void CProgramDlg::Message(const QString& cn, const QString& en) {
    platform::AfxMessageBox(ChineseUi ? cn : en, platform::MB_OK, MessageCode());
}

void CProgramDlg::PromptName(int n) {
    if (!m_pView) return;
    // Taken before the prompt opens and passed to both checks, so the second one still refers to
    // the moment the user asked. A count read after the prompt would miss a transfer begun
    // meanwhile.
    const unsigned begun = m_pView->TransfersBegun();
    if (m_pView->RefusedForTransfer(begun)) return;
    QString name;
    if (m_pView->RunPresetNameDialog(n, MemoryName(n), &name) != platform::IDOK) return;
    // What is stored is what the editor showed when the user asked, or nothing.
    if (m_pView->RefusedForTransfer(begun)) return;
    // Set after the last refusal, so a cancelled prompt leaves the previous name and number in
    // place.
    m_strName = name;
    m_nMemory = n;
    SavePreset();
}

void CProgramDlg::SavePreset() {
    const int n = m_nMemory;
    if (m_strName.isEmpty()) {
        Message(QStringLiteral("机器预置场景名不能为空!"),
                QStringLiteral("The machine preset name can not be empty!"));
        return;
    }
    if (IsBlankName(m_strName)) {
        Message(QStringLiteral("机器预置场景名不能全为空格!"),
                QStringLiteral("The machine preset name can not be all spaces!"));
        return;
    }
    // The encoded bytes are built once, then both compared and stored, so the duplicate check sees
    // exactly what will be kept.
    std::uint8_t work[PresetNameSize] = {};
    // A name that does not fit its field has been refused with its own message: nothing is
    // stored or sent.
    if (!StringToFixedField(work, PresetNameSize, m_strName)) return;
    {
        std::lock_guard lock(ModelMutex());
        // The check and the copy below share one lock, so no other holder can change a name
        // between them. The index is zero-based here: memory 3 passes 2, whereas PresetMemory
        // takes 3.
        if (IsPresetNameUsed(n - 1, work, 1, kNameCompareBytes, MemoryBytes(),
                             EffectPresetBytes()) != 0) {
            Message(QStringLiteral("已有相同的机器预置场景名!"),
                    QStringLiteral("Have been the same machine preset name!"));
            return;
        }
        PresetImage* memory = PresetMemory(n);
        if (!memory) return;
        std::memcpy(memory->name, work, PresetNameSize);
        // The current image takes the new name under the same lock, so the two copies cannot be
        // seen to differ.
        std::memcpy(CurrentImage.name, memory->name, PresetNameSize);
    }
    m_Grid.SetItemText(n, 1, m_strName);
    m_Grid.RedrawCell(n, 1);
    // Without a view the name stays stored and shown in the grid, but nothing is sent.
    if (!m_pView) return;
    m_pView->ShowPresetName(1);
    m_pView->WritePresetToDevice(n, 1);
}

void CProgramDlg::LoadPreset() {
    const int n = m_nMemory;
    if (DeviceOnline.load() == 0) return;
    // No prompt stands between the user's request and this check, so a fresh count is enough,
    // unlike in PromptName and DeletePreset.
    if (m_pView && m_pView->RefusedForTransfer(m_pView->TransfersBegun())) return;
    {
        std::lock_guard lock(ModelMutex());
        const PresetImage* memory = PresetMemory(n);
        if (!memory) return;
        // The chosen name is in the current image before the read is requested, and the block ends
        // the lock before the view is called.
        std::memcpy(CurrentImage.name, memory->name, PresetNameSize);
    }
    if (m_pView) m_pView->ReadPresetFromDevice(n, 0);
}

void CProgramDlg::DeletePreset() {
    const int n = m_nMemory;
    const unsigned begun = m_pView ? m_pView->TransfersBegun() : 0;
    const QString question = ChineseUi ? QStringLiteral("是否删除") + QStringLiteral("第") +
                                             QString::number(n) + QStringLiteral("组场景?")
                                       : QStringLiteral("Are you delete ") + QStringLiteral("No.") +
                                             QString::number(n) + QStringLiteral(" preset?");
    if (platform::AfxMessageBox(question, platform::MB_YESNO, MessageCode()) != platform::IDYES)
        return;
    // Tested after the answer because the state can change while the question is open. Offline,
    // the question still appears, but a yes changes nothing.
    if (DeviceOnline.load() == 0) return;
    if (m_pView && m_pView->RefusedForTransfer(begun)) return;

    m_strName.clear();
    int currentSlot = 0;
    {
        std::lock_guard lock(ModelMutex());
        PresetImage* memory = PresetMemory(n);
        if (!memory) return;
        StringToFixedField(memory->name, PresetNameSize, m_strName);
        // Copied out under the lock so the comparison below can run without it.
        currentSlot = CurrentSlotByte;
    }
    // The delete cell's row is memory n's row.
    m_Grid.SetItemText(n, 1, QString());
    m_Grid.RedrawCell(n, 1);
    if (!m_pView) return;
    // The memory in current use takes a different route from the rest: with slot 2 current,
    // deleting 2 calls SendPresetNameAndSelect(2), while deleting 5 calls SendSystemCommand(0, 5).
    if (n == currentSlot)
        m_pView->SendPresetNameAndSelect(n);
    else
        m_pView->SendSystemCommand(0, n);
}
