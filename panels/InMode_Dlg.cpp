// The input mode bar: its sockets, their pictures, their check marks by source and mode, and its
// painting over the page's picture.
#include "panels/InMode_Dlg.h"

#include "controls/skin/BtnPng.h"
#include "model/Globals.h"
#include "panels/InPutDlgState.h"
#include "platform/Resources.h"

#include <QKeyEvent>
#include <QPainter>

#include <utility>

using platform::LPARAM;

namespace {

// Each socket: control id, source, English normal/hover/pressed pictures (the pressed one is the
// checked face too) and the Chinese normal picture (0: none; hover and pressed follow it).
struct Socket {
    int id;
    int source;
    int normal;
    int chinese;
};
constexpr Socket kSockets[CInMode_Dlg::kButtonCount] = {
    {CInMode_Dlg::IDC_PHONE, 2, 688, 4454},    {CInMode_Dlg::IDC_HI_LEVEL, 1, 676, 4451},
    {CInMode_Dlg::IDC_AUX1_2CH, 3, 655, 4430}, {CInMode_Dlg::IDC_AUX2_2CH, 4, 658, 4433},
    {CInMode_Dlg::IDC_AUX3_2CH, 5, 661, 4436}, {CInMode_Dlg::IDC_AUX1_4CH, 3, 667, 4439},
    {CInMode_Dlg::IDC_AUX2_4CH, 4, 700, 4442}, {CInMode_Dlg::IDC_AUX3_4CH, 5, 703, 0},
    {CInMode_Dlg::IDC_AUX1_6CH, 3, 670, 4445}, {CInMode_Dlg::IDC_AUX2_6CH, 4, 710, 0},
    {CInMode_Dlg::IDC_DIGITAL, 0, 673, 4448},
};

int IndexOf(int id) {
    for (int i = 0; i < CInMode_Dlg::kButtonCount; ++i)
        if (kSockets[i].id == id) return i;
    return -1;
}

int ModeIndex() {
    const int mode = inputpage::Mode();
    return mode >= 0 && mode <= 2 ? mode : -1;
}

}  // namespace

CInMode_Dlg::CInMode_Dlg(QWidget* parent) : Dialog(IDD, parent) {}

CInMode_Dlg::~CInMode_Dlg() = default;

bool CInMode_Dlg::onInitDialog() {
    for (int i = 0; i < kButtonCount; ++i) m_buttons[i] = bind<CBtnPng>(kSockets[i].id);
    // The picture carries lettering: one per interface language, chosen when painting.
    m_png = platform::Resources::global().png(kBackgroundPng, platform::Language::English);
    m_pngCn = platform::Resources::global().png(kBackgroundPng, platform::Language::Chinese);
    m_nWidth = m_png.isNull() ? kWidth : m_png.width();
    m_nHeight = m_png.isNull() ? kHeight : m_png.height();
    resize(m_nWidth, m_nHeight);
    m_pParent = nullptr;
    LoadButtonImages();
    setFocusPolicy(Qt::ClickFocus);
    setKeyFilter(true);
    return true;
}

void CInMode_Dlg::LoadButtonImages() {
    for (int i = 0; i < kButtonCount; ++i) {
        CBtnPng* button = m_buttons[i];
        if (!button) continue;
        const Socket& s = kSockets[i];
        button->LoadImages(s.normal, s.normal + 1, s.normal + 2);
        button->LoadAltImages(s.normal + 2, s.normal + 2, s.normal + 2);
        if (s.chinese)
            button->LoadLanguageImages(s.chinese, s.chinese + 1, s.chinese + 2, s.chinese + 2,
                                       s.chinese + 2, s.chinese + 2);
    }
}

CBtnPng* CInMode_Dlg::Button(int id) const {
    const int i = IndexOf(id);
    return i < 0 ? nullptr : m_buttons[i];
}

int CInMode_Dlg::SourceOfButton(int id) {
    const int i = IndexOf(id);
    return i < 0 ? -1 : kSockets[i].source;
}

int CInMode_Dlg::CheckedButtonFor(int source, int mode) {
    if (mode < 0 || mode > 2) return 0;
    static constexpr int aux[3][3] = {{IDC_AUX1_2CH, IDC_AUX1_4CH, IDC_AUX1_6CH},
                                      {IDC_AUX2_2CH, IDC_AUX2_4CH, IDC_AUX1_6CH},
                                      {IDC_AUX3_2CH, IDC_AUX1_4CH, 0}};
    switch (source) {
        case 0:
            return IDC_DIGITAL;
        case 1:
            return IDC_HI_LEVEL;
        case 2:
            return IDC_PHONE;
        case 3:
        case 4:
        case 5:
            return aux[source - 3][mode];
        default:
            return 0;
    }
}

int CInMode_Dlg::UncheckedButtonFor(int source, int mode) {
    if (mode < 0 || mode > 2) return 0;
    static constexpr int aux[4][3] = {{IDC_AUX1_2CH, IDC_AUX1_4CH, IDC_AUX1_6CH},
                                      {IDC_AUX2_2CH, IDC_AUX2_4CH, IDC_AUX2_6CH},
                                      {IDC_AUX3_2CH, IDC_AUX3_4CH, 0},
                                      {IDC_AUX1_2CH, 0, 0}};
    switch (source) {
        case 0:
            return IDC_DIGITAL;
        case 1:
            return IDC_HI_LEVEL;
        case 2:
            return IDC_PHONE;
        case 3:
        case 4:
        case 5:
        case 6:
            return aux[source - 3][mode];
        default:
            return 0;
    }
}

void CInMode_Dlg::SetButtonCheck(int id, int check) {
    if (CBtnPng* b = Button(id)) b->SetCheck(check);
}

void CInMode_Dlg::ShowButton(int id, bool show) {
    if (CBtnPng* b = Button(id)) b->ShowButton(show ? 5 : 0);  // SW_SHOW, SW_HIDE
}

void CInMode_Dlg::RedrawButtons() {
    for (int id : {IDC_HI_LEVEL, IDC_AUX1_2CH, IDC_AUX2_2CH, IDC_AUX3_2CH, IDC_AUX1_4CH,
                   IDC_AUX2_4CH, IDC_AUX1_6CH, IDC_DIGITAL, IDC_PHONE})
        if (CBtnPng* b = Button(id)) b->Redraw();
}

void CInMode_Dlg::ShowPhoneButton(int show) {
    ShowButton(IDC_PHONE, show != 0);
}

void CInMode_Dlg::ShowDigitalButton(int show) {
    ShowButton(IDC_DIGITAL, show != 0);
}

void CInMode_Dlg::ShowForMode() {
    const int mode = ModeIndex();
    if (mode < 0) return;
    for (int id : {IDC_AUX1_2CH, IDC_AUX2_2CH, IDC_AUX3_2CH}) ShowButton(id, mode == 0);
    for (int id : {IDC_AUX1_4CH, IDC_AUX2_4CH}) ShowButton(id, mode == 1);
    ShowButton(IDC_AUX1_6CH, mode == 2);
}

void CInMode_Dlg::UncheckAll() {
    for (int id : {IDC_DIGITAL, IDC_HI_LEVEL, IDC_PHONE}) SetButtonCheck(id, 0);
    switch (ModeIndex()) {
        case 0:
            for (int id : {IDC_AUX1_2CH, IDC_AUX2_2CH, IDC_AUX3_2CH}) SetButtonCheck(id, 0);
            break;
        case 1:
            for (int id : {IDC_AUX1_4CH, IDC_AUX2_4CH, IDC_AUX3_4CH}) SetButtonCheck(id, 0);
            break;
        case 2:
            for (int id : {IDC_AUX1_6CH, IDC_AUX2_6CH}) SetButtonCheck(id, 0);
            break;
        default:
            break;
    }
}

void CInMode_Dlg::CheckForSource() {
    UncheckAll();
    if (const int id = CheckedButtonFor(inputpage::Source(), ModeIndex())) SetButtonCheck(id, 1);
}

void CInMode_Dlg::UncheckCurrent() {
    if (const int id = UncheckedButtonFor(inputpage::Source(), ModeIndex())) SetButtonCheck(id, 0);
}

void CInMode_Dlg::OnSourceButton(int id) {
    const int source = SourceOfButton(id);
    if (source < 0) return;
    if (inputpage::Source() != source) {
        UncheckCurrent();
        SetButtonCheck(id, 1);
    }
    if (m_pParent) m_pParent->postMessage(WM_EQ_MODE, 0, source);
}

bool CInMode_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == 0 && SourceOfButton(static_cast<int>(id)) >= 0) {
        OnSourceButton(static_cast<int>(id));
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

bool CInMode_Dlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            // The focus comes back to the bar; neither the bar nor its page closes on these keys
            // (their OK and Cancel do nothing).
            setFocus(Qt::OtherFocusReason);
            return false;
        default:
            return false;
    }
}

void CInMode_Dlg::CaptureBackground(const QImage& ownerPicture) {
    if (ownerPicture.isNull()) return;
    // The owner calls this from its paint, which already repaints the bar wherever the two
    // overlap: asking for another paint of an unchanged picture would start the owner's paint
    // again (the bar is not opaque), and so on without end. Only a picture that changed is shown
    // anew.
    QImage captured = ownerPicture.copy(geometry());
    if (captured == m_background) return;
    m_background = std::move(captured);
    update();
}

void CInMode_Dlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Until the owner has painted there is nothing of it to show under the picture.
    if (!m_background.isNull()) p.drawImage(QPoint(0, 0), m_background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& picture = ChineseUi.load() != 0 && !m_pngCn.isNull() ? m_pngCn : m_png;
    if (!picture.isNull()) p.drawImage(QRect(0, 0, m_nWidth, m_nHeight), picture);
}
