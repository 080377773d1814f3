/*
 * Keeps an exclusive choice among three units and draws it with bitmap buttons over a background
 * picture. The choice lives in m_states, and the buttons only mirror it: clicks and the owner's
 * setters both go through SetUnit, which stores the state before touching the button. A click also
 * posts the new choice to the parent, while the setters stay silent. Faces and background follow
 * ChineseUi when they are applied or painted, so a language switch needs SetButtonStates called
 * again.
 */
#include "shell/DelayDlg.h"

#include "controls/skin/BitButton.h"
#include "model/Globals.h"
#include "panels/PanelMessages.h"
#include "platform/Resources.h"

#include <QKeyEvent>
#include <QPainter>

using namespace platform;

namespace {

// The unit buttons' faces per language: unchecked normal, hover, pressed, then the checked set.
struct UnitFaces {
    std::array<int, 3> unchecked;
    std::array<int, 3> checked;
};
// A checked button rests on its unchecked pressed face and shows the unchecked normal one while
// pressed: 4330, 4331, 4332 becomes 4332, 4332, 4330.
constexpr UnitFaces kUnitFacesCn[3] = {
    {{4330, 4331, 4332}, {4332, 4332, 4330}},
    {{4333, 4334, 4335}, {4335, 4335, 4333}},
    {{4336, 4337, 4338}, {4338, 4338, 4336}},
};
constexpr UnitFaces kUnitFacesEn[3] = {
    {{4320, 4321, 4322}, {4322, 4322, 4320}},
    {{4323, 4324, 4325}, {4325, 4325, 4323}},
    {{4326, 4327, 4328}, {4328, 4328, 4326}},
};

constexpr int kUnitIds[3] = {CDelayDlg::IdMilliseconds, CDelayDlg::IdCentimetres,
                             CDelayDlg::IdInches};

// Member order of the buttons.
enum { kPicture, kLink, kMode, kMs, kCm, kInch };

}  // namespace

CDelayDlg::CDelayDlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CDelayDlg::~CDelayDlg() = default;

bool CDelayDlg::onInitDialog() {
    // Must keep the order of the kPicture..kInch enum, since the buttons are later found by that
    // index.
    const int ids[6] = {IdPicture, IdLink, IdMode, IdMilliseconds, IdCentimetres, IdInches};
    for (int i = 0; i < 6; ++i) {
        m_buttons[static_cast<std::size_t>(i)] = bind<CBitButton>(ids[i]);
        if (m_buttons[static_cast<std::size_t>(i)])
            m_buttons[static_cast<std::size_t>(i)]->EnsureSubclassed();
    }
    // Applies states that were set before the buttons existed.
    for (int u = 0; u < 3; ++u) SetUnit(u, m_states[static_cast<std::size_t>(u)]);
    const Resources& res = Resources::global();
    // Both pictures are loaded once, so changing the language only takes a repaint.
    m_bmpChinese = res.bitmap(kBackgroundCn, Language::Chinese);
    m_bmpEnglish = res.bitmap(kBackgroundEn, Language::English);
    SetPictureFaces();
    // Enter and Escape are the pop-up's own.
    setKeyFilter(true);
    return true;
}

CBitButton* CDelayDlg::UnitButton(int unit) const {
    // The units sit together from kMs (3) on: unit 2 gives index 5, the inch button.
    return unit >= 0 && unit < 3 ? m_buttons[static_cast<std::size_t>(kMs + unit)] : nullptr;
}

int CDelayDlg::UnitState(int unit) const {
    return unit >= 0 && unit < 3 ? m_states[static_cast<std::size_t>(unit)] : 0;
}

// Requires unit 0 to 2, as m_states is indexed unchecked. Any nonzero check is stored as 1.
void CDelayDlg::SetUnit(int unit, int check) {
    m_states[static_cast<std::size_t>(unit)] = check ? 1 : 0;
    CBitButton* b = UnitButton(unit);
    if (!b) return;
    const UnitFaces& f = (ChineseUi ? kUnitFacesCn : kUnitFacesEn)[unit];
    const auto& ids = check ? f.checked : f.unchecked;
    b->SetBitmaps(ids[0], ids[1], ids[2]);
    b->SetCheck(check ? 1 : 0);
}

// Sets this unit alone; the other two keep their state, so exclusivity is up to the caller.
void CDelayDlg::SetButton1(int check) {
    SetUnit(0, check);
}

void CDelayDlg::SetButton2(int check) {
    SetUnit(1, check);
}

void CDelayDlg::SetButton3(int check) {
    SetUnit(2, check);
}

void CDelayDlg::SetButtonStates(int ms, int cm, int inch) {
    SetButton1(ms);
    SetButton2(cm);
    SetButton3(inch);
    SetPictureFaces();
    update();
}

void CDelayDlg::SetModeButtonCheck(int check) {
    // No copy is kept, so a call before the button is bound has no effect.
    if (CBitButton* b = m_buttons[kMode]) b->SetCheck(check ? 1 : 0);
}

void CDelayDlg::SetPictureFaces() {
    const bool cn = ChineseUi != 0;
    if (CBitButton* b = m_buttons[kPicture])
        cn ? b->SetBitmaps(1166, 1167, 1168) : b->SetBitmaps(1169, 1170, 1171);
    if (CBitButton* b = m_buttons[kMode])
        cn ? b->SetBitmaps(1146, 1150, 1156, 1160, 1161, 1146)
           : b->SetBitmaps(1157, 1158, 1159, 1162, 1163, 1157);
    if (CBitButton* b = m_buttons[kLink])
        cn ? b->SetBitmaps(1138, 1139, 1140, 1140, 1141, 1138)
           : b->SetBitmaps(1142, 1143, 1144, 1144, 1145, 1142);
}

void CDelayDlg::OnUnitButton(int unit) {
    for (int u = 0; u < 3; ++u) {
        if (u == unit)
            SetUnit(u, 1);
        else if (m_states[static_cast<std::size_t>(u)])
            SetUnit(u, 0);
    }
    // Posted after all three states are updated, so the parent's handler finds the new choice in
    // place.
    if (Window* parent = parentWindow())
        parent->postMessage(WM_STRIP_SELECT, static_cast<WPARAM>(ctrlId()),
                            static_cast<LPARAM>(unit + 1));
}

bool CDelayDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    for (int u = 0; u < 3; ++u) {
        if (static_cast<int>(id) == kUnitIds[u]) {
            if (code == BN_CLICKED) OnUnitButton(u);
            // Other notifications from a unit button are swallowed too.
            return true;
        }
    }
    // The picture buttons do nothing.
    if (id == IdPicture || id == IdMode || id == IdLink) return true;
    return Dialog::onCommand(id, code, lParam);
}

bool CDelayDlg::preTranslateKey(QKeyEvent* event) {
    // The pop-up never closes itself: it takes the focus and the key goes nowhere.
    return holdDialogKeys(event);
}

void CDelayDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& background = ChineseUi ? m_bmpChinese : m_bmpEnglish;
    painter.drawPixmap(0, 0, background);
}
