// The level-and-delay panel: binding and setting up its controls, its background picture and
// the language switch.
#include "dialogs/Level_Delay_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/SLamp.h"
#include "controls/skin/SpinBtn.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

using namespace platform;

namespace {

// Backgrounds (1248 by 652 pixels).
constexpr int kBackEn = 523;
constexpr int kBackCn = 7030;
// Sliders: the master's vertical channel (the gain strip's 357 lies horizontal), the input and
// output channels and thumbs; 282 is the active thumb of all three.
constexpr int kMasterChannel = 4391;
constexpr int kMasterThumb = 358;
constexpr int kInputChannel = 388;
constexpr int kInputThumb = 387;
constexpr int kOutputChannel = 539;
constexpr int kOutputThumb = 538;
constexpr int kActiveThumb = 282;
// The delay fields' step overlay: idle, down lit, active, up lit.
constexpr int kStepFaces[4] = {800, 801, 802, 803};
// The link mark's picture.
constexpr int kLinkMark = 4392;
// The blank position label, also the face of a cover.
constexpr int kLabelEn = 4200;

constexpr int kMasterMax = 66;
constexpr int kLevelMax = 600;
constexpr int kDelayMax = 960;
constexpr int kLevelTextLimit = 6;
constexpr int kDelayTextLimit = 10;

// Group-link buttons in the order the panel binds them.
constexpr int kGroupLinkOrder[CLevel_Delay_Dlg::kGroupLinks] = {6810, 6800, 6803, 6802, 6801, 6804,
                                                                6807, 6806, 6805, 6808, 6809, 6811};
// The first of each group-link button's six images, by id - 6800.
constexpr int kGroupLinkImages[CLevel_Delay_Dlg::kGroupLinks] = {
    7340, 7400, 7390, 7410, 7350, 7430, 7420, 7440, 7360, 7370, 7330, 7380};

}  // namespace

// ---- creation --------------------------------------------------------------------------------

void CLevel_Delay_Dlg::BindControls() {
    for (int n = 0; n < kGroupLinks; ++n)
        m_btnGroupLink[kGroupLinkOrder[n] - IdGroupLink] = bind<CBtnPng>(kGroupLinkOrder[n]);
    for (int i = 0; i < kOutputs; ++i) m_btnCover[i] = bind<CBitButton>(IdCover + i);
    m_stcLinkMark = item(IdLinkMark);
    m_btnMaster = bind<CBitButton>(IdMasterButton);
    for (int j = 0; j < kInputStrips; ++j) m_btnSource[j] = bind<CBitButton>(IdSourceButton + j);
    for (int i = 0; i < kOutputs; ++i) m_btnPosLabel[i] = bind<CBitButton>(IdPositionLabel + i);
    for (int i = 0; i < kOutputs; ++i) m_lamp[i] = bind<CSLamp>(IdLamp + i);
    for (int n = 0; n < 3; ++n) m_btnUnit[n] = bind<CBitButton>(IdUnitMs + n);
    for (int k = 0; k < kDelayFields; ++k) m_spinDelay[k] = bind<CNumSpin>(IdDelaySpin + k);
    for (int k = 0; k < kDelayFields; ++k) m_editDelay[k] = bind<CNumEdit>(IdDelayEdit + k);
    for (int p = 0; p < kPositions; ++p) m_btnPosition[p] = bind<CBtnPng>(IdPositionButton + p);
    for (int i = 0; i < kOutputs; ++i) m_btnOn[i] = bind<CBitButton>(IdOnButton + i);
    for (int i = 0; i < kOutputs; ++i) m_btnPolarity[i] = bind<CBitButton>(IdPolarityButton + i);
    for (int i = 0; i < kOutputs; ++i) {
        m_editOut[i] = bind<CNumEdit>(IdOutputEdit + i);
        m_spinOut[i] = bind<CNumSpin>(IdOutputSpin + i);
        m_sliderOut[i] = bind<CBitmapSlider>(IdOutputSlider + i);
    }
    for (int j = 0; j < kInputStrips; ++j) {
        m_editIn[j] = bind<CNumEdit>(IdInputEdit + j);
        m_sliderIn[j] = bind<CBitmapSlider>(IdInputSlider + j);
    }
    for (int j = 0; j <= kInputStrips; ++j) m_spinIn[j] = bind<CNumSpin>(IdInputSpin + j);
    m_editMaster = bind<CNumEdit>(IdMasterEdit);
    m_spinMaster = bind<CNumSpin>(IdMasterSpin);
    m_sliderMaster = bind<CBitmapSlider>(IdMasterSlider);
}

namespace {

// The value-type code of a delay unit (1 ms, 2 cm, 3 inch), -1 for any other.
int DelayType(int unit) {
    switch (unit) {
        case 1:
            return NUM_DELAY_MS;
        case 2:
            return NUM_DELAY_CM;
        case 3:
            return NUM_DELAY_INCH;
        default:
            return -1;
    }
}

void SetupLevelField(CNumSpin* spin, CNumEdit* edit, CBitmapSlider* slider, int max, double scale,
                     int type) {
    if (!spin || !edit) return;
    spin->SetBuddy(edit);
    spin->SetRange32(0, max);
    edit->SetScale(scale);
    edit->SetOffset(60.0);
    edit->SetType(type, QString());
    edit->SetLimitText(kLevelTextLimit);
    edit->SetPartner(slider);
}

void SetupSlider(CBitmapSlider* slider, CNumEdit* buddy, int channel, int thumb, int max,
                 const int (&margins)[4]) {
    if (!slider) return;
    slider->SetVertical(true);
    slider->SetBitmapChannel(channel, channel, false);
    slider->SetBitmapThumb(thumb, kActiveThumb, true);
    slider->SetRange(0, max);
    slider->SetMargin(margins[0], margins[1], margins[2], margins[3]);
    slider->SetBuddy(buddy);
    slider->EnableMouseMoveNotify(true);
}

}  // namespace

void CLevel_Delay_Dlg::SetupControls() {
    if (m_stcLinkMark) {
        m_stcLinkMark->hide();
        if (auto* mark = qobject_cast<DialogItem*>(m_stcLinkMark)) {
            if (auto* label = mark->widgetAs<QLabel>()) {
                label->setPixmap(Resources::global().bitmap(kLinkMark, language()));
                label->setScaledContents(true);
            }
        }
    }

    // Master strip.
    SetupLevelField(m_spinMaster, m_editMaster, m_sliderMaster, kMasterMax, 1.0, NUM_GAIN_DB);
    if (m_btnMaster) m_btnMaster->EnableMouseMoveNotify(true);
    SetupSlider(m_sliderMaster, m_editMaster, kMasterChannel, kMasterThumb, kMasterMax,
                {33, 10, 1, 7});

    // Input strips. Strips 4 and 5 (AUX2, AUX3) have no music input behind them: they show the
    // same scale, disabled, and their source buttons get faces of their own.
    for (int j = 0; j < kInputStrips; ++j) {
        SetupLevelField(m_spinIn[j], m_editIn[j], m_sliderIn[j], kLevelMax, 0.1, NUM_LEVEL_DB);
        SetupSlider(m_sliderIn[j], m_editIn[j], kInputChannel, kInputThumb, kLevelMax,
                    {38, 0, 1, 2});
        if (CBitButton* source = m_btnSource[j]) {
            if (j < kSourceButtonsChecked)
                source->SetBitmaps(4810 + j, 4820 + j, 4830 + j, 4830 + j, 4830 + j, 4830 + j);
            else
                source->SetBitmaps(4810 + j, 4820 + j, 4830 + j);
            source->EnableMouseMoveNotify(true);
        }
        if (j >= kDataInputStrips) {
            if (m_editIn[j]) m_editIn[j]->EnableWindow(false);
            if (m_spinIn[j]) m_spinIn[j]->setEnabled(false);
            if (m_sliderIn[j]) m_sliderIn[j]->Enable(false);
        }
    }
    for (int j = 0; j < kInputStrips; ++j) {
        m_rcStripSlot[j][0] = m_sliderIn[j] ? m_sliderIn[j]->geometry() : QRect();
        m_rcStripSlot[j][1] = m_editIn[j] ? m_editIn[j]->geometry() : QRect();
        m_rcStripSlot[j][2] = m_btnSource[j] ? m_btnSource[j]->geometry() : QRect();
    }

    // Output strips.
    for (int i = 0; i < kOutputs; ++i) {
        SetupLevelField(m_spinOut[i], m_editOut[i], m_sliderOut[i], kLevelMax, 0.1, NUM_LEVEL_DB);
        SetupSlider(m_sliderOut[i], m_editOut[i], kOutputChannel, kOutputThumb, kLevelMax,
                    {35, 4, 1, 4});
        if (CBitButton* on = m_btnOn[i]) {
            on->SetBitmaps(529, 530, 531, 526, 527, 528);
            on->SetDisabledBitmaps(4376, 4377);
            on->EnableMouseMoveNotify(true);
        }
        if (CBitButton* polarity = m_btnPolarity[i]) {
            polarity->SetBitmaps(4370, 4371, 4372, 4373, 4374, 4375);
            polarity->SetDisabledBitmaps(4378, 4379);
            polarity->EnableMouseMoveNotify(true);
        }
        if (m_lamp[i]) m_lamp[i]->InitLayout();
        if (m_btnCover[i]) m_btnCover[i]->SetDisabledBitmaps(kLabelEn, kLabelEn);
    }

    // Position and group-link buttons.
    for (int position = 1; position <= kPositions; ++position) {
        CBtnPng* button = PositionButton(position);
        const int n = PositionImageOf(position);
        if (!button || n == 0) continue;
        button->LoadImages(n, n + 1, n + 2);
        button->LoadAltImages(n + 2, n + 2, n + 2);
        button->EnableMouseMoveNotify(true);
    }
    for (int b = 0; b < kGroupLinks; ++b) {
        if (CBtnPng* button = m_btnGroupLink[b]) {
            const int n = kGroupLinkImages[b];
            button->LoadImages(n, n + 1, n + 2);
            button->LoadAltImages(n + 3, n + 4, n + 5);
        }
    }
    const int centreIds[4] = {6053, 6052, IdDelayEdit + 6, IdDelayEdit + 7};
    for (int n = 0; n < 4; ++n) {
        const Window* w = child(centreIds[n]);
        m_rcCentre[n] = w ? w->geometry() : QRect();
    }

    // Delay fields: each with its step overlay, its delay spin and the unit in force.
    const int type = DelayType(DelayUnit);
    for (int k = 0; k < kDelayFields; ++k) {
        CNumEdit* edit = m_editDelay[k];
        CNumSpin* spin = m_spinDelay[k];
        if (!edit || !spin) continue;
        const unsigned overlayId = static_cast<unsigned>(IdDelayOverlay + k);
        edit->CreateOverlay(overlayId, std::make_unique<CSpinBtn>());
        if (auto* overlay = dynamic_cast<CSpinBtn*>(edit->Overlay()))
            overlay->SetBitmaps(kStepFaces[0], kStepFaces[1], kStepFaces[2], kStepFaces[3]);
        edit->SetStepSpin(static_cast<int>(IdDelaySpin + k), spin);
        spin->SetBuddy(edit);
        spin->SetRange32(0, kDelayMax);
        spin->SetSpinType(2);
        edit->SetType(type >= 0 ? type : NUM_DELAY_MS, QString());
        edit->SetLimitText(kDelayTextLimit);
        edit->SetValue(0);
    }

    m_FocusOrder[0] = IdMasterEdit;
    for (int j = 0; j < kInputStrips; ++j) m_FocusOrder[1 + j] = IdInputEdit + j;
    for (int k = 0; k < kDelayFields; ++k) m_FocusOrder[7 + k] = IdDelayEdit + k;
    for (int i = 0; i < kOutputs; ++i) m_FocusOrder[22 + i] = IdOutputEdit + i;
}

// ---- painting --------------------------------------------------------------------------------

namespace {

// The lettering, frames and car outline the panel's picture carries, drawn over the skin's
// background panel once at start.
QPixmap ComposeBackground(QPixmap base, bool chinese) {
    if (base.isNull()) return base;
    QPainter p(&base);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame(82, 87, 95);
    const QColor text(230, 232, 235);
    const QColor dim(150, 156, 165);
    QFont title = makeFont(QStringLiteral("Arial"), 14, 700);
    QFont small = makeFont(QStringLiteral("Arial"), 13, 700);

    auto section = [&](const QRect& r, const QString& caption) {
        p.setPen(QPen(frame, 1));
        p.setBrush(QColor(255, 255, 255, 8));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setFont(title);
        p.setPen(text);
        p.drawText(r.adjusted(8, 2, -8, 0), Qt::AlignLeft | Qt::AlignTop, caption);
    };
    section(QRect(316, 2, 146, 222), chinese ? QStringLiteral("主音量") : QStringLiteral("Master"));
    section(QRect(470, 2, 770, 222), chinese ? QStringLiteral("输入") : QStringLiteral("Inputs"));
    section(QRect(470, 232, 770, 414),
            chinese ? QStringLiteral("输出电平") : QStringLiteral("Output levels"));
    section(QRect(8, 232, 454, 414),
            chinese ? QStringLiteral("输出延时") : QStringLiteral("Output delays"));

    // A channel label under each output strip.
    static constexpr int kStripX[8] = {322, 384, 447, 510, 572, 635, 697, 760};
    p.setFont(small);
    p.setPen(dim);
    for (int i = 0; i < 8; ++i) {
        const QRect r(kStripX[i] * 3 / 2, 627, 60, 14);
        p.drawText(r, Qt::AlignCenter,
                   (chinese ? QStringLiteral("输出%1") : QStringLiteral("OUT%1")).arg(i + 1));
    }

    // The car seen from above, nose at the top.
    const QRectF body(70, 262, 270, 372);
    QPainterPath car;
    car.addRoundedRect(body, 60, 70);
    p.setPen(QPen(frame.lighter(130), 2));
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawPath(car);
    p.setPen(QPen(frame.lighter(120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(100, 300, 210, 90), 20 * 16, 140 * 16);   // windscreen
    p.drawArc(QRectF(110, 520, 190, 70), 200 * 16, 140 * 16);  // rear window
    p.setBrush(frame);
    p.setPen(Qt::NoPen);
    for (const QRectF& wheel : {QRectF(58, 310, 14, 52), QRectF(338, 310, 14, 52),
                                QRectF(58, 520, 14, 52), QRectF(338, 520, 14, 52)})
        p.drawRoundedRect(wheel, 4, 4);
    return base;
}

}  // namespace

void CLevel_Delay_Dlg::ComposeBackgrounds() {
    const Resources& res = Resources::global();
    m_bmpBackEn = ComposeBackground(res.bitmap(kBackEn, Language::English), false);
    m_bmpBackCn = ComposeBackground(res.bitmap(kBackCn, Language::Chinese), true);
}

void CLevel_Delay_Dlg::paintEvent(QPaintEvent*) {
    // The background follows the language at every paint; the controls draw themselves.
    QPainter p(this);
    const QPixmap& back = ChineseUi ? m_bmpBackCn : m_bmpBackEn;
    p.drawPixmap(0, 0, back);
}

// ---- language --------------------------------------------------------------------------------

void CLevel_Delay_Dlg::ApplyLanguage() {
    const bool chinese = ChineseUi != 0;
    if (m_editMaster) m_editMaster->UpdateOffText();
    for (CNumEdit* edit : m_editIn)
        if (edit) edit->UpdateOffText();
    for (int j = 0; j < kSourceButtonsChecked; ++j) {
        if (!m_btnSource[j]) continue;
        if (chinese)
            m_btnSource[j]->SetBitmaps(4850 + j, 4860 + j, 4870 + j, 4870 + j, 4870 + j, 4870 + j);
        else
            m_btnSource[j]->SetBitmaps(4810 + j, 4820 + j, 4830 + j, 4830 + j, 4830 + j, 4830 + j);
    }
    if (m_btnMaster) {
        if (chinese)
            m_btnMaster->SetBitmaps(4900, 4901, 4902, 4903, 4904, 4905);
        else
            m_btnMaster->SetBitmaps(4890, 4891, 4892, 4893, 4894, 4895);
    }
    for (int i = 0; i < kOutputs; ++i) {
        if (m_editOut[i]) m_editOut[i]->UpdateOffText();
        const int label = PositionLabelOf(i, chinese);
        if (m_btnPosLabel[i]) m_btnPosLabel[i]->SetDisabledBitmaps(label, label);
        if (CBitButton* polarity = m_btnPolarity[i]) {
            if (chinese) {
                polarity->SetBitmaps(4380, 4381, 4382, 4383, 4384, 4385);
                polarity->SetDisabledBitmaps(4388, 4389);
            } else {
                polarity->SetBitmaps(4370, 4371, 4372, 4373, 4374, 4375);
                polarity->SetDisabledBitmaps(4378, 4379);
            }
        }
    }
    const int unitBase = chinese ? 4330 : 4320;
    for (int n = 0; n < 3; ++n) {
        if (!m_btnUnit[n]) continue;
        const int first = unitBase + 3 * n;
        m_btnUnit[n]->SetBitmaps(first, first + 1, first + 2, first + 2, first + 2, first + 2);
    }
    for (CNumEdit* edit : m_editDelay)
        if (edit) edit->UpdateOffText();
}
