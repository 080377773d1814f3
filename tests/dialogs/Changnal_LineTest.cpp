// The curve-visibility bar: twelve buttons that toggle the entries of CurveVisibilityFlags and
// ask the output panel to reload when another output's curve changed.
#include "controls/skin/BitButton.h"
#include "dialogs/Changnal_Line.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "tests/dialogs/MixerTestSupport.h"

#include <QTest>

#include <memory>

using namespace mixtest;

namespace {

struct TestOwner : CCurveBarOwner {
    int refreshes = 0;
    void RefreshChannel() override { ++refreshes; }
};

class CurveBarTest : public ModelFixture {
protected:
    // A stand-in for the output panel with the bar where the panel puts it.
    void Build() {
        host = std::make_unique<platform::Window>();
        host->resize(1284, 260);
        bar = new CChangnal_Line(host.get());
        ASSERT_TRUE(bar->create());
        bar->setGeometry(CChangnal_Line::kPanelX, CChangnal_Line::kPanelY, CChangnal_Line::kWidth,
                         CChangnal_Line::kHeight);
        bar->m_pOwner = &owner;
        ASSERT_TRUE(showActive(host.get()));
    }
    void TearDown() override {
        host.reset();
        ModelFixture::TearDown();
    }
    void Click(int row) {
        CBitButton* b = bar->m_btn[row];
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        pump();
    }

    std::unique_ptr<platform::Window> host;
    CChangnal_Line* bar = nullptr;
    TestOwner owner;
};

}  // namespace

TEST_F(CurveBarTest, BuildsInBothLanguagesWithTwelveSkinnedButtons) {
    for (int chinese : {0, 1}) {
        SCOPED_TRACE(chinese);
        ChineseUi = chinese;
        Build();
        EXPECT_EQ(bar->size(), QSize(46, 222));
        int lastBottom = 0;
        for (int row = 0; row < CChangnal_Line::kButtonCount; ++row) {
            SCOPED_TRACE(row);
            CBitButton* b = bar->m_btn[row];
            ASSERT_TRUE(b);
            EXPECT_EQ(b->ctrlId(), CChangnal_Line::ButtonId(row));
            EXPECT_EQ(b->GetCheck(), 0);
            EXPECT_EQ(b->size(), QSize(38, 16));
            EXPECT_TRUE(bar->rect().contains(b->geometry()));
            EXPECT_GE(b->y(), lastBottom) << "top down, without overlap";
            lastBottom = b->geometry().bottom() + 1;
        }
        EXPECT_FALSE(bar->m_bmpBack.isNull());
        EXPECT_TRUE(saveScreen(bar, chinese ? "curve_bar_cn.png" : "curve_bar_en.png"));
        host.reset();
    }
}

// Each click toggles the row's flag and shows it as the check; a row other than the current
// output's asks the panel to reload (rows 8-11 too), the current output's row does not.
TEST_F(CurveBarTest, ClicksToggleTheFlagsAndReloadForOtherOutputs) {
    CurrentOutputIndex = 3;
    Build();
    for (int row = 0; row < CChangnal_Line::kButtonCount; ++row) {
        SCOPED_TRACE(row);
        const int reloads = row == 3 ? 0 : 1;
        owner.refreshes = 0;
        Click(row);
        EXPECT_EQ(CurveVisibilityFlags[row], 1);
        EXPECT_EQ(bar->m_btn[row]->GetCheck(), 1);
        EXPECT_EQ(owner.refreshes, reloads);
        Click(row);
        EXPECT_EQ(CurveVisibilityFlags[row], 0);
        EXPECT_EQ(bar->m_btn[row]->GetCheck(), 0);
        EXPECT_EQ(owner.refreshes, 2 * reloads);
        for (int other = 0; other < CChangnal_Line::kButtonCount; ++other)
            EXPECT_EQ(CurveVisibilityFlags[other], 0) << other;
    }
    Click(0);
    Click(7);
    Click(11);
    EXPECT_EQ(CurveVisibilityFlags, (std::array<int, 12>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// The checked look is the row's third picture, which CH6 and CH7 take crosswise.
TEST_F(CurveBarTest, CheckedButtonsShowTheirPressedPicture) {
    Build();
    for (int row : {0, 5, 6, 11}) Click(row);
    QTest::mouseMove(host.get(), QPoint(5, 250));  // no hover
    pump();
    for (int row : {0, 5, 6, 11}) bar->m_btn[row]->grab();  // draw now
    EXPECT_EQ(bar->m_btn[0]->GetShownBitmap(), 971);
    EXPECT_EQ(bar->m_btn[5]->GetShownBitmap(), 987);
    EXPECT_EQ(bar->m_btn[6]->GetShownBitmap(), 986);
    EXPECT_EQ(bar->m_btn[11]->GetShownBitmap(), 1204);
    bar->m_btn[1]->grab();
    EXPECT_EQ(bar->m_btn[1]->GetShownBitmap(), 972);
    EXPECT_TRUE(saveScreen(bar, "curve_bar_checked.png"));
}

// Enter and Escape neither close the bar nor toggle a button.
TEST_F(CurveBarTest, EnterAndEscapeDoNothing) {
    Build();
    bar->m_btn[0]->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(bar, key);
        QTest::keyClick(bar->m_btn[0], key);
    }
    pump();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnded());
    EXPECT_EQ(CurveVisibilityFlags, (std::array<int, 12>{}));
    EXPECT_EQ(owner.refreshes, 0);
}
