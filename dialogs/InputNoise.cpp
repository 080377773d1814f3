/*
 * Edits the second input source, three further values and the noise threshold directly in the
 * stored system bytes. Opening the dialog and RefreshFromDevice copy the bytes into the controls;
 * commands and list messages from the controls lead to the commit methods. Each of these compares
 * the new value with the stored byte, writes it only if it differs and then tells the view, if
 * there is one. Changes therefore take effect at once, and closing the dialog undoes nothing. The
 * threshold lives in unit 5, the other values in unit 2.
 */
#include "dialogs/InputNoise.h"

#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "dialogs/SettingsDialogView.h"
#include "dialogs/SystemUnitBytes.h"
#include "model/Globals.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <array>

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;
using namespace settingsbytes;

// Set when the dialog initialises and cleared by its destructor, so it is null while no dialog is
// open and has to be tested before use.
CInputNoise* OpenAdvancedDialog = nullptr;

namespace {

// The list offers the four sources other than the main one, OFF last. Per main source 0-3: the
// item texts, the item of second-source codes 0-3 (-1: the main source itself) and the code of
// items 0-3.
struct SourceRow {
    const char* cn[4];
    const char* en[4];
    int itemOfCode[4];
    int codeOfItem[4];
};
// The two tables of a row are inverses of each other and must follow the order of its texts. In
// row 0, item 0 ("Phone") stores code 2, and itemOfCode[2] leads back to item 0.
constexpr SourceRow kSourceRows[4] = {
    {{"蓝牙", "低电平", "高电平", "关闭"},
     {"Phone", "AUX", "Hi.Level", "OFF"},
     {-1, 2, 0, 1},
     {2, 3, 1, CInputNoise::kSourceOff}},
    {{"数字", "蓝牙", "低电平", "关闭"},
     {"S/PDIF", "Phone", "AUX", "OFF"},
     {0, -1, 1, 2},
     {0, 2, 3, CInputNoise::kSourceOff}},
    {{"数字", "低电平", "高电平", "关闭"},
     {"S/PDIF", "AUX", "Hi.Level", "OFF"},
     {0, 2, -1, 1},
     {0, 3, 1, CInputNoise::kSourceOff}},
    {{"数字", "蓝牙", "高电平", "关闭"},
     {"S/PDIF", "Phone", "Hi.Level", "OFF"},
     {0, 2, 1, -1},
     {0, 2, 1, CInputNoise::kSourceOff}},
};
constexpr int kOffItem = 3;

constexpr int kEditLimit = 8;
constexpr int kTimeEditLimit = 6;

}  // namespace

CInputNoise::CInputNoise(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {
    const auto& res = platform::Resources::global();
    m_bmpChinese = res.bitmap(kBackgroundCn, platform::Language::Chinese);
    m_bmpEnglish = res.bitmap(kBackgroundEn, platform::Language::English);
}

CInputNoise::~CInputNoise() {
    // The comparison keeps a dialog from clearing the pointer when it already names another one.
    if (OpenAdvancedDialog == this) OpenAdvancedDialog = nullptr;
}

void RunAdvancedSettingsDialog(CSettingsDialogView* view) {
    CInputNoise dialog;
    // Set before the modal loop starts, because the handlers that run inside it pass their changes
    // to the view.
    dialog.m_pView = view;
    dialog.doModal();
}

void CInputNoise::DoDataExchange() {
    m_spDbValue = bind<CNumSpin>(IdDbValueSpin);
    m_spLevel = bind<CNumSpin>(IdLevelSpin);
    m_spTime = bind<CNumSpin>(IdTimeSpin);
    m_edDbValue = bind<CNumEdit>(IdDbValueEdit);
    m_edLevel = bind<CNumEdit>(IdLevelEdit);
    m_edTime = bind<CNumEdit>(IdTimeEdit);
    m_cbSource = bind<CComBoxBtn>(IdSource);
    m_spThreshold = bind<CNumSpin>(IdThresholdSpin);
    m_edThreshold = bind<CNumEdit>(IdThresholdEdit);
}

bool CInputNoise::onInitDialog() {
    DoDataExchange();
    OpenAdvancedDialog = this;
    setWindowTitle(ChineseUi ? QStringLiteral("高级设置") : QStringLiteral("Advanced settings"));
    if (!m_spDbValue || !m_spLevel || !m_spTime || !m_edDbValue || !m_edLevel || !m_edTime ||
        !m_cbSource || !m_spThreshold || !m_edThreshold) {
        qWarning("CInputNoise: template %d lacks a control", IDD);
        return true;
    }

    m_cbSource->SetBitmap(kSourceFace, kSourceFaceHover);
    m_cbSource->CreateDropList(this, kSourceNotifyId);
    m_cbSource->EnableMouseMoveNotify(true);
    // Zero for notify: if the list has to switch the second source off while the dialog opens, the
    // view is not told.
    FillSourceList(Unit2(kMainSource), 0);

    // Ranges and number formats come first, since LoadValues below puts the stored values into
    // controls that must already have them.
    SetupPair(m_spLevel, m_edLevel, 0, 120, 120.0, NUM_LEVEL_DBU_INT, QString(), kEditLimit);
    SetupPair(m_spDbValue, m_edDbValue, 0, 120, 120.0, NUM_LEVEL_INVERTED, QStringLiteral("dB"),
              kEditLimit);
    SetupPair(m_spTime, m_edTime, 2, 30, 1.0, NUM_INT_SCALED, QStringLiteral("s"), kTimeEditLimit);
    SetupPair(m_spThreshold, m_edThreshold, 0, 80, 120.0, NUM_LEVEL_DB, QStringLiteral("dBu"),
              kEditLimit);
    LoadValues();
    setKeyFilter(true);
    return true;
}

void CInputNoise::SetupPair(CNumSpin* spin, CNumEdit* edit, int min, int max, double offset,
                            int type, const QString& suffix, int limit) {
    spin->SetBuddy(edit);
    spin->SetRange32(min, max);
    edit->SetScale(1.0);
    edit->SetOffset(offset);
    edit->SetType(type, suffix);
    edit->SetLimitText(limit);
    edit->setFont(UiFont1);
    edit->editControl()->setFont(UiFont1);
    edit->UpdateText();
}

void CInputNoise::LoadValues() {
    // This order (level, dB value, time, threshold) has to match the values array below, as the
    // two are paired by index.
    const std::array<std::pair<CNumSpin*, CNumEdit*>, 4> pairs{
        std::pair{m_spLevel, m_edLevel}, std::pair{m_spDbValue, m_edDbValue},
        std::pair{m_spTime, m_edTime}, std::pair{m_spThreshold, m_edThreshold}};
    const std::array<int, 4> values{Unit2(kLevelValue), Unit2(kDbValue), Unit2(kTimeValue),
                                    Unit5(kNoiseThreshold)};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [spin, edit] = pairs[i];
        // RefreshFromDevice can also arrive when the template lacked a control, so the pointers
        // are tested again here.
        if (!spin || !edit) continue;
        edit->SetValue(values[i]);
        // A stored byte outside the range is questioned and shown clamped; the byte itself stays
        // as it is until the user commits a value.
        spin->SetPos(values[i]);
    }
}

void CInputNoise::RefreshFromDevice() {
    FillSourceList(Unit2(kMainSource), 1);
    LoadValues();
}

// Rebuilds the list for a main source and selects the stored second source. A main source outside
// 0-3 leaves the list empty. With notify set, the view refills its own source list if a clash
// between the two sources had to be resolved.
void CInputNoise::FillSourceList(int mainSource, int notify) {
    if (!m_cbSource) return;
    m_cbSource->ResetContent();
    const bool known = mainSource >= 0 && mainSource <= 3;
    if (known) {
        const SourceRow& row = kSourceRows[mainSource];
        for (int i = 0; i < 4; ++i)
            m_cbSource->AddString(QString::fromUtf8(ChineseUi ? row.cn[i] : row.en[i]));
    }
    const int second = Unit2(kSecondSource);
    if (second == mainSource) {
        // The second source is never the main one.
        SetUnit2(kSecondSource, kSourceOff);
        if (notify && m_pView) m_pView->FillInputSourceList(mainSource, 1);
        m_cbSource->SetCurSel(kOffItem);
        return;
    }
    if (!known) return;
    // A code above 3 means off. Otherwise the table gives the item: main source 1 with second
    // source 3 selects item 2, "AUX". The -1 entries are not reached, because equal sources
    // returned above.
    m_cbSource->SetCurSel(second > 3 ? kOffItem : kSourceRows[mainSource].itemOfCode[second]);
}

// Turns the chosen item into a source code through the current main source's row: with main source
// 0, item 1 ("AUX") stores code 3. Choosing the source already stored ends here without a call to
// the view.
void CInputNoise::OnSourceSelect() {
    const int mainSource = Unit2(kMainSource);
    if (!m_cbSource || mainSource < 0 || mainSource > 3) return;
    const int item = m_cbSource->GetCurSel();
    if (item < 0 || item > 3) return;
    const int code = kSourceRows[mainSource].codeOfItem[item];
    if (code == Unit2(kSecondSource)) return;
    SetUnit2(kSecondSource, code);
    if (m_pView) m_pView->FillInputSourceList(mainSource, 1);
}

// The edit supplies the value, whichever control of the pair sent the command. An unchanged value
// returns early, so repeated notifications send nothing.
void CInputNoise::CommitUnit2(CNumSpin* spin, CNumEdit* edit, int byte) {
    if (!spin || !edit) return;
    const int value = edit->GetValue();
    if (value == Unit2(byte)) return;
    edit->SetValue(value);
    spin->SetPos(value);
    // The byte is stored before the view is asked to send, so the new value is in place by then.
    SetUnit2(byte, value);
    if (m_pView) m_pView->SendSystemCommand(2, 0);
}

// Unlike CommitUnit2, this takes the value from the spin's position and asks the view for unit 5
// instead of system command 2.
void CInputNoise::CommitThreshold() {
    if (!m_spThreshold || !m_edThreshold) return;
    const int value = m_spThreshold->GetPos();
    if (value == Unit5(kNoiseThreshold)) return;
    SetUnit5(kNoiseThreshold, value);
    if (m_pView) m_pView->RequestSystemUnit5(1);
    m_edThreshold->SetValue(value);
    m_spThreshold->SetPos(value);
}

// The notification code is not examined for these controls: any command from one of them tries a
// commit, and the comparison with the stored byte filters out those without a change.
bool CInputNoise::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    switch (id) {
        case IdThresholdEdit:
        case IdThresholdSpin:
            CommitThreshold();
            return true;
        case IdLevelEdit:
        case IdLevelSpin:
            CommitUnit2(m_spLevel, m_edLevel, kLevelValue);
            return true;
        case IdDbValueEdit:
        case IdDbValueSpin:
            CommitUnit2(m_spDbValue, m_edDbValue, kDbValue);
            return true;
        case IdTimeEdit:
        case IdTimeSpin:
            CommitUnit2(m_spTime, m_edTime, kTimeValue);
            return true;
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

LRESULT CInputNoise::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DROPLIST_SELECT) {
        // wParam carries the id that onInitDialog gave to CreateDropList. Selections with another
        // id are consumed without effect.
        if (wParam == static_cast<WPARAM>(kSourceNotifyId)) OnSourceSelect();
        return 0;
    }
    return Dialog::onMessage(msg, wParam, lParam);
}

bool CInputNoise::preTranslateKey(QKeyEvent* event) {
    // The dialog takes the focus: an edit that had it commits its text, and nothing closes.
    return holdDialogKeys(event);
}

void CInputNoise::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    // Chosen at each paint from the two bitmaps the constructor loaded, and drawn unscaled over
    // what the base class painted.
    const QPixmap& back = ChineseUi ? m_bmpChinese : m_bmpEnglish;
    painter.drawPixmap(0, 0, back);
}
