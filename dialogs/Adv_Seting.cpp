/*
 * Runs the advanced settings dialog, which shows unit values, limiter values, the channel list and
 * the network address. onInitDialog binds the controls, joins each spin to its edit, fills the
 * list and then loads the values; RefreshFromDevice and ShowNetworkAddress later reload parts of
 * them. User input comes back through onCommand, where an edit and its spin share one commit
 * method, and through onMessage for list clicks, address changes and focus moves. The language,
 * the device address and port, and the pointer to the open dialog are globals shared with the rest
 * of the program. The opener must set m_pData before initialisation, because the curve receives it
 * there.
 */
#include "dialogs/Adv_Seting.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/FontStatic.h"
#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/ListCtrlCl.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "dialogs/Adv_ComBox.h"
#include "dialogs/IPAddressCtrl.h"
#include "dialogs/SettingsDialogView.h"
#include "dialogs/SystemUnitBytes.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ModeRowTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;
using namespace settingsbytes;

// Set at the start of onInitDialog and cleared by the destructor, so it is still null or old
// between construction and initialisation.
CAdv_Seting* OpenAdvSetingDialog = nullptr;

namespace {

constexpr int kDescriptionFontHeight = 15;

// Bitmap resource ids for one button. A zero in disabled means that ApplyFaces makes no
// SetDisabledBitmaps call. The two kAux sets swap their pictures in the alternate triple: Chinese
// rests on 706 normally and on 707 in the alternate state.
struct Faces {
    int normal, hover, pressed, altNormal, altHover, altPressed, disabled;
};
constexpr Faces kAuxCn{706, 706, 707, 707, 707, 706, 0};
constexpr Faces kAuxEn{704, 704, 705, 705, 705, 704, 0};
constexpr Faces kApplyCn{7204, 7205, 7206, 7204, 7205, 7206, 7207};
constexpr Faces kApplyEn{7200, 7201, 7202, 0, 0, 0, 7203};
constexpr Faces kResetCn{7214, 7215, 7216, 7216, 7216, 7216, 7217};
constexpr Faces kResetEn{7210, 7211, 7212, 7212, 7212, 7212, 7213};
constexpr Faces kQuitCn{793, 795, 794, 0, 0, 0, 0};
constexpr Faces kQuitEn{790, 792, 791, 0, 0, 0, 0};
// The source button's faces: normal 3200 + s, hover and pressed 3210 + s (Chinese); 3220 + s and
// 3230 + s (English).
constexpr int kSourceFaceCn = 3200;
constexpr int kSourceFaceEn = 3220;

void ApplyFaces(CBitButton* button, const Faces& f) {
    if (!button) return;
    button->SetBitmaps(f.normal, f.hover, f.pressed, f.altNormal, f.altHover, f.altPressed);
    if (f.disabled != 0) button->SetDisabledBitmaps(f.disabled, f.disabled);
}

}  // namespace

CAdv_Seting::CAdv_Seting(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CAdv_Seting::~CAdv_Seting() {
    // The comparison matters when a second dialog has already taken the pointer: destroying the
    // first one must not clear the second one's entry.
    if (OpenAdvSetingDialog == this) OpenAdvSetingDialog = nullptr;
}

// ---- set-up ----------------------------------------------------------------------------------

void CAdv_Seting::DoDataExchange() {
    // A control that the template lacks, or that has another type, must show up as null here,
    // since onInitDialog tests these pointers once before the set-up that uses them unchecked.
    m_stDescription = bind<CFontStatic>(IdDescription);
    m_btnAuxDisplay = bind<CBitButton>(IdAuxDisplay);
    m_cbSource = bind<CAdv_ComBox>(IdSourceBox);
    m_spTime = bind<CNumSpin>(IdTimeSpin);
    m_edTime = bind<CNumEdit>(IdTimeEdit);
    m_spDbValue = bind<CNumSpin>(IdDbValueSpin);
    m_edDbValue = bind<CNumEdit>(IdDbValueEdit);
    m_btnModuleReset = bind<CBitButton>(IdModuleReset);
    m_edNoise = bind<CNumEdit>(IdNoiseEdit);
    m_spNoise = bind<CNumSpin>(IdNoiseSpin);
    m_Curve = bind<CCOM_EXT_LIMStatic>(IdCurve);
    m_spLimThreshold = bind<CNumSpin>(IdLimThresholdSpin);
    m_spLimRelease = bind<CNumSpin>(IdLimReleaseSpin);
    m_spLimAttack = bind<CNumSpin>(IdLimAttackSpin);
    m_edLimThreshold = bind<CNumEdit>(IdLimThresholdEdit);
    m_edLimRelease = bind<CNumEdit>(IdLimReleaseEdit);
    m_edLimAttack = bind<CNumEdit>(IdLimAttackEdit);
    m_spLimLevel = bind<CNumSpin>(IdLimLevelSpin);
    m_edLimLevel = bind<CNumEdit>(IdLimLevelEdit);
    m_List = bind<CListCtrlCl>(IdChannelList);
    m_btnApply = bind<CBitButton>(IdApply);
    m_edPort = bind<CNumEdit>(IdPortEdit);
    m_Address = bind<CIPAddressCtrl>(IdAddress);
    m_btnQuit = bind<CBitButton>(IdQuit);
    m_spLevel = bind<CNumSpin>(IdLevelSpin);
    m_spFineTime = bind<CNumSpin>(IdFineTimeSpin);
    m_edLevel = bind<CNumEdit>(IdLevelEdit);
    m_edFineTime = bind<CNumEdit>(IdFineTimeEdit);
    m_btnSource = bind<CBitButton>(IdSourceButton);
}

void CAdv_Seting::SetupPair(CNumSpin* spin, CNumEdit* edit, int min, int max, double scale,
                            double offset, int type, const QString& suffix, int limit,
                            const QFont* font) {
    // Neither pointer is tested, so both must be valid. UpdateText comes last so that the text is
    // built with the final scale, offset, type and font. A limit of 0 leaves the edit's text
    // length as it was, and a null font keeps the current one. The font goes to the wrapper and to
    // its inner line edit, which are separate widgets.
    spin->SetBuddy(edit);
    spin->SetRange32(min, max);
    edit->SetScale(scale);
    edit->SetOffset(offset);
    edit->SetType(type, suffix);
    if (limit > 0) edit->SetLimitText(limit);
    if (font) {
        edit->setFont(*font);
        edit->editControl()->setFont(*font);
    }
    edit->UpdateText();
}

bool CAdv_Seting::onInitDialog() {
    // The pointer is published before the controls are bound and stays set even if the
    // completeness test below fails. The null tests in methods such as EnableModuleReset therefore
    // matter after initialisation too.
    OpenAdvSetingDialog = this;
    DoDataExchange();
    const auto& res = platform::Resources::global();
    // Both pictures are loaded so that paintEvent can choose by the current language. The window
    // size comes from the Chinese one alone, so the English picture must have the same size to
    // fit.
    m_bmpEnglish = res.bitmap(kBackgroundEn, platform::Language::English);
    m_bmpChinese = res.bitmap(kBackgroundCn, platform::Language::Chinese);
    // The client area is the picture; the position stays.
    setFixedSize(m_bmpChinese.size());

    const bool complete =
        m_stDescription && m_btnAuxDisplay && m_cbSource && m_spTime && m_edTime && m_spDbValue &&
        m_edDbValue && m_btnModuleReset && m_edNoise && m_spNoise && m_Curve && m_spLimThreshold &&
        m_spLimRelease && m_spLimAttack && m_edLimThreshold && m_edLimRelease && m_edLimAttack &&
        m_spLimLevel && m_edLimLevel && m_List && m_btnApply && m_edPort && m_Address &&
        m_btnQuit && m_spLevel && m_spFineTime && m_edLevel && m_edFineTime && m_btnSource;
    // Leaving here skips the pairs, the list, the curve and the loading of values, because the
    // code below dereferences the control pointers without further tests.
    if (!complete) {
        qWarning("CAdv_Seting: template %d lacks a control", IDD);
        return true;
    }

    SetupPair(m_spLevel, m_edLevel, 0, 120, 1.0, 120.0, NUM_LEVEL_DBU_INT, QString(), 8, nullptr);
    SetupPair(m_spDbValue, m_edDbValue, 0, 120, 1.0, 120.0, NUM_LEVEL_DBU_INT, QStringLiteral("dB"),
              8, nullptr);
    SetupPair(m_spFineTime, m_edFineTime, 0, 100, 0.01, 100.0, NUM_HUNDREDTHS, QStringLiteral("s"),
              6, nullptr);
    m_edPort->SetLimitText(5);
    SetupPair(m_spTime, m_edTime, 2, 30, 1.0, 1.0, NUM_INT_SCALED, QStringLiteral("s"), 6, nullptr);
    SetupPair(m_spNoise, m_edNoise, 0, 100, 1.0, 120.0, NUM_LEVEL_DB, QStringLiteral("dBu"), 8,
              nullptr);

    SetupChannelList();

    // The port has no spin, so it is set up by hand instead of by SetupPair. The range leaves out
    // port 0 and ends at 65535, the largest 16-bit port, which fits the limit of five characters
    // set above.
    m_edPort->SetType(NUM_INT_SCALED, QString());
    m_edPort->SetRange(1, 65535);
    m_edPort->SetScale(1.0);
    // The port edit reports every change and its focus loss, as a plain edit does.
    connect(m_edPort->editControl(), &QLineEdit::textEdited, this, [this] { OnPortChange(); });
    m_edPort->editControl()->installEventFilter(this);

    SetupPair(m_spLimThreshold, m_edLimThreshold, 0, 420, 0.1, 30.0, NUM_THRESHOLD_DBU, QString(),
              7, &UiFont3);
    // Level and threshold have the same positions, 0 to 420, and the same scale and offset; they
    // differ in the value type that forms the text. The limit of 0 means that no text length is
    // set for this edit.
    SetupPair(m_spLimLevel, m_edLimLevel, 0, 420, 0.1, 30.0, NUM_VPP, QString(), 0, &UiFont3);
    SetupPair(m_spLimAttack, m_edLimAttack, 0, 206, 1.0, 0.0, NUM_TIME_FINE_MS, QString(), 7,
              &UiFont3);
    SetupPair(m_spLimRelease, m_edLimRelease, 50, 5000, 1.0, 0.0, NUM_INT_SUFFIX,
              QStringLiteral("ms"), 7, &UiFont3);

    // The curve works with the same threshold and level controls that were set up above, so a
    // change to their ranges or scales concerns the curve as well. It is given the value m_pData
    // holds at this moment.
    m_Curve->Layout();
    m_Curve->SetMode(CCOM_EXT_LIMStatic::kLimiterMode);
    m_Curve->BindFirstControls(m_spLimThreshold, m_edLimThreshold);
    m_Curve->BindSecondControls(m_spLimLevel, m_edLimLevel);
    m_Curve->SetData(m_pData);

    // This is only the state at opening; EnableModuleReset changes it later.
    m_btnModuleReset->setEnabled(DeviceOnline.load() != 0);

    const bool cn = ChineseUi != 0;
    m_strLink = cn ? QStringLiteral("联调") : QStringLiteral("Link");
    m_strEdit = cn ? QStringLiteral("编辑") : QStringLiteral("Edit");
    // The widths share the list's 200 pixels so that "Channel" and "R-Subwoofer" are whole.
    m_List->InsertColumn(0, cn ? QStringLiteral("通道") : QStringLiteral("Channel"), LVCFMT_CENTER,
                         55);
    m_List->InsertColumn(1, cn ? QStringLiteral("通道设置") : QStringLiteral("Channel Map"),
                         LVCFMT_CENTER, 85);
    m_List->InsertColumn(2, m_strEdit, LVCFMT_CENTER, 30);
    m_List->InsertColumn(3, QString(), LVCFMT_CENTER, 30);
    m_strDescription =
        cn ? QStringLiteral("说明:\n        设置输出回声场点是否同时显示EQ频响曲线。")
           : QStringLiteral(
                 "Description:\n        Set the output echo sites also show whether EQ response "
                 "curve.");
    m_stDescription->SetWordWrap(true);
    m_stDescription->SetFontHeight(kDescriptionFontHeight);
    m_stDescription->SetText(m_strDescription);
    // Rows count from 0 and labels from 1, so row 0 reads CH1. A click passes the same zero-based
    // row to OnChannelClick.
    for (int i = 0; i < OutputBlockCount; ++i)
        m_List->InsertItem(i, QStringLiteral("CH%1").arg(i + 1));

    m_menuSource = res.menu(kSourceMenu);

    SelectChannel(-1);
    ApplyLanguage();
    FillChannelMap();
    // Loading comes after the ranges, scales and buddies are in place, so that each SetPos acts on
    // a fully configured pair.
    LoadValues();
    setKeyFilter(true);
    return true;
}

// Covers the button faces, the window title and the source picture. The list captions and the
// description are set in onInitDialog, not here.
void CAdv_Seting::ApplyLanguage() {
    const bool cn = ChineseUi != 0;
    ApplyFaces(m_btnAuxDisplay, cn ? kAuxCn : kAuxEn);
    ApplyFaces(m_btnApply, cn ? kApplyCn : kApplyEn);
    ApplyFaces(m_btnModuleReset, cn ? kResetCn : kResetEn);
    ApplyFaces(m_btnQuit, cn ? kQuitCn : kQuitEn);
    setWindowTitle(cn ? QStringLiteral("高级") : QStringLiteral("Advanced Setting"));
    ApplyLanguageSkin();
}

void CAdv_Seting::ApplyLanguageSkin() {
    if (!m_btnSource) return;
    // The clamp keeps an out-of-range selection on an existing source picture instead of some
    // unrelated bitmap. With selection 3 the Chinese faces are 3203 and 3213, the English ones
    // 3223 and 3233. The step of 10 requires that kSourceCount stay at ten or below, otherwise
    // normal ids would run into the hover ids.
    const int s = std::clamp(ModeTableSet.selected, 0, kSourceCount - 1);
    const int normal = (ChineseUi ? kSourceFaceCn : kSourceFaceEn) + s;
    m_btnSource->SetBitmaps(normal, normal + 10, normal + 10);
}

// Fills the whole set of unit values at opening. The level is read through Unit2 here, while
// RefreshFromDevice reads it through Unit5.
void CAdv_Seting::LoadValues() {
    ApplyLanguageSkin();
    if (m_spLevel) m_spLevel->SetPos(Unit2(kLevelValue));
    if (m_spDbValue) m_spDbValue->SetPos(Unit2(kDbValue));
    if (m_spTime) m_spTime->SetPos(Unit2(kTimeValue));
    if (m_spFineTime) m_spFineTime->SetPos(Unit5(kFineTime));
    if (m_Address) m_Address->SetWindowText(DeviceAddress.get());
    // The address just shown is the stored one, so there is nothing to apply yet.
    if (m_btnApply) m_btnApply->setEnabled(false);
    m_nPort = DevicePort.load();
    m_nNoise = Unit5(kNoiseThreshold);
    if (m_spNoise) m_spNoise->SetPos(m_nNoise);
    // Without a view the button shows as unchecked.
    if (m_btnAuxDisplay) m_btnAuxDisplay->SetCheck(m_pView && m_pView->GetLineSetting() != 0);
    ShowPort(m_nPort);
}

// Reloads less than LoadValues: the dB value, the time and the auxiliary display button keep their
// state. In return it sets whether the level can be edited and refreshes the channel list.
void CAdv_Seting::RefreshFromDevice() {
    ApplyLanguageSkin();
    // Whatever the name suggests, a nonzero kEditLock value enables the level edit and its spin,
    // and zero disables both.
    const bool levelEnabled = Unit5(kEditLock) != 0;
    if (m_edLevel) m_edLevel->EnableWindow(levelEnabled);
    if (m_spLevel) m_spLevel->setEnabled(levelEnabled);
    if (m_spFineTime) m_spFineTime->SetPos(Unit5(kFineTime));
    if (m_spLevel) m_spLevel->SetPos(Unit5(kUnit5Level));
    if (m_Address) m_Address->SetWindowText(DeviceAddress.get());
    m_nPort = DevicePort.load();
    m_nNoise = Unit5(kNoiseThreshold);
    if (m_spNoise) m_spNoise->SetPos(m_nNoise);
    ClearChannelMarks();
    SelectChannel(-1);
    FillChannelMap();
    ShowPort(m_nPort);
}

void CAdv_Seting::EnableModuleReset(int enable) {
    if (m_btnModuleReset) m_btnModuleReset->setEnabled(enable != 0);
}

// Reloads only the address and port from the globals. An address that was typed but not applied is
// overwritten, which is why the apply button is disabled again.
void CAdv_Seting::ShowNetworkAddress() {
    if (m_Address) m_Address->SetWindowText(DeviceAddress.get());
    if (m_btnApply) m_btnApply->setEnabled(false);
    m_nPort = DevicePort.load();
    ShowPort(m_nPort);
}

// Returns null both when no child has this id and when the child is of another class, because
// qobject_cast accepts null and checks the type. Spin and Button behave the same way.
CNumEdit* CAdv_Seting::Edit(int id) const {
    return qobject_cast<CNumEdit*>(child(id));
}

CNumSpin* CAdv_Seting::Spin(int id) const {
    return qobject_cast<CNumSpin*>(child(id));
}

CBitButton* CAdv_Seting::Button(int id) const {
    return qobject_cast<CBitButton*>(child(id));
}

// ---- messages --------------------------------------------------------------------------------

bool CAdv_Seting::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id >= static_cast<unsigned>(kFirstSourceItem) &&
        id < static_cast<unsigned>(kFirstSourceItem + kSourceCount)) {
        // The source menu's choices are carried out where the framework asks whether they are
        // enabled, once per choice.
        OnSourceItem(static_cast<int>(id) - kFirstSourceItem);
        return true;
    }
    // The notification code is not looked at, so any WM_COMMAND from a listed control runs its
    // handler. Edit and spin of a pair lead to the same commit method, whichever of them was
    // changed.
    switch (id) {
        case IdFineTimeEdit:
        case IdFineTimeSpin:
            OnFineTimeCommit();
            return true;
        case IdLevelEdit:
        case IdLevelSpin:
            OnLevelCommit();
            return true;
        case IdDbValueEdit:
        case IdDbValueSpin:
            OnDbValueCommit();
            return true;
        case IdTimeEdit:
        case IdTimeSpin:
            OnTimeCommit();
            return true;
        case IdSourceButton:
            OnSourceMenu();
            return true;
        case IdApply:
            OnApplyAddress();
            return true;
        case IdLimThresholdEdit:
        case IdLimThresholdSpin:
            OnLimitThresholdCommit();
            return true;
        case IdLimLevelEdit:
        case IdLimLevelSpin:
            OnLimitLevelCommit();
            return true;
        case IdLimAttackEdit:
        case IdLimAttackSpin:
            OnLimitAttackCommit();
            return true;
        case IdLimReleaseEdit:
        case IdLimReleaseSpin:
            OnLimitReleaseCommit();
            return true;
        case IdNoiseEdit:
        case IdNoiseSpin:
            OnNoiseThresholdCommit();
            return true;
        case IdModuleReset:
            OnModuleReset();
            return true;
        case IdAuxDisplay:
            OnAuxDisplay();
            return true;
        case IdPortEdit:
            return true;  // the edit's own commit: the port is taken by the apply button
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

LRESULT CAdv_Seting::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NOTIFY: {
            if (lParam == 0) return 0;
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            // The id and code are checked before the cast, since only a click from the channel
            // list is known to carry the larger NMITEMACTIVATE structure. Other notifications are
            // answered with 0 and do not reach the base class.
            if (wParam == static_cast<WPARAM>(IdChannelList) && hdr->code == NM_CLICK) {
                OnChannelClick(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
            } else if (wParam == static_cast<WPARAM>(IdAddress) && hdr->code == IPN_FIELDCHANGED) {
                OnAddressChange();
            }
            return 0;
        }
        // Slider messages are consumed without action; values are taken over through the
        // WM_COMMAND cases instead.
        case WM_SLIDER_CHANGED:
        case WM_SLIDER_TRACKING:
            return 1;
        case WM_FOCUS_NEXT:
            OnFocusNext(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_CONTROL_MOUSEOVER:
            OnControlMouseOver(static_cast<int>(lParam));
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

// ---- keyboard and focus ----------------------------------------------------------------------

bool CAdv_Seting::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    // Moving the focus to the dialog itself takes it away from the field being edited. Returning
    // true consumes the key, so Escape goes no further.
    if (key == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab) return false;

    QWidget* focus = QApplication::focusWidget();
    // The focus is on a field inside the address control, hence the ancestor test. Posting as if
    // from the noise edit continues with the entry that follows it in kFocusOrder.
    if (m_Address && focus && m_Address->isAncestorOf(focus)) {
        // From the address on to the port.
        postMessage(WM_FOCUS_NEXT, IdNoiseEdit, VK_RIGHT);
        return true;
    }
    // The focused widget is normally the line edit inside a CNumEdit, so the search climbs the
    // parents up to the dialog. The noise edit is the special case that leads to the address,
    // giving the order noise, address, port.
    for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<CNumEdit*>(w)) {
            if (edit->ctrlId() == IdNoiseEdit) {
                if (m_Address) m_Address->setFocus(Qt::TabFocusReason);
            } else {
                postMessage(WM_FOCUS_NEXT, static_cast<WPARAM>(edit->ctrlId()), VK_RIGHT);
            }
            return true;
        }
    }
    // No edit holds the focus, so the first entry is tried. If it cannot take the focus nothing
    // moves, but the key is still consumed.
    FocusEntry(0);
    return true;
}

// Returns whether the entry took the focus, which lets OnFocusNext go on to the next one.
// isVisibleTo asks about visibility relative to the dialog, so it also works while the dialog
// itself is hidden. For a CNumEdit the inner line edit must get the focus, as that is where typing
// goes.
bool CAdv_Seting::FocusEntry(int p) {
    if (p < 0 || p >= kFocusCount) return false;
    platform::Window* w = child(kFocusOrder[static_cast<std::size_t>(p)]);
    if (!w || !w->isVisibleTo(this) || !w->isEnabled()) return false;
    if (auto* edit = qobject_cast<CNumEdit*>(w))
        edit->editControl()->setFocus(Qt::TabFocusReason);
    else
        w->setFocus(Qt::TabFocusReason);
    return true;
}

void CAdv_Seting::OnFocusNext(int id, int key) {
    if (key != VK_LEFT && key != VK_RIGHT) return;
    const auto it = std::find(kFocusOrder.begin(), kFocusOrder.end(), id);
    // An unknown id counts as position 0, so a step right from it tries entry 1 first.
    int p = it == kFocusOrder.end() ? 0 : static_cast<int>(it - kFocusOrder.begin());
    const int step = key == VK_LEFT ? -1 : 1;
    // Fields that cannot take the focus (hidden or disabled) are passed over, so that the focus
    // never disappears into an invisible field.
    for (int tries = 0; tries < kFocusCount; ++tries) {
        // Adding kFocusCount keeps the left step from going negative: with ten entries, position 0
        // would go to (0 - 1 + 10) % 10 = 9. The loop tries each entry at most once and ends with
        // the starting one, so it stops even if none can take the focus.
        p = (p + step + kFocusCount) % kFocusCount;
        if (FocusEntry(p)) return;
    }
}

// Unlike OnFocusNext this does not search further: if the entry is hidden or disabled, the focus
// stays where it is. An unknown id selects entry 0.
void CAdv_Seting::OnControlMouseOver(int id) {
    const auto it = std::find(kFocusOrder.begin(), kFocusOrder.end(), id);
    FocusEntry(it == kFocusOrder.end() ? 0 : static_cast<int>(it - kFocusOrder.begin()));
}

void CAdv_Seting::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    // The language is read at each paint, so a switch shows at the next repaint. Child controls
    // are drawn by Qt after their parent and thus appear on top of the picture.
    painter.drawPixmap(0, 0, ChineseUi ? m_bmpChinese : m_bmpEnglish);
}
