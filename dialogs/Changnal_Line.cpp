#include "dialogs/Changnal_Line.h"

#include "controls/skin/BitButton.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"

#include <QKeyEvent>
#include <QPainter>

using namespace platform;

namespace {

constexpr int kButtonIds[CChangnal_Line::kButtonCount] = {2839, 2840, 2819, 2820, 2821, 2822,
                                                          2823, 2824, 2825, 2826, 2827, 2828};

// Normal, hover and checked faces per row. The checked faces of CH6 and CH7 are numbered
// crosswise (987 and 986); the pictures match the rows.
constexpr std::array<int, 3> kRowBitmaps[CChangnal_Line::kButtonCount] = {
    {969, 970, 971},    {972, 973, 974},    {975, 976, 977},    {978, 979, 980},
    {981, 982, 983},    {984, 985, 987},    {988, 989, 986},    {990, 991, 992},
    {1193, 1194, 1195}, {1196, 1197, 1198}, {1199, 1200, 1201}, {1202, 1203, 1204},
};

}  // namespace

int CChangnal_Line::ButtonId(int row) {
    return row >= 0 && row < kButtonCount ? kButtonIds[row] : 0;
}

int CChangnal_Line::RowOfButton(int id) {
    for (int row = 0; row < kButtonCount; ++row)
        if (kButtonIds[row] == id) return row;
    return -1;
}

std::array<int, 3> CChangnal_Line::RowBitmaps(int row) {
    return row >= 0 && row < kButtonCount ? kRowBitmaps[row] : std::array<int, 3>{};
}

CChangnal_Line::CChangnal_Line(QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi.load() != 0)) {}

CChangnal_Line::~CChangnal_Line() = default;

bool CChangnal_Line::onInitDialog() {
    m_bmpBack = Resources::global().bitmap(kBackground, language());
    for (int row = 0; row < kButtonCount; ++row) {
        CBitButton* button = bind<CBitButton>(kButtonIds[row]);
        m_btn[row] = button;
        if (!button) continue;
        // The checked set shows the pressed picture in all three states. The buttons start
        // unchecked, as the flags start at 0; every click keeps the two equal.
        const std::array<int, 3> faces = kRowBitmaps[row];
        button->SetBitmaps(faces[0], faces[1], faces[2], faces[2], faces[2], faces[2]);
    }
    return true;
}

bool CChangnal_Line::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    const int row = RowOfButton(static_cast<int>(id));
    if (row >= 0 && code == BN_CLICKED) {
        OnButton(row);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

void CChangnal_Line::OnButton(int row) {
    CBitButton* button = m_btn[row];
    if (!button) return;
    int& flag = CurveVisibilityFlags[static_cast<std::size_t>(row)];
    flag = button->GetCheck() == 0 ? 1 : 0;
    button->SetCheck(flag);
    // The current output's own curve is drawn anyway; another output's needs a redraw.
    if (row != CurrentOutputIndex && m_pOwner) m_pOwner->RefreshChannel();
}

void CChangnal_Line::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        // Owner-drawn buttons are no default push button: Enter and Escape reach OK and Cancel,
        // which do nothing here.
        event->accept();
        return;
    }
    Dialog::keyPressEvent(event);
}

void CChangnal_Line::paintEvent(QPaintEvent*) {
    if (m_bmpBack.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_bmpBack);
}
