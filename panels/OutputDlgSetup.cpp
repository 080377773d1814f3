// The output panel's set-up: every control configured as the panel's layout gives it, the
// speaker-position images, the panel's own captions and the lists' texts.
#include "panels/OutputDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/SpinBtn.h"
#include "controls/skin/XPButton.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "platform/DialogItem.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

using platform::RGB;

namespace {

// The texts of the preset-frequency lists: the 31 ISO band centres.
const char* const kIsoTexts[31] = {
    "20Hz",   "25Hz",   "32Hz",    "40Hz",    "50Hz",    "63Hz",    "80Hz",    "100Hz",
    "125Hz",  "160Hz",  "200Hz",   "250Hz",   "315Hz",   "400Hz",   "500Hz",   "630Hz",
    "800Hz",  "1.0KHz", "1.25KHz", "1.6KHz",  "2.0KHz",  "2.5KHz",  "3.15KHz", "4.0KHz",
    "5.0KHz", "6.3KHz", "8.0KHz",  "10.0KHz", "12.5KHz", "16.0KHz", "20.0KHz"};

// Standard, hover and pressed images of each speaker-position button (control id - 4600).
struct PositionImages {
    int id;
    int standard;
};
constexpr PositionImages kPositionImages[] = {
    {4605, 7100}, {4616, 7100}, {4604, 7103}, {4606, 7103}, {4607, 7103}, {4608, 7103},
    {4603, 7106}, {4615, 7106}, {4619, 7106}, {4611, 7110}, {4618, 7110}, {4610, 7113},
    {4612, 7113}, {4613, 7113}, {4614, 7113}, {4609, 7116}, {4617, 7116}, {4620, 7116},
    {4601, 7120}, {4600, 7123}, {4602, 7123}, {4623, 582},  {4621, 585},  {4622, 588}};

// The colour of the panel's own captions over its background.
constexpr platform::COLORREF kStaticText = RGB(154, 161, 174);

}  // namespace

// ---- set-up -------------------------------------------------------------------------------------

void COutputDlg::SetupControls() {
    SetupLimiter();
    SetupPolarityAndLevel();
    SetupDelay();
    m_btnOnOff->SetBitmaps(526, 530, 528, 528, 1307, 526);
    SetupHiddenFields();
    SetupCrossover();
    for (int b = 0; b < kBands; ++b) SetupBand(b);
    // The curve-visibility bar belongs to the dialogs above the panels; the main view adds it.
    m_btnLanguage->SetDisabledBitmaps(797, 796);
    m_btnLanguage->SetCheck(ChineseUi.load());
    m_listDelayUnit->SetBitmap(870, 872);
    m_listDelayUnit->CreateDropList(this, NID_DELAY_UNIT);
    FillDelayUnitList(false);
    m_listDelayUnit->EnableMouseMoveNotify(true);
    m_listDelayUnit->SetCurSel(DelayUnitIndex);
    if (auto* caption = item(IDC_CAPTION)) caption->setFont(UiFont6);
    SetupSpeakerImages();
    // The equaliser buttons carry their lettering; until the view applies the language they show
    // the faces of the language the program started in.
    ApplyLanguageBitmaps(ChineseUi.load() != 0);
    SetupLabels();
}

namespace {

// The limiter codes a processor holds: an attack code 0-206 (0.3 ms to 200 ms) and a release
// index 0-5, besides the program's own default of 20 for both. The hidden spins take every one
// of them, so that loading a processor's limiter never questions its values.
constexpr int kAttackCodeMin = 0;
constexpr int kAttackCodeMax = 206;
constexpr int kReleaseCodeMin = 0;
constexpr int kReleaseCodeMax = 20000;

}  // namespace

void COutputDlg::SetupLimiter() {
    m_spinAttack->SetBuddy(m_editAttack);
    m_spinAttack->SetRange32(kAttackCodeMin, kAttackCodeMax);
    m_editAttack->SetScale(1.0);
    m_editAttack->SetOffset(20.0);
    m_editAttack->SetType(NUM_PHASE_DEG, QString());
    m_editAttack->SetLimitText(6);
    m_editAttack->setFont(UiFont3);
    m_spinRelease->SetBuddy(m_editRelease);
    m_spinRelease->SetRange32(kReleaseCodeMin, kReleaseCodeMax);
    m_editRelease->SetScale(20.0);
    m_editRelease->SetOffset(20.0);
    m_editRelease->SetType(NUM_FREQ_HZ, QString());
    m_editRelease->SetLimitText(6);
    m_editRelease->setFont(UiFont3);
}

void COutputDlg::SetupPolarityAndLevel() {
    m_btnPolarity->SetBitmaps(4380, 4381, 4372, 4372, 4374, 4380);
    m_sliderPolarity->SetBitmapChannel(1175);
    m_sliderPolarity->SetBitmapThumb(1178);
    m_sliderPolarity->SetMargin(28, 47, 15, 0);
    m_sliderPolarity->SetVertical(false);

    m_spinLevel->SetBuddy(m_editLevel);
    m_spinLevel->SetRange32(0, 600);
    m_editLevel->SetScale(0.1);
    m_editLevel->SetOffset(60.0);
    m_editLevel->SetType(NUM_LEVEL_DB, QString());
    m_editLevel->SetLimitText(6);
    m_editLevel->setFont(UiFont3);
    m_editLevel->SetPartner(m_sliderLevel);
    m_sliderLevel->SetBitmapChannel(281, 281);
    m_sliderLevel->SetBitmapThumb(358, 280);
    m_sliderLevel->SetRange(0, 600);
    m_sliderLevel->SetMargin(1, 3, 4, 5);
    m_sliderLevel->SetVertical(false);
}

void COutputDlg::SetupDelay() {
    m_spinDelay->SetBuddy(m_editDelay);
    m_spinDelay->SetRange32(0, 960);
    m_editDelay->SetLimitText(5);
    m_editDelay->SetType(NUM_DELAY_MS, QString());
    m_editDelay->setFont(UiFont3);
    m_spinDelay->SetPos(0);
}

void COutputDlg::SetupHiddenFields() {
    // The second level field.
    m_spinLevel2->SetBuddy(m_editLevel2);
    m_spinLevel2->SetRange32(0, 600);
    m_editLevel2->SetScale(0.1);
    m_editLevel2->SetOffset(60.0);
    m_editLevel2->SetType(NUM_LEVEL_DB, QString());
    m_editLevel2->SetLimitText(6);
    m_editLevel2->setFont(UiFont3);
    m_editLevel2->SetPartner(m_sliderLevel2);
    m_sliderLevel2->SetBitmapChannel(281, 283);
    m_sliderLevel2->SetBitmapThumb(280, 282, true);
    m_sliderLevel2->SetRange(0, 600);
    m_sliderLevel2->SetMargin(11, 4, 1, 4);
    m_sliderLevel2->SetVertical(true);
    m_sliderLevel2->SetBuddy(m_editLevel2);
    m_sliderLevel2->EnableMouseMoveNotify(true);

    // The delay in three units, each edit with its step button and a delay spin.
    static const NumValueType types[3] = {NUM_DELAY_MS, NUM_DELAY_CM, NUM_DELAY_INCH};
    static const char* const suffixes[3] = {"MS", "CM", "INCH"};
    for (int u = 0; u < 3; ++u) {
        CNumEdit* edit = m_editDelayUnits[u];
        CNumSpin* spin = m_spinDelayUnits[u];
        edit->SetType(types[u], QString::fromLatin1(suffixes[u]));
        edit->SetValue(0);
        edit->SetLimitText(10);
        edit->setFont(UiFont3);
        const unsigned stepId = static_cast<unsigned>(IDC_DELAY_MS_STEP + u);
        if (edit->CreateOverlay(stepId, std::make_unique<CSpinBtn>())) {
            if (auto* step = dynamic_cast<CSpinBtn*>(edit->Overlay()))
                step->SetBitmaps(804, 805, 806, 807);
        }
        spin->SetBuddy(edit);
        spin->SetRange32(0, 960);
        spin->SetSpinType(2);
        edit->SetStepSpin(static_cast<int>(stepId), spin);
    }
}

void COutputDlg::FillFamilyList(CComBoxBtn* list) {
    list->ResetContent();
    if (ChineseUi.load() != 0) {
        for (const char* t : {"宁克-锐", "巴特沃斯", "贝塞尔"})
            list->AddString(QString::fromUtf8(t));
    } else {
        for (const char* t : {"Link-Ril", "Butter-W", "Bessel"})
            list->AddString(QString::fromUtf8(t));
    }
}

void COutputDlg::FillSlopeList(CComBoxBtn* list) {
    list->ResetContent();
    for (const char* t :
         {"12dB/Oct", "18dB/Oct", "24dB/Oct", "30dB/Oct", "36dB/Oct", "42dB/Oct", "48dB/Oct"})
        list->AddString(QString::fromLatin1(t));
    list->AddString(ChineseUi.load() != 0 ? QStringLiteral("关闭") : QStringLiteral("OFF"));
}

void COutputDlg::FillDelayUnitList(bool chinese) {
    m_listDelayUnit->ResetContent();
    if (chinese) {
        for (const char* t : {"毫秒", "厘米", "英寸"})
            m_listDelayUnit->AddString(QString::fromUtf8(t));
    } else {
        for (const char* t : {"Ms", "Cm", "Inch"})
            m_listDelayUnit->AddString(QString::fromLatin1(t));
    }
}

void COutputDlg::SetupCrossover() {
    auto selector = [this](CComBoxBtn* list, int notifyId) {
        list->SetBitmap(701, 702);
        list->CreateDropList(this, notifyId);
        list->EnableMouseMoveNotify(true);
    };
    auto isoList = [&](CComBoxBtn* list, int notifyId) {
        selector(list, notifyId);
        list->ResetContent();
        for (const char* t : kIsoTexts) list->AddString(QString::fromLatin1(t));
    };
    auto frequency = [](CNumEdit* edit, CNumSpin* spin) {
        edit->SetType(NUM_FREQ_HZ, QString());
        spin->SetBuddy(edit);
        spin->SetRange32(20, 20000);
        edit->setFont(UiFont3);
        edit->SetLimitText(7);
    };
    // Right after creation the family lists hold the Chinese names whatever the language; the
    // view's start-up applies the language at once.
    auto chineseFamilies = [&](CComBoxBtn* list, int notifyId) {
        selector(list, notifyId);
        list->ResetContent();
        for (const char* t : {"宁克-锐", "巴特沃斯", "贝塞尔"})
            list->AddString(QString::fromUtf8(t));
    };
    chineseFamilies(m_listHpfFamily, NID_HPF_FAMILY);
    isoList(m_listHpfPreset, NID_HPF_PRESET);
    selector(m_listHpfSlope, NID_HPF_SLOPE);
    FillSlopeList(m_listHpfSlope);
    frequency(m_editLpf, m_spinLpf);
    frequency(m_editHpf, m_spinHpf);
    chineseFamilies(m_listLpfFamily, NID_LPF_FAMILY);
    isoList(m_listLpfPreset, NID_LPF_PRESET);
    selector(m_listLpfSlope, NID_LPF_SLOPE);
    FillSlopeList(m_listLpfSlope);
    for (CComBoxBtn* list : {m_listLpfFamily, m_listLpfSlope, m_listHpfFamily, m_listHpfSlope})
        list->SetFonts(&UiFont3, &UiFont3);
}

void COutputDlg::SetupBand(int b) {
    BandControls& c = m_band[b];
    // The value type first, so that the spin steps the edit along the frequency grid.
    c.freq->SetType(NUM_FREQ_INT, QString());
    c.freqSpin->SetBuddy(c.freq);
    c.freqSpin->SetRange32(20, 20000);
    c.freq->setFont(UiFont4);

    c.q->SetType(NUM_Q, QString());
    c.qSpin->SetBuddy(c.q);
    c.qSpin->SetRange32(0, 295);
    c.q->setFont(UiFont4);

    c.gainSpin->SetBuddy(c.gain);
    c.gainSpin->SetRange32(80, 320);
    c.gain->SetScale(0.1);
    c.gain->SetOffset(20.0);
    c.gain->SetType(NUM_DB_TENTH, QString());
    c.gain->setFont(UiFont4);

    c.slider->SetBitmapChannel(615, 610);
    c.slider->SetBitmapThumb(611, 612, true);
    c.slider->SetRange(0, 240);
    c.slider->EnableMouseMoveNotify(true);
    c.slider->SetMargin(4, 4, 1, 4);
    c.slider->SetVertical(true);
    c.slider->SetValueMode(10);
    c.slider->SetBuddy(c.gain);
    c.gain->SetPartner(c.slider);

    c.number->SetFontStyle(c.number->GetText(), 14, RGB(147, 156, 171), 1);

    c.off->SetBitmaps(8832, 8833, 8833, 8830, 8831, 8831);
    c.off->EnableMouseMoveNotify(true);
}

void COutputDlg::SetupSpeakerImages() {
    for (const PositionImages& p : kPositionImages) {
        CBtnPng* button = m_btnPosition[p.id - IDC_POSITION_FIRST];
        if (!button) continue;
        button->LoadImages(p.standard, p.standard + 1, p.standard + 2);
        button->LoadAltImages(p.standard + 2, p.standard + 2, p.standard + 2);
    }
}

void COutputDlg::SetupLabels() {
    // Captions of the panel: light grey on the panel's own background.
    const QColor text = platform::toQColor(kStaticText);
    for (int id = IDC_LABEL_FIRST; id <= IDC_LABEL_LAST; ++id) {
        if (platform::DialogItem* label = item(id)) {
            if (QWidget* w = label->widget()) {
                QPalette pal = w->palette();
                pal.setColor(QPalette::WindowText, text);
                w->setPalette(pal);
                w->setStyleSheet(
                    QStringLiteral("color: %1; background: transparent;").arg(text.name()));
                w->setFont(UiFont4);
            }
        }
    }
    FitCaptionHeights();
    if (platform::DialogItem* caption = item(IDC_CAPTION)) {
        if (QWidget* w = caption->widget())
            w->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    }
}

void COutputDlg::RelabelCaptions() {
    const platform::Language lang = platform::languageFor(ChineseUi.load() != 0);
    for (int id = IDC_LABEL_FIRST; id <= IDC_LABEL_LAST; ++id)
        if (const platform::DialogControl* c = controlTemplate(id))
            setItemText(id, c->text.get(lang));
    FitCaptionHeights();
}

void COutputDlg::FitCaptionHeights() {
    // The caption boxes are drawn for Arial: a Chinese caption falls back to a face whose line
    // reaches a pixel or two lower, and a font that renders a pixel deeper than the layout's
    // measure would cut an English caption's descenders. A caption keeps its place and grows
    // downwards to hold its whole line; below the row captions there is free panel ground.
    for (int id = IDC_LABEL_FIRST; id <= IDC_LABEL_LAST; ++id) {
        platform::DialogItem* caption = item(id);
        auto* label = caption ? caption->widgetAs<QLabel>() : nullptr;
        if (!label) continue;
        const QRect home = controlRect(id);
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect lines =
            QFontMetrics(label->font())
                .boundingRect(QRect(QPoint(0, 0), home.size()), flags, label->text());
        caption->setGeometry(home.x(), home.y(), home.width(),
                             std::max(home.height(), lines.bottom() + 1));
    }
}
