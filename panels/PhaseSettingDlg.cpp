/*
 * Runs the modal window with the phase and frequency sliders and the polarity button of one
 * output. onInitDialog binds the three controls and sets up the sliders; until then their pointers
 * are null, so the later methods check them first. The owner sets the output data, channel index
 * and position name from outside. RefreshPhase carries the output's values to the controls, while
 * painting reads the index and name directly. Nothing here writes back to the output data.
 */
#include "panels/PhaseSettingDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/value/ControlMessages.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "platform/Gdi.h"

#include <QKeyEvent>
#include <QPainter>

#include <utility>

using platform::Language;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace {

// Polarity faces (normal, hover, pressed) by language and polarity.
struct PolarityFaces {
    int normal, hover, pressed;
};
// The resting and pressed pictures trade places between the polarities: in Chinese 4380 rests and
// 4383 is pressed for normal, and the reverse for inverted.
constexpr PolarityFaces kInvertedCn{4383, 4384, 4380};
constexpr PolarityFaces kNormalCn{4380, 4381, 4383};
constexpr PolarityFaces kInvertedEn{4373, 4374, 4370};
constexpr PolarityFaces kNormalEn{4370, 4371, 4373};

// Slider pictures.
constexpr int kPhaseChannel = 1205, kPhaseThumb = 1177;
constexpr int kFreqChannel = 1175, kFreqThumb = 1206;
// Position 0 stands for 20, so the range 0-180 reads as 20-200 and 0-19980 as 20-20000.
constexpr int kValueModeFrom20 = 34;

}  // namespace

CPhaseSettingDlg::CPhaseSettingDlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {
    const auto& res = platform::Resources::global();
    // Both languages are loaded once, so paintEvent can follow a language switch without
    // reloading.
    m_bmpBackCn = res.bitmap(kBackgroundCn, Language::Chinese);
    m_bmpBackEn = res.bitmap(kBackgroundEn, Language::English);
}

CPhaseSettingDlg::~CPhaseSettingDlg() = default;

bool CPhaseSettingDlg::onInitDialog() {
    m_sldFreq = bind<CBitmapSlider>(IdFreqSlider);
    m_sldPhase = bind<CBitmapSlider>(IdPhaseSlider);
    m_btnPolarity = bind<CBitButton>(IdPolarity);
    if (!m_sldFreq || !m_sldPhase || !m_btnPolarity) {
        qWarning("CPhaseSettingDlg: template %d lacks a control", IDD);
        return true;
    }

    // The attack thumb is drawn through a mask of its corner colour.
    m_sldPhase->SetBitmapChannel(kPhaseChannel);
    m_sldPhase->SetBitmapThumb(kPhaseThumb, 0, true);
    m_sldPhase->SetRange(0, 180);
    m_sldPhase->SetValueMode(kValueModeFrom20);
    m_sldPhase->SetMargin(27, 61, 25, 0);
    m_sldPhase->SetVertical(false);
    m_sldPhase->EnableMouseMoveNotify(true);

    m_sldFreq->SetBitmapChannel(kFreqChannel);
    m_sldFreq->SetBitmapThumb(kFreqThumb);
    m_sldFreq->SetRange(0, 19980);
    m_sldFreq->SetValueMode(kValueModeFrom20);
    m_sldFreq->SetMargin(27, 61, 28, 0);
    m_sldFreq->SetVertical(false);
    m_sldFreq->EnableMouseMoveNotify(true);

    ApplyLanguage();
    setKeyFilter(true);
    return true;
}

// On the first run doModal creates the dialog and onInitDialog applies the language; a later run
// skips that step, so it is done here. Slider values are not reloaded: that takes a call to
// RefreshPhase.
int CPhaseSettingDlg::RunModal() {
    if (isCreated()) ApplyLanguage();
    return doModal();
}

void CPhaseSettingDlg::ApplyLanguage() {
    setWindowTitle(ChineseUi ? QStringLiteral("相位设置") : QStringLiteral("Sets of Phase"));
    SetPolarityBitmaps();
    update();
}

void CPhaseSettingDlg::SetPolarityBitmaps() {
    if (!m_btnPolarity) return;
    // Without output data the button shows the normal polarity.
    const bool inverted = m_pOutData && m_pOutData->GetPolarity() != 0;
    const PolarityFaces& f =
        ChineseUi ? (inverted ? kInvertedCn : kNormalCn) : (inverted ? kInvertedEn : kNormalEn);
    m_btnPolarity->SetBitmaps(f.normal, f.hover, f.pressed);
}

// Slider values arrive only once onInitDialog has bound the sliders; an earlier call leaves no
// trace on them.
void CPhaseSettingDlg::RefreshPhase() {
    SetPolarityBitmaps();
    if (!m_pOutData) return;
    // A code the slider cannot show is kept within its travel.
    for (auto [slider, value] : {std::pair{m_sldPhase, m_pOutData->GetLimitAttack()},
                                 std::pair{m_sldFreq, m_pOutData->GetLimitRelease()}}) {
        if (!slider) continue;
        slider->SetValue(value);
        slider->SetPos(slider->GetPos());
    }
}

QString CPhaseSettingDlg::ChannelText() const {
    // The index counts from 0, so 0 gives "CH1". The name is appended after arg() has run, so a
    // "%1" inside it stays as typed.
    return QStringLiteral("CH%1  ").arg(m_nChannel + 1) + m_strPosition;
}

LRESULT CPhaseSettingDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The sliders report, but nothing here acts on their moves yet.
    if (msg == WM_SLIDER_TRACKING || msg == WM_SLIDER_CHANGED) return 0;
    return Dialog::onMessage(msg, wParam, lParam);
}

bool CPhaseSettingDlg::preTranslateKey(QKeyEvent* event) {
    // Not a dialog key here: the dialog keeps the keyboard and stays open.
    return holdDialogKeys(event);
}

void CPhaseSettingDlg::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    const QPixmap& back = ChineseUi ? m_bmpBackCn : m_bmpBackEn;
    if (!back.isNull()) painter.drawPixmap(0, 0, back);
    painter.setFont(UiFont6);
    painter.setPen(platform::toQColor(kTextColor));
    // The box runs from (280, 40) to the window's lower right corner; the text is drawn after the
    // background so that it lies on top.
    platform::CRect box(kTextX, kTextY, width(), height());
    // The position name comes from the button caption, where "&&" stands for one ampersand.
    platform::drawText(painter, box, ChannelText(),
                       platform::DT_LEFT | platform::DT_TOP | platform::DT_SINGLELINE);
}
