#include "dialogs/MixInPutCom.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "dialogs/MixPageView.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "platform/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

using namespace platform;

namespace {

// Images of the strips.
constexpr int kThumb = 1305;
constexpr int kThumbActive = 1308;
constexpr int kIdleChannel = 1277;
constexpr int kIdleThumb = 1278;
constexpr int kPlusNormal = 1249, kPlusHover = 1250, kPlusPressed = 1251;
constexpr int kMinusNormal = 1252, kMinusHover = 1253, kMinusPressed = 1254;

// Thumb travel margins of every slider: left, top, right, bottom.
constexpr int kMarginLeft = 5, kMarginTop = 3, kMarginRight = 4, kMarginBottom = 0;

struct NamePair {
    const char* cn;
    const char* en;
};
constexpr NamePair kInputNames[CMixInPutCom::kInputCount] = {
    {"高电平1", "Hi.Level1"},  {"高电平2", "Hi.Level2"}, {"高电平3", "Hi.Level3"},
    {"高电平4", "Hi.Level4"},  {"高电平5", "Hi.Level5"}, {"高电平6", "Hi.Level6"},
    {"高电平7", "Hi.Level7"},  {"高电平8", "Hi.Level8"}, {"AUX1", "AUX1"},
    {"AUX2", "AUX2"},          {"AUX3", "AUX3"},         {"AUX4", "AUX4"},
    {"数字左", "SPDIF-L"},     {"数字右", "SPDIF-R"},    {"蓝牙左", "Bluetooth-L"},
    {"蓝牙右", "Bluetooth-R"},
};

bool ValidInput(int k) {
    return k >= 1 && k <= CMixInPutCom::kInputCount;
}

// The input whose id function gives the id, or 0.
int FindInput(int id, int (*idOf)(int)) {
    for (int k = 1; k <= CMixInPutCom::kInputCount; ++k)
        if (idOf(k) == id) return k;
    return 0;
}

}  // namespace

// ---- ids and names ---------------------------------------------------------------------------
// Up to input 10 the edit, slider and up-down ids step by 2; from input 11 by 4, with a spare
// button's id between the families.

int CMixInPutCom::EditId(int k) {
    if (!ValidInput(k)) return 0;
    return k <= 10 ? 2818 + 2 * (k - 1) : 2860 + 4 * (k - 11);
}

int CMixInPutCom::SliderId(int k) {
    if (!ValidInput(k)) return 0;
    return k <= 10 ? 2837 + 2 * (k - 1) : 2858 + 4 * (k - 11);
}

int CMixInPutCom::SpinId(int k) {
    if (!ValidInput(k)) return 0;
    return k <= 10 ? 2838 + 2 * (k - 1) : 2859 + 4 * (k - 11);
}

int CMixInPutCom::DownId(int k) {
    return ValidInput(k) ? 2881 + k : 0;
}

int CMixInPutCom::UpId(int k) {
    if (!ValidInput(k)) return 0;
    // 2912 is the label of input 1, so the last two plus buttons come after it.
    return k <= 14 ? 2897 + k : 2913 + (k - 15);
}

int CMixInPutCom::IdleSliderId(int k) {
    return ValidInput(k) ? 2929 + k : 0;
}

int CMixInPutCom::LabelId(int k) {
    if (!ValidInput(k)) return 0;
    return k == 1 ? 2912 : 2913 + k;
}

int CMixInPutCom::SpareId(int k) {
    if (!ValidInput(k)) return 0;
    return k <= 9 ? 2819 + 2 * (k - 1) : 2857 + 4 * (k - 10);
}

int CMixInPutCom::SliderChannelBitmap(int k) {
    if (!ValidInput(k)) return 0;
    if (k <= 8) return 1182;
    if (k <= 12) return 1183;
    return k <= 14 ? 1184 : 1185;
}

QString CMixInPutCom::InputName(int k, bool chinese) {
    if (!ValidInput(k)) return {};
    const NamePair& n = kInputNames[k - 1];
    return QString::fromUtf8(chinese ? n.cn : n.en);
}

int CMixInPutCom::InputOfEdit(int id) {
    return FindInput(id, &EditId);
}
int CMixInPutCom::InputOfSlider(int id) {
    return FindInput(id, &SliderId);
}
int CMixInPutCom::InputOfSpin(int id) {
    return FindInput(id, &SpinId);
}
int CMixInPutCom::InputOfDown(int id) {
    return FindInput(id, &DownId);
}
int CMixInPutCom::InputOfUp(int id) {
    return FindInput(id, &UpId);
}
int CMixInPutCom::InputOfSpare(int id) {
    return FindInput(id, &SpareId);
}

// ---- construction and set-up -----------------------------------------------------------------

CMixInPutCom::CMixInPutCom(QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi.load() != 0)) {
    // The template is drawn over the page's picture: in the units of its font the lower rows
    // would fall below the area the view gives the page, out of reach.
    fitUnitsTo(Resources::global().bitmap(kBackgroundEn, Language::English).size());
}

CMixInPutCom::~CMixInPutCom() = default;

bool CMixInPutCom::onInitDialog() {
    BindControls();
    // Enter, Tab, the arrows and Escape of the level edits pass the page's filter first.
    setKeyFilter(true);
    return false;
}

void CMixInPutCom::BindControls() {
    for (int k = 1; k <= kInputCount; ++k) {
        const int i = k - 1;
        m_editMix[i] = bind<CNumEdit>(EditId(k));
        m_sliderMix[i] = bind<CBitmapSlider>(SliderId(k));
        m_spinMix[i] = bind<CNumSpin>(SpinId(k));
        m_btnDown[i] = bind<CBitButton>(DownId(k));
        m_btnUp[i] = bind<CBitButton>(UpId(k));
        m_sliderIdle[i] = bind<CBitmapSlider>(IdleSliderId(k));
        m_btnSpare[i] = bind<CBitButton>(SpareId(k));
        m_labelMix[i] = item(LabelId(k));
    }
}

void CMixInPutCom::Initialize() {
    // 1. The controls (the view normally created the page already).
    if (!isCreated()) create();
    m_initialized = true;

    // 2. Backgrounds.
    const Resources& res = Resources::global();
    m_bmpBackCn = res.bitmap(kBackgroundCn, Language::Chinese);
    m_bmpBackEn = res.bitmap(kBackgroundEn, Language::English);

    // 3. The output the page starts on.
    m_LevelTarget.nOutput = CurrentOutputIndex;

    // 4. Tooltips: the input names in the language of this moment, for good.
    const bool chinese = ChineseUi.load() != 0;
    for (int k = 1; k <= kInputCount; ++k) {
        const QString name = InputName(k, chinese);
        if (CNumEdit* edit = m_editMix[k - 1]) {
            edit->setToolTip(name);
            if (edit->editControl()) edit->editControl()->setToolTip(name);
        }
        if (CBitmapSlider* slider = m_sliderMix[k - 1]) slider->setToolTip(name);
    }

    // 5-10. Images, ranges, fonts and the hidden idle looks.
    SetUpStrips();

    // 11.
    RefreshFromImage();
}

void CMixInPutCom::SetUpStrips() {
    const QFont& font = UiFont3;  // Arial, 14 pixels, weight 400
    for (int k = 1; k <= kInputCount; ++k) {
        const int i = k - 1;
        CNumEdit* edit = m_editMix[i];
        CNumSpin* spin = m_spinMix[i];
        CBitmapSlider* slider = m_sliderMix[i];
        CBitmapSlider* idle = m_sliderIdle[i];

        if (slider) {
            const int channel = SliderChannelBitmap(k);
            slider->SetBitmapChannel(channel, channel, false);
            slider->SetBitmapThumb(kThumb, kThumbActive, false);
        }
        if (idle) {
            idle->SetBitmapChannel(kIdleChannel, 0, false);
            idle->SetBitmapThumb(kIdleThumb, kThumbActive, false);
        }

        if (spin && edit) {
            spin->SetBuddy(edit);
            spin->SetRange32(0, kLevelMax);  // the edit takes the range and shows 0
        }
        if (edit) {
            edit->SetScale(1.0);
            edit->SetType(NUM_INT_PLAIN, QString());
            edit->SetPartner(slider);
            edit->setFont(font);
            // The inner control keeps the font its own style sheet resolved at creation.
            if (QLineEdit* control = edit->editControl()) control->setFont(font);
            edit->UpdateText();
        }
        if (slider) {
            slider->SetValueMode(33);
            slider->SetVertical(false);
            slider->SetRange(0, kLevelMax, false);
            slider->SetMargin(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
            slider->SetBuddy(edit);
        }
        if (DialogItem* label = m_labelMix[i]) {
            label->setFont(font);
            if (QWidget* w = label->widget()) {
                w->setFont(font);
                // The value shows in grey straight on the page's picture.
                w->setStyleSheet(
                    QStringLiteral("color: rgb(126, 128, 130); background: transparent;"));
            }
        }
        if (idle) {
            idle->SetValueMode(33);
            idle->SetVertical(false);
            idle->SetRange(0, kLevelMax);
            idle->SetMargin(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
        }
        if (m_btnUp[i]) m_btnUp[i]->SetBitmaps(kPlusNormal, kPlusHover, kPlusPressed);
        if (m_btnDown[i]) m_btnDown[i]->SetBitmaps(kMinusNormal, kMinusHover, kMinusPressed);
    }
    for (int i = 0; i < kInputCount; ++i) {
        if (m_sliderIdle[i]) m_sliderIdle[i]->hide();
        if (m_labelMix[i]) m_labelMix[i]->hide();
    }
}

// ---- refresh ---------------------------------------------------------------------------------

int CMixInPutCom::RefreshFromImage() {
    const int o = CurrentOutputIndex;
    m_pCurOutput = m_pKTVData ? m_pKTVData->GetOutput(o) : nullptr;
    if (o < 0 || o >= OutputBlockCount) return 1;  // no such output: nothing to show

    // The output's record: the processor's levels with the user's changes over them.
    std::array<int, kInputCount> levels{};
    if (m_pCurOutput)
        for (int k = 1; k <= kInputCount; ++k) levels[k - 1] = m_pCurOutput->GetMixIn(k);

    for (int k = 1; k <= kInputCount; ++k) {
        const int i = k - 1;
        const int level = levels[i];
        m_nMixLevel[i] = level;
        if (m_spinMix[i] && !m_spinMix[i]->SetPos(level)) {
            // The user chose to restore the processor's default data.
            if (m_pView) m_pView->SendCommand98();
            return 0;
        }
        if (m_editMix[i]) m_editMix[i]->SetValue(level);
        // A refused level shows cut into the range, as the edit shows it.
        const int shown = std::clamp(level, 0, kLevelMax);
        if (m_sliderMix[i]) m_sliderMix[i]->SetValue(shown);
        if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(shown);
        CopyEditTextToLabel(k);
    }
    return 1;
}

void CMixInPutCom::CopyEditTextToLabel(int k) {
    if (!ValidInput(k)) return;
    DialogItem* label = m_labelMix[k - 1];
    CNumEdit* edit = m_editMix[k - 1];
    if (label && edit) label->setText(edit->GetWindowText());
}

void CMixInPutCom::RefreshRouteCells() {
    for (CRouteMixCom& cell : m_RouteCell) cell.Refresh();
}

// ---- input groups ----------------------------------------------------------------------------

void CMixInPutCom::ShowInputMode(int mode) {
    int first = 0;
    int last = -1;
    switch (mode) {
        case 0:  // S/PDIF left and right
            first = 13, last = 14;
            break;
        case 1:  // high-level inputs 1-6
            first = 1, last = 6;
            break;
        case 2:  // Bluetooth left and right
            first = 15, last = 16;
            break;
        case 3:  // high-level inputs 7 and 8, AUX 1-4
            first = 7, last = 12;
            break;
        default:
            return;
    }
    for (int k = 1; k <= kInputCount; ++k) {
        const int i = k - 1;
        const bool active = k >= first && k <= last;
        QWidget* activeLook[] = {m_editMix[i], m_btnDown[i], m_btnUp[i], m_sliderMix[i]};
        QWidget* idleLook[] = {m_sliderIdle[i], m_labelMix[i]};
        for (QWidget* w : activeLook)
            if (w) w->setVisible(active);
        for (QWidget* w : idleLook)
            if (w) w->setVisible(!active);
    }
}

// ---- painting --------------------------------------------------------------------------------

void CMixInPutCom::paintEvent(QPaintEvent*) {
    // The language of this moment chooses the picture, so a switch shows at the next repaint.
    const QPixmap& back = ChineseUi.load() != 0 ? m_bmpBackCn : m_bmpBackEn;
    QPainter p(this);
    p.drawPixmap(0, 0, back);
    // The lower rows of the template lie below the picture; there the page shows the theme's
    // ground rather than whatever was drawn before.
    const QRegion rest = QRegion(rect()) - QRegion(QRect(QPoint(0, 0), back.size()));
    for (const QRect& r : rest) p.fillRect(r, Theme::current().ground);
    DrawInputNames(p, ChineseUi.load() != 0);
}

void CMixInPutCom::DrawInputNames(QPainter& p, bool chinese) {
    // Each strip's name stands before its level edit, in the picture's language; the tooltips
    // keep the language they were made in.
    p.setFont(UiFont3);
    p.setPen(Theme::current().text);
    for (int k = 1; k <= kInputCount; ++k) {
        const QRect edit = InputNameRect(k);
        if (edit.isEmpty()) continue;
        p.drawText(edit, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   InputName(k, chinese));
    }
}

QRect CMixInPutCom::InputNameRect(int k) const {
    CNumEdit* edit = ValidInput(k) ? m_editMix[k - 1] : nullptr;
    if (!edit || edit->isHidden()) return {};
    // From the column's left edge (the page's left edge, or past the left column's plus
    // button) to a small gap before the edit.
    constexpr int kGap = 8;
    int left = kGap;
    if (k % 2 == 0) {
        if (CBitButton* plus = m_btnUp[k - 2])
            left = std::max(left, plus->geometry().right() + 1 + kGap);
        if (CBitmapSlider* slider = m_sliderMix[k - 2])
            left = std::max(left, slider->geometry().right() + 1 + kGap);
    }
    return QRect(QPoint(left, edit->y() - 2),
                 QPoint(edit->x() - kGap, edit->geometry().bottom() + 2));
}
