// The transparent radio button: the skin shows around its box and caption, the caption colour
// takes effect at the next paint, clicks check it and clear its group.
#include "controls/skin/ButtonRadio.h"

#include "SkinTestSupport.h"
#include "platform/Dialog.h"
#include "platform/DialogItem.h"

#include <gtest/gtest.h>

#include <QRadioButton>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Each test gets a fresh parent with four radios stacked in creation order, ids 1200 to 1203. The
// rows start at y 10, 40, 70 and 100 and are 24 high, which leaves 6 pixels between them, so a
// click or a pixel count in one rectangle cannot touch its neighbour.
class RadioTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(300, 160);
        for (int i = 0; i < 4; ++i) {
            radios[i] = new CButtonRadio;
            // Two groups: 0-2 and 3.
            const std::uint32_t group = i == 0 || i == 3 ? std::uint32_t(WS_GROUP) : 0u;
            radios[i]->Create(QStringLiteral("Left to right %1").arg(i),
                              WS_VISIBLE | BS_AUTORADIOBUTTON | group,
                              QRect(16, 10 + 30 * i, 200, 24), parent.get(), 1200 + i);
        }
        showAndSettle(parent.get());
    }

    std::unique_ptr<RecordingParent> parent;
    CButtonRadio* radios[4] = {};
};

}  // namespace

TEST_F(RadioTest, TheSkinShowsAroundTheBoxAndCaptionInEveryState) {
    CButtonRadio* r = radios[0];
    // Set once before the loop, so both check states must paint the caption in this colour.
    r->SetTextColor(RGB(255, 255, 0));
    for (int state : {0, 1}) {
        r->SetCheck(state);
        const QImage image = snap(parent.get());
        const QRect g = r->geometry();
        // Beyond the caption and along the top edge nothing but the skin.
        int skin = 0, total = 0;
        // With the rectangle given in SetUp, g runs from x 16 to 215, so the strip is columns 175
        // to 215 over 24 rows: 41 * 24 = 984 pixels. The inner loop head advances total and a
        // match adds 1 to skin, so a single pixel that differs from the skin makes the two counts
        // unequal.
        for (int x = g.right() - 40; x <= g.right(); ++x)
            for (int y = g.top(); y <= g.bottom(); ++y, ++total)
                skin += px(image, x, y) == skinAt(x, y);
        EXPECT_EQ(skin, total) << "state " << state;
        EXPECT_GT(countNear(image, g, RGB(255, 255, 0), 60), 0) << "the caption in its colour";
    }
}

TEST_F(RadioTest, ANewCaptionColourShowsAtTheNextPaint) {
    CButtonRadio* r = radios[1];
    PaintCounter paints(r);
    r->SetTextColor(RGB(255, 0, 255));
    // An update() made inside SetTextColor would only be posted, so the events must run before the
    // count can show that no paint was asked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "no repaint of its own";
    EXPECT_EQ(r->GetTextColor(), RGB(255, 0, 255));
    r->update();
    QCoreApplication::processEvents();
    EXPECT_GT(paints.count, 0);
    EXPECT_GT(countNear(snap(parent.get()), r->geometry(), RGB(255, 0, 255), 60), 0);
}

TEST_F(RadioTest, AClickChecksItClearsItsGroupAndReports) {
    // Radios of both groups start checked, so the click has one check to clear and one to leave
    // alone.
    radios[0]->SetCheck(1);
    radios[3]->SetCheck(1);
    QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(radios[1]->GetCheck(), 1);
    EXPECT_EQ(radios[0]->GetCheck(), 0);
    EXPECT_EQ(radios[3]->GetCheck(), 1) << "another group";
    const auto commands = parent->of(WM_COMMAND);
    // Exactly one command also shows that the two SetCheck calls above sent none. The assertion
    // stops the test here because the next lines read commands[0].
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 1201u);
    EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);

    // Space does the same; a disabled button does nothing.
    radios[2]->setFocus();
    QTest::keyClick(radios[2], Qt::Key_Space);
    EXPECT_EQ(radios[2]->GetCheck(), 1);
    EXPECT_EQ(radios[1]->GetCheck(), 0);
    radios[0]->setEnabled(false);
    // Radio 0 lost its check to the click on radio 1, so a click that got through would show as 1
    // here and as a third command below.
    QTest::mouseClick(radios[0], Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(radios[0]->GetCheck(), 0);
    EXPECT_EQ(parent->of(WM_COMMAND).size(), 2u);
}

TEST_F(RadioTest, ACheckBoxTogglesAndAPlainRadioOnlyReports) {
    // The whole type field is cleared before the new type goes in. With the Win32 values, adding
    // BS_AUTOCHECKBOX (3) to BS_AUTORADIOBUTTON (9) would give 11, which is BS_OWNERDRAW.
    radios[3]->ModifyStyle(BS_TYPEMASK, BS_AUTOCHECKBOX);
    QTest::mouseClick(radios[3], Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(radios[3]->GetCheck(), 1);
    QTest::mouseClick(radios[3], Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(radios[3]->GetCheck(), 0);

    radios[2]->ModifyStyle(BS_TYPEMASK, BS_RADIOBUTTON);
    QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(radios[2]->GetCheck(), 0) << "the owner checks a plain radio button";
    // Two clicks on the check box and one on the plain radio: each reports, whether or not it
    // changed a check.
    EXPECT_EQ(parent->of(WM_COMMAND).size(), 3u);
}

TEST(RadioInDialog, GroupsFollowTheTemplateOrder) {
    DialogTemplate t;
    t.id = 369;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.size = QSize(160, 80);
    t.style = WS_POPUP;
    auto radio = [](int id, int y, std::uint32_t extra) {
        DialogControl c;
        c.id = id;
        c.className = "Button";
        c.text = LangText(QStringLiteral("Choice %1").arg(id));
        c.style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | extra;
        c.rect = QRect(10, y, 100, 10);
        return c;
    };
    // The order of this list defines the groups, since WS_GROUP marks only the first member: 1001
    // and 1002 form one group, 1003 and 1004 the next.
    t.controls = {radio(1001, 5, WS_GROUP), radio(1002, 20, 0), radio(1003, 35, WS_GROUP),
                  radio(1004, 50, 0)};
    Dialog dialog(t);
    ASSERT_TRUE(dialog.create());
    auto* first = dialog.bind<CButtonRadio>(1001);
    auto* second = dialog.bind<CButtonRadio>(1002);
    ASSERT_TRUE(first && second);
    // Both objects are attached to their dialog controls before the test reads the caption and
    // type that came from the template.
    first->EnsureSubclassed();
    second->EnsureSubclassed();
    EXPECT_EQ(second->windowTitle(), "Choice 1002");
    EXPECT_EQ(second->GetButtonType(), unsigned(BS_AUTORADIOBUTTON));
    // A plain radio of the next group.
    auto* plain = dialog.item(1003)->widgetAs<QRadioButton>();
    ASSERT_TRUE(plain);
    // Checked before the click in the first group, so the last expectation can tell whether
    // clearing stops at the WS_GROUP of 1003.
    plain->setChecked(true);

    first->SetCheck(1);
    second->Click();
    EXPECT_EQ(first->GetCheck(), 0);
    EXPECT_EQ(second->GetCheck(), 1);
    EXPECT_TRUE(plain->isChecked());
}
