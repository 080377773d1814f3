// The disabled look of every kind of skinned control whose skin gives it no disabled image, as a
// window disabled around it shows it: its own face and lettering (or picture) dimmed. Not a blank
// box, not the enabled look unchanged, and every shape of the enabled look still in its place.
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/SpinBtn.h"
#include "controls/skin/XPButton.h"
#include "controls/skin/xSkinButton.h"

#include "ButtonTestSupport.h"
#include "model/Globals.h"
#include "platform/Theme.h"
#include "tests/support/DisabledLook.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <functional>

using namespace platform;
using namespace skintest;

namespace {

// A panel in the theme's ground colour, as the main window's.
class Panel : public MessageLog {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::current().ground);
    }
};

QImage shot(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct ControlCase {
    const char* name;
    // Makes the control on the panel, set up as its owner in the program does; no disabled image.
    std::function<QWidget*(Window* panel)> make;
};

const ControlCase kControls[] = {
    {"bitmap button lettered face (Recall)",
     [](Window* panel) -> QWidget* {
         auto* b = new CBitButton(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 60, 24), panel, 3001);
         b->SetBitmaps(ChineseUi ? 1232 : 1214, ChineseUi ? 1233 : 1217, ChineseUi ? 1234 : 1216);
         return b;
     }},
    {"bitmap button with caption",
     [](Window* panel) -> QWidget* {
         auto* b = new CBitButton(panel);
         b->Create(ChineseUi ? QStringLiteral("输出") : QStringLiteral("Output"),
                   BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 80, 24), panel, 3002);
         b->SetBitmaps(9761, 9762, 9763);
         b->SetTextColors(RGB(230, 232, 235), RGB(255, 255, 255), RGB(47, 164, 231), 0, 0, 0);
         b->setFont(makeFont(QStringLiteral("Arial"), 14, 700));
         return b;
     }},
    {"title bar button (exit)",
     [](Window* panel) -> QWidget* {
         auto* b = new CBitButton(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 30, 30), panel, 3003);
         b->SetBitmaps(4948, 4949, 4949);
         return b;
     }},
    {"lettered XP button",
     [](Window* panel) -> QWidget* {
         auto* b = new CXPButton(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 80, 20), panel, 3004);
         b->SetBitmaps(9774, 9775, 9776, 9771, 9772, 9773);
         return b;
     }},
    {"PNG button",
     [](Window* panel) -> QWidget* {
         auto* b = new CBtnPng(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 10, 10), panel, 3005);
         b->LoadImages(9781, 9782, 9783);
         b->LoadLanguageImages(9791, 9792, 9793, 9794, 9795, 9796);
         return b;
     }},
    {"skin button",
     [](Window* panel) -> QWidget* {
         auto* b = new CxSkinButton(panel);
         b->Create(QStringLiteral("Start"), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 92, 28),
                   panel, 3006);
         b->LoadSkin(9761, 9763, 9762, 0, 0, 0);
         b->SetCaptionColor(RGB(230, 232, 235));
         return b;
     }},
    {"drop list selector",
     [](Window* panel) -> QWidget* {
         auto* b = new CComBoxBtn(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, QRect(10, 10, 80, 20), panel, 3007);
         b->SetBitmap(1273, 1274);
         b->SetWindowText(ChineseUi ? QStringLiteral("高电平") : QStringLiteral("Hi.Level"));
         return b;
     }},
    {"step button",
     [](Window* panel) -> QWidget* {
         auto* b = new CSpinBtn(panel);
         b->Create(QString(), BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 70, 30), panel, 3008);
         b->SetBitmaps(804, 805, 806, 807);
         b->SetWindowText(QStringLiteral("12.5"));
         return b;
     }},
    {"slider",
     [](Window* panel) -> QWidget* {
         auto* s = new CBitmapSlider(panel);
         s->move(10, 10);
         s->SetBitmapChannel(615, 610);
         s->SetBitmapThumb(611, 612);
         s->SetRange(0, 240);
         s->SetMargin(4, 4, 1, 4);
         s->SetVertical(true);
         s->SetPos(90);
         return s;
     }},
};

class DisabledLook : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void TearDown() override { ChineseUi = 0; }
};

TEST_P(DisabledLook, ADisabledWindowDimsItsControlKeepingEveryShape) {
    const ControlCase& c = kControls[std::get<0>(GetParam())];
    ChineseUi = std::get<1>(GetParam());
    parkPointer();
    Panel panel;
    panel.resize(200, 200);
    panel.setPalette(Theme::current().palette());
    QWidget* control = c.make(&panel);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    pump();
    const QImage enabled = shot(control);
    const bool focused = control->hasFocus();

    // Disabled with its window, as a transfer disables the main view.
    panel.setEnabled(false);
    pump();
    const QImage disabled = shot(control);
    EXPECT_EQ(disabledlook::faults(enabled, disabled), "") << c.name;
    // The two looks side by side, for a person to look at.
    QImage pair(enabled.width() * 2 + 4, enabled.height(), QImage::Format_RGB32);
    pair.fill(Qt::white);
    QPainter(&pair).drawImage(0, 0, enabled);
    QPainter(&pair).drawImage(enabled.width() + 4, 0, disabled);
    pair.save(
        screensFolder() + "/disabled-look-" +
        QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name())
            .section('/', -1) +
        ".png");

    // Enabled again: the enabled look comes back (with the focus the disabling took away).
    panel.setEnabled(true);
    if (focused) control->setFocus();
    pump();
    EXPECT_EQ(shot(control), enabled) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindInBothLanguages, DisabledLook,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kControls))),
                       ::testing::Values(0, 1)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
        std::string name = kControls[std::get<0>(info.param)].name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name + (std::get<1>(info.param) ? "_Chinese" : "_English");
    });

}  // namespace
