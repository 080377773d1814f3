// The grid as a window: construction, becoming a window, settings, the font, system colours,
// the machine-preset menu and notifications to the owner.
#include "controls/grid/GridCtrl.h"

#include "controls/grid/GridScrollBar.h"
#include "model/Globals.h"
#include "platform/Dialog.h"
#include "platform/RegKey.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <cstdlib>
#include <string>

using namespace gridwin;
using platform::COLORREF;

namespace {

// String-table entries of the machine-preset menu.
constexpr int kLoadPresetTextCn = 6100;
constexpr int kSavePresetTextCn = 6101;
constexpr int kLoadPresetTextEn = 6120;
constexpr int kSavePresetTextEn = 6121;

// The popup menu is no menu resource; a nonzero id only marks it as built.
constexpr int kPresetMenuTag = ID_LOAD_MACHINE_PRESET;

// The size of the buffer the wheel setting is read into, terminator included.
constexpr std::size_t kWheelValueBuffer = 128;
constexpr int kDefaultWheelLines = 3;

}  // namespace

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols, QWidget* parent)
    : platform::Window(parent) {
    // The keyboard reaches the grid by Tab; a click takes the focus only where the grid's own
    // press handler does (over a cell), so a click on the heading row leaves an edit open.
    setFocusPolicy(Qt::TabFocus);
    // The grid hears every move over it, as a window does (a title tip passes moves on to it).
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_pHScroll = new GridScrollBar(Qt::Horizontal, this);
    m_pVScroll = new GridScrollBar(Qt::Vertical, this);
    m_pHScroll->onScroll = [this](int code) {
        sendMessage(WM_HSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };
    m_pVScroll->onScroll = [this](int code) {
        sendMessage(WM_VSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };
    // A bar that appears or disappears changes the client area, as a size change does.
    m_pHScroll->onShownChanged = [this] {
        LayoutScrollBars();
        OnSize();
    };
    m_pVScroll->onShownChanged = m_pHScroll->onShownChanged;

    m_crSysWindowText = SysColor(COLOR_WINDOWTEXT);
    m_crSysWindow = SysColor(COLOR_WINDOW);
    m_crSys3DFace = SysColor(COLOR_BTNFACE);
    m_crSysShadow = SysColor(COLOR_BTNSHADOW);
    m_crGridLine = platform::RGB(192, 192, 192);

    m_nWheelLines = QueryWheelScrollLines();
    m_logFont = SystemLogFont();

    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);

    m_crCellText = m_crSysWindowText;
    m_crCellBack = m_crSysWindow;
    m_crGridBack = m_crSysShadow;
    m_crFixedText = m_crSysWindowText;
    m_crFixedBack = m_crSys3DFace;

    m_mapSelected.clear();
    m_mapPrevSelected.clear();

    BuildPresetMenu();
}

CGridCtrl::~CGridCtrl() {
    // The window goes first: nothing is redrawn or reported to an owner that may itself be
    // half destroyed.
    m_bHasWindow = false;
    m_dropTarget.Revoke();
    m_titleTip.Hide();
    m_pHScroll->onScroll = nullptr;
    m_pVScroll->onScroll = nullptr;
    m_pHScroll->onShownChanged = nullptr;
    m_pVScroll->onShownChanged = nullptr;
    DeleteAllItems();
}

CGridCtrl* CGridCtrl::CreateObject() {
    return new CGridCtrl;
}

void CGridCtrl::BuildPresetMenu() {
    // The texts are fixed in the language of this moment; only the delete item is relabelled
    // at each right click.
    const bool chinese = ChineseUi != 0;
    const platform::Language lang = platform::languageFor(chinese);
    const platform::Resources& res = platform::Resources::global();

    std::vector<platform::MenuItem> items(3);
    items[0].id = ID_LOAD_MACHINE_PRESET;
    items[0].text =
        platform::LangText(res.string(chinese ? kLoadPresetTextCn : kLoadPresetTextEn, lang));
    items[1].id = ID_SAVE_MACHINE_PRESET;
    items[1].text =
        platform::LangText(res.string(chinese ? kSavePresetTextCn : kSavePresetTextEn, lang));
    items[2].id = ID_DELETE_MACHINE_PRESET;
    items[2].text = platform::LangText(QString());
    m_menuPreset = platform::Menu(kPresetMenuTag, std::move(items));
}

int CGridCtrl::QueryWheelScrollLines() {
    platform::RegKey key;
    if (!key.open(QStringLiteral("Control Panel\\Desktop"))) return kDefaultWheelLines;
    QString value;
    if (!key.queryStringValue(QStringLiteral("WheelScrollLines"), &value))
        return kDefaultWheelLines;
    const std::string bytes = platform::toGb(value);
    if (bytes.size() + 1 > kWheelValueBuffer) return kDefaultWheelLines;
    // Read as the system reads it: leading digits, and the 32-bit result taken as an int, so
    // the "page per notch" setting 4294967295 gives -1.
    const unsigned long lines = std::strtoul(bytes.c_str(), nullptr, 10);
    const auto lines32 = static_cast<std::uint32_t>(std::min<unsigned long>(lines, 0xFFFFFFFFul));
    return static_cast<int>(lines32);
}

// ---- the window ---------------------------------------------------------------------------

bool CGridCtrl::Create(const CRect& rect, QWidget* parent, unsigned nID, std::uint32_t dwStyle) {
    if (m_bHasWindow) return false;
    if (parent != nullptr) setParent(parent);
    setGeometry(rect.toQRect());
    setCtrlId(static_cast<int>(nID));
    m_bHasWindow = true;
    PreSubclassWindow();
    m_dropTarget.Register(this);
    if (m_bTitleTipsEnabled && !m_titleTip.HasWindow()) m_titleTip.Create(this);

    m_arRowHeight.assign(static_cast<std::size_t>(m_nRowCount),
                         static_cast<unsigned>(m_nDefaultRowHeight));
    m_arColumnWidth.assign(static_cast<std::size_t>(m_nColumnCount),
                           static_cast<unsigned>(m_nDefaultColumnWidth));
    UpdateScrollBars();
    setVisible((dwStyle & platform::WS_VISIBLE) != 0);
    return true;
}

bool CGridCtrl::SubclassWindow() {
    if (m_bHasWindow) return false;
    m_bHasWindow = true;
    PreSubclassWindow();
    m_dropTarget.Register(this);
    if (m_bTitleTipsEnabled && !m_titleTip.HasWindow()) m_titleTip.Create(this);
    return true;
}

bool DDX_GridControl(platform::Dialog& dialog, int nIDC, CGridCtrl& rControl) {
    if (rControl.HasWindow()) return true;
    if (!dialog.adopt(nIDC, &rControl)) return false;
    return rControl.SubclassWindow();
}

void CGridCtrl::PreSubclassWindow() {
    LayoutScrollBars();
    const LOGFONT lf = m_logFont;
    OnSetFont(&lf, false);
    UpdateScrollBars();
}

void CGridCtrl::DestroyWindow() {
    m_bHasWindow = false;
    m_dropTarget.Revoke();
    m_titleTip.Hide();
    hide();
}

platform::Window* CGridCtrl::GetOwner() const {
    if (m_pOwner) return m_pOwner.data();
    return parentWindow();
}

void CGridCtrl::TakeFocus() {
    // A grid that is not on screen cannot hold the focus; taking it then would only steal it
    // from the dialog's first control when the dialog appears.
    if (isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

void CGridCtrl::InvalidateRect(const CRect* rect, bool bErase) {
    if (!m_bHasWindow) return;
    if (rect == nullptr)
        update();
    else if (!rect->IsRectEmpty())
        update(rect->toQRect());
}

void CGridCtrl::ScrollWindow(int dx, int dy, const CRect& area) {
    if (!m_bHasWindow || area.IsRectEmpty()) return;
    scroll(dx, dy, area.toQRect());
}

// ---- settings -----------------------------------------------------------------------------

void CGridCtrl::SetEditable(bool bEditable) {
    m_bEditEnabled = bEditable;
    // The focus cell takes the look of the new mode at once.
    SetFocusCellID(m_cellFocus);
}

void CGridCtrl::SetRedraw(bool bAllowDraw, bool bResetScrollBars) {
    qDebug("%s: Setting redraw to %s", metaObject()->className(), bAllowDraw ? "TRUE" : "FALSE");
    if (bAllowDraw && !m_bRedraw) InvalidateRect(nullptr);
    m_bRedraw = bAllowDraw;
    if (bResetScrollBars) UpdateScrollBars();
}

void CGridCtrl::SetMouseMode(int nMode) {
    m_nMouseMode = nMode;
    OnSetCursor();
}

// ---- font ---------------------------------------------------------------------------------

void CGridCtrl::SetFont(const LOGFONT& lf, bool bRedraw) {
    sendMessage(WM_SETFONT, reinterpret_cast<platform::WPARAM>(&lf), bRedraw ? 1 : 0);
}

void CGridCtrl::OnSetFont(const LOGFONT* lf, bool bRedraw) {
    if (lf == nullptr) return;
    const LOGFONT font = *lf;  // lf may be one of the records overwritten below
    m_logFont = font;
    for (int row = 0; row < m_nRowCount; ++row)
        for (int col = 0; col < m_nColumnCount; ++col) SetItemFont(row, col, &font);

    m_font = LogFontToQFont(m_logFont);
    const QFontMetrics fm(*m_font);
    m_nCellMargin = fm.horizontalAdvance(QLatin1Char(' '));
    m_nDefaultRowHeight = fm.height() + std::max(0, fm.leading()) + 2 * m_nCellMargin;
    m_nDefaultColumnWidth = 12 * fm.averageCharWidth() + 2 * m_nCellMargin;

    if (m_bHasWindow) InvalidateRect(nullptr);
}

// ---- system colours -----------------------------------------------------------------------

COLORREF CGridCtrl::SysColor(int index) {
    const QPalette pal = QApplication::palette();
    switch (index) {
        case COLOR_WINDOW:
            return platform::fromQColor(pal.color(QPalette::Base));
        case COLOR_WINDOWTEXT:
            return platform::fromQColor(pal.color(QPalette::WindowText));
        case COLOR_HIGHLIGHT:
            return platform::fromQColor(pal.color(QPalette::Highlight));
        case COLOR_HIGHLIGHTTEXT:
            return platform::fromQColor(pal.color(QPalette::HighlightedText));
        case COLOR_BTNFACE:
            return platform::fromQColor(pal.color(QPalette::Button));
        case COLOR_BTNSHADOW:
            return platform::fromQColor(pal.color(QPalette::Dark));
        case COLOR_3DHIGHLIGHT:
            return platform::fromQColor(pal.color(QPalette::Light));
        case COLOR_3DDKSHADOW:
            return platform::fromQColor(pal.color(QPalette::Shadow));
        case COLOR_3DLIGHT:
            return platform::fromQColor(pal.color(QPalette::Midlight));
        default:
            return 0;
    }
}

void CGridCtrl::OnSysColorChange() {
    // Only colours still at the system colour they came from follow the change; colours the
    // program chose stay.
    if (m_crCellText == m_crSysWindowText) m_crCellText = SysColor(COLOR_WINDOWTEXT);
    if (m_crCellBack == m_crSysWindow) m_crCellBack = SysColor(COLOR_WINDOW);
    if (m_crGridBack == m_crSysShadow) m_crGridBack = SysColor(COLOR_BTNSHADOW);
    if (m_crFixedText == m_crSysWindowText) m_crFixedText = SysColor(COLOR_WINDOWTEXT);
    if (m_crFixedBack == m_crSys3DFace) m_crFixedBack = SysColor(COLOR_BTNFACE);

    m_crSysWindowText = SysColor(COLOR_WINDOWTEXT);
    m_crSysWindow = SysColor(COLOR_WINDOW);
    m_crSys3DFace = SysColor(COLOR_BTNFACE);
    m_crSysShadow = SysColor(COLOR_BTNSHADOW);
}

// ---- small handlers -----------------------------------------------------------------------

void CGridCtrl::OnSize() {
    // One guard for every grid: a size change that shows or hides a scroll bar changes the size
    // again, and that second change is left alone.
    static bool s_bAlreadyInsideThisProcedure = false;
    if (s_bAlreadyInsideThisProcedure) return;
    if (!m_bHasWindow) return;
    s_bAlreadyInsideThisProcedure = true;
    TakeFocus();
    UpdateScrollBars();
    s_bAlreadyInsideThisProcedure = false;
}

unsigned CGridCtrl::OnGetDlgCode() const {
    unsigned code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (m_bTabKeyHandled && !IsCtrlDown()) code |= DLGC_WANTTAB;
    return code;
}

void CGridCtrl::OnCaptureChanged(QWidget* pWnd) {
    if (pWnd == this) return;
    if (m_nTimerId != 0) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    if (m_nMouseMode == GM_DRAGGING) m_nMouseMode = GM_IDLE;
}

void CGridCtrl::OnSetCursor() {
    switch (m_nMouseMode) {
        case GM_OVER_ROW_BORDER:
            setCursor(Qt::SizeVerCursor);
            break;
        case GM_OVER_COLUMN_BORDER:
            setCursor(Qt::SizeHorCursor);
            break;
        case GM_DRAGGING:
            break;  // the drag shows its own cursor
        default:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

// ---- notification -------------------------------------------------------------------------

platform::LRESULT CGridCtrl::NotifyOwner(int nRow, int nCol, int nCode) {
    if (!m_bHasWindow) return 0;
    platform::Window* owner = GetOwner();
    if (owner == nullptr) return 0;

    NM_GRIDVIEW nmgv;
    nmgv.hdr.hwndFrom = this;
    nmgv.hdr.idFrom = static_cast<std::uintptr_t>(ctrlId());
    nmgv.hdr.code = nCode;
    nmgv.iRow = nRow;
    nmgv.iColumn = nCol;
    return owner->sendMessage(WM_NOTIFY, static_cast<platform::WPARAM>(ctrlId()),
                              reinterpret_cast<platform::LPARAM>(&nmgv));
}
