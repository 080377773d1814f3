// The System page: its controls and how it loads the outputs, the noise gate and its own
// compressor values in both languages; each family's edits reaching the data objects and the
// outputs of the link group; the keys that must not close it.
#include "dialogs/CurSYSDlg.h"

#include "SystemPageFixture.h"
#include "controls/skin/FontStatic.h"
#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "controls/value/ValueType.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace systempagetest;
using platform::CBN_SELCHANGE;
using platform::MAKEWPARAM;
using platform::WM_COMMAND;

namespace {

class SystemPageTest : public ModelTest {
protected:
    // The page over the data set, created (controls built and loaded) but not shown.
    CCurSYSDlg& Open() {
        page = std::make_unique<CCurSYSDlg>();
        page->m_pKTVData = data.get();
        EXPECT_TRUE(page->create());
        return *page;
    }
    // Shown and active, for keys and focus.
    CCurSYSDlg& OpenShown() {
        Open();
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        return *page;
    }
    QString Text(int id) const { return page->Edit(id)->GetWindowText(); }
    // One arrow step of the spin bound to the edit, as the Up or Down key in the edit gives it.
    void Step(int editId, Qt::Key key) { QTest::keyClick(page->Edit(editId)->editControl(), key); }
    // Types a text into the edit and leaves it with Enter.
    void Type(int editId, const QString& text) {
        QLineEdit* e = page->Edit(editId)->editControl();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        pump();
    }
    CKTV_OutData* Out(int k) { return data->GetOutput(k); }
    void TearDown() override {
        page.reset();
        ModelTest::TearDown();
    }
    std::unique_ptr<CCurSYSDlg> page;
};

// ---- layout and loading ---------------------------------------------------------------------

TEST_F(SystemPageTest, EveryControlIsBoundAndSetUp) {
    CCurSYSDlg& p = Open();
    EXPECT_EQ(p.windowTitle(), "System");
    struct Family {
        int edit, spin, type, min, max;
        QString suffix;
    };
    const Family families[] = {
        {5620, 5650, NUM_LEVEL_DBU, 0, 420, ""},      {5630, 5660, NUM_TIME_FINE_MS, 0, 206, ""},
        {5700, 5710, NUM_INT_SUFFIX, 50, 5000, "ms"}, {9500, 9540, NUM_LEVEL_DBU, 0, 360, ""},
        {9510, 9550, NUM_RATIO, 1, 191, ""},          {9520, 9560, NUM_TIME_FINE_MS, 0, 206, ""},
        {9530, 9570, NUM_INT_SUFFIX, 50, 5000, "ms"},
    };
    for (int k = 0; k < 8; ++k) {
        for (const Family& f : families) {
            SCOPED_TRACE(f.edit + k);
            CNumEdit* e = p.Edit(f.edit + k);
            CNumSpin* s = p.Spin(f.spin + k);
            ASSERT_TRUE(e && s);
            EXPECT_EQ(s->GetBuddy(), e);
            EXPECT_EQ(e->GetType(), f.type);
            EXPECT_EQ(e->GetSuffix(), f.suffix);
            EXPECT_EQ(e->GetMin(), f.min);
            EXPECT_EQ(e->GetMax(), f.max);
            if (f.type == NUM_LEVEL_DBU) {
                EXPECT_DOUBLE_EQ(e->GetScale(), 0.1);
                EXPECT_DOUBLE_EQ(e->GetOffset(), 30.0);
            }
            // The spin sits at the edit's right end.
            EXPECT_EQ(s->geometry().right(), e->geometry().right() + s->width());
            EXPECT_EQ(s->geometry().top(), e->geometry().top());
        }
        CCOM_EXT_LIMStatic* c = p.Curve(k);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->GetMode(), 3);
        EXPECT_EQ(c->GetChannel(), k);
        EXPECT_EQ(c->GetOutput(), Out(k));
        EXPECT_FALSE(c->GetPlotRect().IsRectEmpty());
    }
    CNumEdit* gate = p.Edit(2059);
    ASSERT_TRUE(gate && p.Spin(2060));
    EXPECT_EQ(gate->GetType(), NUM_LEVEL_DB);
    EXPECT_EQ(gate->GetMax(), 100);
    EXPECT_DOUBLE_EQ(gate->GetOffset(), 120.0);
    // At most eight typed characters.
    gate->editControl()->setFocus();
    gate->editControl()->clear();
    QTest::keyClicks(gate->editControl(), "-100.0dB123");
    EXPECT_EQ(gate->editControl()->text(), "-100.0dB");

    // Labels: height 15; the row labels left-aligned, the two captions above not.
    for (int id : {5600, 5601, 5602, 5603, 5604, 5605, 9136, 9137}) {
        ASSERT_TRUE(p.Label(id));
        EXPECT_EQ(p.Label(id)->GetFontHeight(), 15);
        EXPECT_TRUE(p.Label(id)->IsAlignLeft()) << id;
    }
    for (int id : {2061, 2062}) {
        EXPECT_EQ(p.Label(id)->GetFontHeight(), 15);
        EXPECT_FALSE(p.Label(id)->IsAlignLeft());
    }
    EXPECT_EQ(p.Label(5601)->GetText(), "At.Time");
    EXPECT_EQ(p.Label(2062)->GetText(), "NoiseGate");
    // The group captions show a doubled ampersand as one.
    auto* group = p.item(5610)->widgetAs<QGroupBox>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "CH1  Limiter &&Compression");
    EXPECT_EQ(p.item(5617)->text(), "CH8  Limiter && Compression");
    // The twelve extra lists are hidden and empty; the source list is shown and empty.
    for (int j = 0; j < 6; ++j) {
        for (int id : {9130 + j, 5640 + j}) {
            ASSERT_TRUE(p.item(id));
            EXPECT_TRUE(p.item(id)->isHidden());
            EXPECT_EQ(p.item(id)->widgetAs<QComboBox>()->count(), 0);
        }
    }
    EXPECT_FALSE(p.item(2063)->isHidden());
    EXPECT_EQ(p.item(2063)->widgetAs<QComboBox>()->count(), 0);
    // The page has no OK or Cancel button.
    EXPECT_EQ(p.item(platform::IDOK), nullptr);
    EXPECT_EQ(p.item(platform::IDCANCEL), nullptr);
}

TEST_F(SystemPageTest, LoadsEachOutputsLimiterAndThePagesCompressor) {
    for (int k = 0; k < 8; ++k) {
        Out(k)->SetLimitThreshold(100 + 40 * k);
        Out(k)->SetLimitAttack(3 + k);
        Out(k)->SetLimitRelease(20 + 100 * k);
    }
    Out(7)->SetLimitThreshold(420);
    Out(6)->SetLimitThreshold(0);
    data->GetMusicIn(0)->SetThreshold(0);
    CCurSYSDlg& p = Open();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.Spin(5650 + k)->Position(), Out(k)->GetLimitThreshold());
        EXPECT_EQ(p.Spin(5660 + k)->Position(), 3 + k);
        // The release is shown 50 higher than stored.
        EXPECT_EQ(p.Spin(5710 + k)->Position(), 20 + 100 * k + 50);
        EXPECT_EQ(p.Curve(k)->GetThreshold(), Out(k)->GetLimitThreshold());
        // Every output opens with the page's own compressor values.
        EXPECT_EQ(Text(9500 + k), "0.0dBu");
        EXPECT_EQ(Text(9520 + k), "14ms");
        EXPECT_EQ(Text(9530 + k), "200ms");
        EXPECT_EQ(Text(9510 + k), "4.0:1");
    }
    EXPECT_EQ(Text(5700), "70ms");
    EXPECT_EQ(Text(5620), "-20.0dBu");
    EXPECT_EQ(Text(5627), "12.0dBu");
    EXPECT_EQ(Text(5626), "-30.0dBu");
    EXPECT_EQ(Text(5630), "0.6ms");
    EXPECT_EQ(Text(5637), "4ms");
    EXPECT_EQ(Text(2059), "OFF");
}

TEST_F(SystemPageTest, ChineseChangesOnlyTheTitleAndTheOffText) {
    ChineseUi = 1;
    data->GetMusicIn(0)->SetThreshold(0);
    CCurSYSDlg& p = Open();
    EXPECT_EQ(p.windowTitle(), QString::fromUtf8("系统"));
    EXPECT_EQ(Text(2059), QString::fromUtf8("关闭"));
    EXPECT_EQ(p.Label(5600)->GetText(), "Level");
    EXPECT_EQ(p.Label(9137)->GetText(), "Ratio");
    EXPECT_EQ(p.item(5611)->text(), "CH2  Limiter && Compression");
    p.show();
    pump();
    saveScreen(&p, "system_page_cn");
}

TEST_F(SystemPageTest, AStoredValueOutOfRangeIsAskedAboutAndShownClamped) {
    data->GetMusicIn(0)->SetThreshold(150);
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox, platform::IDYES);
    CCurSYSDlg& p = Open();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], CNumSpin::kRestoreQuestion);
    // Whatever the answer, loading goes on and the value is shown clamped; the stored one stays.
    EXPECT_EQ(Text(2059), "-20.0dB");
    EXPECT_EQ(data->GetMusicIn(0)->GetThreshold(), 150);
    EXPECT_EQ(p.Spin(5657)->Position(), 420);
}

// ---- editing ---------------------------------------------------------------------------------

TEST_F(SystemPageTest, LimiterThresholdStepFollowsTheLinkGroup) {
    // Each output its own values while unlinked, then CH1 and CH3 linked.
    Out(0)->SetLimitThreshold(300);
    Out(0)->SetLimitAttack(40);
    Out(0)->SetLimitRelease(500);
    Out(2)->SetLimitThreshold(200);
    Out(2)->SetLimitAttack(10);
    Out(2)->SetLimitRelease(100);
    Out(1)->SetLimitThreshold(250);
    SetGroups({0, 1, 0, 3, 4, 5, 6, 7});

    CCurSYSDlg& p = Open();
    DeviceOnline = 1;
    Step(5620, Qt::Key_Up);
    EXPECT_EQ(Out(0)->GetLimitThreshold(), 301);
    EXPECT_EQ(Text(5620), "0.1dBu");
    EXPECT_TRUE(Out(0)->IsLimiterChanged());
    // The setter copied CH1's limiter to CH3; the page shows CH3's threshold and curve again.
    EXPECT_EQ(Out(2)->GetLimitThreshold(), 301);
    EXPECT_EQ(Out(2)->GetLimitAttack(), 40);
    EXPECT_EQ(Out(2)->GetLimitRelease(), 500);
    EXPECT_EQ(p.Spin(5652)->Position(), 301);
    EXPECT_EQ(p.Curve(2)->GetThreshold(), 301);
    EXPECT_EQ(p.Curve(0)->GetThreshold(), 301);
    // Other groups keep theirs.
    EXPECT_EQ(Out(1)->GetLimitThreshold(), 250);
    EXPECT_EQ(p.Spin(5651)->Position(), 250);
    EXPECT_FALSE(Out(1)->IsLimiterChanged());

    // Down to the range's bottom: the output reports no compressor, so nothing holds it up.
    p.Spin(5650)->SetPos(1);
    Step(5620, Qt::Key_Down);
    Step(5620, Qt::Key_Down);
    EXPECT_EQ(Out(0)->GetLimitThreshold(), 0);
    EXPECT_EQ(Text(5620), "-30.0dBu");
}

TEST_F(SystemPageTest, OfflineEditsAreStoredButNotMarked) {
    CCurSYSDlg& p = Open();
    Step(5623, Qt::Key_Down);
    EXPECT_EQ(Out(3)->GetLimitThreshold(), 419);
    EXPECT_FALSE(Out(3)->IsLimiterChanged());
    EXPECT_EQ(p.Curve(3)->GetThreshold(), 419);
}

TEST_F(SystemPageTest, LimiterAttackStaysWithItsOutput) {
    Out(4)->SetLimitAttack(30);
    Out(5)->SetLimitAttack(12);
    SetGroups({0, 1, 2, 3, 4, 4, 6, 7});
    CCurSYSDlg& p = Open();
    DeviceOnline = 1;
    p.Spin(5665)->SetPos(99);  // a stale value on the linked output's spin
    Step(5634, Qt::Key_Up);
    EXPECT_EQ(Out(4)->GetLimitAttack(), 31);
    EXPECT_TRUE(Out(4)->IsLimiterChanged());
    EXPECT_EQ(Out(5)->GetLimitAttack(), 12);
    EXPECT_FALSE(Out(5)->IsLimiterChanged());
    // The linked output's spin is rewritten with its own, unchanged attack.
    EXPECT_EQ(p.Spin(5665)->Position(), 12);
}

TEST_F(SystemPageTest, LimiterReleaseStoresTheShownValueLessFifty) {
    CCurSYSDlg& p = OpenShown();
    struct Case {
        QString typed;
        int stored;
        QString shown;
    };
    for (const Case& c :
         {Case{"50", 0, "50ms"}, Case{"5000", 4950, "5000ms"}, Case{"9999", 4950, "5000ms"},
          Case{"20", 0, "50ms"}, Case{"1234", 1184, "1234ms"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        Type(5701, c.typed);
        EXPECT_EQ(Out(1)->GetLimitRelease(), c.stored);
        EXPECT_EQ(Text(5701), c.shown);
        EXPECT_FALSE(p.isEnded());
    }
    // Through a hidden release list the same routine runs.
    p.Spin(5712)->SetPos(300);
    p.sendMessage(WM_COMMAND, MAKEWPARAM(5642, CBN_SELCHANGE));
    EXPECT_EQ(Out(2)->GetLimitRelease(), 250);
}

TEST_F(SystemPageTest, LimiterReleaseOfALinkedOutputIsShownAgain) {
    SetGroups({0, 1, 2, 3, 4, 5, 6, 6});
    CCurSYSDlg& p = Open();
    p.Spin(5716)->SetPos(800);
    p.sendMessage(WM_COMMAND, MAKEWPARAM(5716, 0));
    EXPECT_EQ(Out(6)->GetLimitRelease(), 750);
    EXPECT_EQ(Out(7)->GetLimitRelease(), 750);
    EXPECT_EQ(p.Spin(5717)->Position(), 800);
}

TEST_F(SystemPageTest, CompressorThresholdNeverRisesAboveTheLimiter) {
    Out(1)->SetLimitThreshold(200);
    SetGroups({0, 1, 2, 1, 4, 5, 6, 7});
    CCurSYSDlg& p = OpenShown();
    Type(9501, "0.0");                // 300 > 200: snaps back to the limiter threshold
    EXPECT_EQ(p.m_compThreshold, 0);  // ends with the last linked output's (empty) compressor
    EXPECT_EQ(p.Spin(9541)->Position(), 200);
    EXPECT_EQ(Text(9501), "-10.0dBu");
    // The record has no compressor: the linked output's spin shows what it reports.
    EXPECT_EQ(p.Spin(9543)->Position(), 0);
    EXPECT_EQ(p.Spin(9540)->Position(), 300);  // other groups untouched

    Type(9502, "-12.0");  // below CH3's limiter: taken as it is
    EXPECT_EQ(p.m_compThreshold, 180);
    EXPECT_EQ(p.Spin(9542)->Position(), 180);
}

TEST_F(SystemPageTest, CompressorTimesAndRatioLiveOnlyOnThePage) {
    SetGroups({0, 0, 2, 3, 4, 5, 6, 7});
    CCurSYSDlg& p = Open();
    DeviceOnline = 1;
    Step(9520, Qt::Key_Up);
    EXPECT_EQ(p.Spin(9560)->Position(), 21);
    EXPECT_EQ(p.Spin(9561)->Position(), 0);  // the linked output reports 0
    EXPECT_EQ(p.m_compAttack, 0);

    Step(9530, Qt::Key_Up);
    EXPECT_EQ(p.Spin(9570)->Position(), 201);
    EXPECT_EQ(p.Spin(9571)->Position(), 50);  // 0 stored, shown 50 higher

    Step(9510, Qt::Key_Up);  // ratio 31 -> 36 (steps of 5 above 10)
    EXPECT_EQ(p.m_compRatio, 36);
    EXPECT_EQ(Text(9510), "4.5:1");
    EXPECT_EQ(p.Spin(9551)->Position(), 36);  // the linked ratio copies the page's value
    EXPECT_EQ(p.Spin(9552)->Position(), 31);
    // None of it reaches an output record.
    EXPECT_FALSE(Out(0)->IsLimiterChanged());
    EXPECT_FALSE(Out(0)->IsMainChanged());
    EXPECT_FALSE(Out(1)->IsLimiterChanged());
}

TEST_F(SystemPageTest, TypedRatioTextIsNotTaken) {
    CCurSYSDlg& p = OpenShown();
    Type(9513, "10");
    EXPECT_EQ(p.Spin(9553)->Position(), 31);
    EXPECT_EQ(p.Edit(9513)->GetValue(), 31);
    EXPECT_EQ(p.m_compRatio, 31);
}

TEST_F(SystemPageTest, NoiseGateReachesMusicInputOneOnly) {
    data->GetMusicIn(0)->SetThreshold(40);
    data->GetMusicIn(1)->SetThreshold(40);
    CCurSYSDlg& p = Open();
    DeviceOnline = 1;
    EXPECT_EQ(Text(2059), "-80.0dB");
    Step(2059, Qt::Key_Up);
    EXPECT_EQ(data->GetMusicIn(0)->GetThreshold(), 41);
    EXPECT_TRUE(data->GetMusicIn(0)->GetThresholdChanged());
    EXPECT_EQ(p.m_noiseGate, 41);

    data->GetMusicIn(0)->SetThresholdChanged(0);
    p.Spin(2060)->SetPos(1);
    Step(2059, Qt::Key_Down);
    EXPECT_EQ(Text(2059), "OFF");
    EXPECT_EQ(data->GetMusicIn(0)->GetThreshold(), 0);
    EXPECT_TRUE(data->GetMusicIn(0)->GetThresholdChanged());
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(data->GetMusicIn(i)->GetThresholdChanged());
        EXPECT_EQ(data->GetMusicIn(i)->GetThreshold(),
                  i == 1 ? 40 : data->GetMusicIn(i)->GetThreshold());
    }
    // A click into the edit reports an unchanged value: nothing is marked again.
    data->GetMusicIn(0)->SetThresholdChanged(0);
    p.sendMessage(WM_COMMAND, MAKEWPARAM(2059, 0));
    EXPECT_FALSE(data->GetMusicIn(0)->GetThresholdChanged());
}

TEST_F(SystemPageTest, HiddenSourceListsSetTheSourceFlags) {
    CCurSYSDlg& p = Open();
    auto* list = p.item(9132)->widgetAs<QComboBox>();
    ASSERT_TRUE(list);
    // Nothing selects in them in the program; a selection given here runs the routine.
    const int left = Out(2)->GetLeftSourceOff(), right = Out(2)->GetRightSourceOff();
    p.sendMessage(WM_COMMAND, MAKEWPARAM(9132, CBN_SELCHANGE));  // no selection: nothing
    EXPECT_EQ(Out(2)->GetLeftSourceOff(), left);
    EXPECT_EQ(Out(2)->GetRightSourceOff(), right);
    list->addItems({"L", "R", "L+R"});
    struct Case {
        int sel, left, right;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 0}, Case{2, 0, 0}}) {
        list->setCurrentIndex(c.sel);
        p.sendMessage(WM_COMMAND, MAKEWPARAM(9132, CBN_SELCHANGE));
        EXPECT_EQ(Out(2)->GetLeftSourceOff(), c.left) << c.sel;
        EXPECT_EQ(Out(2)->GetRightSourceOff(), c.right) << c.sel;
    }
    // The source list's selection does nothing.
    p.sendMessage(WM_COMMAND, MAKEWPARAM(2063, CBN_SELCHANGE));
    EXPECT_FALSE(p.isEnded());
}

TEST_F(SystemPageTest, EnterAndEscapeCommitAndKeepThePageOpen) {
    CCurSYSDlg& p = OpenShown();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QLineEdit* e = p.Edit(5633)->editControl();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, key == Qt::Key_Return ? "50" : "100");
        QTest::keyClick(e, key);
        pump();
        EXPECT_FALSE(p.isEnded());
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(p.hasFocus());
        // 50 ms is code 56, 100 ms code 106.
        EXPECT_EQ(Out(3)->GetLimitAttack(), key == Qt::Key_Return ? 56 : 106);
    }
    // Escape with the page itself focused does not close it either.
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_FALSE(p.isEnded());
}

TEST_F(SystemPageTest, ModalRunEndsOnlyByTheCloseBox) {
    page = std::make_unique<CCurSYSDlg>();
    page->m_pKTVData = data.get();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        pump();
        ran = true;
        EXPECT_TRUE(page->isVisible());
        saveScreen(page.get(), "system_page_en");
        page->close();
    });
    EXPECT_EQ(page->doModal(), platform::IDCANCEL);
    EXPECT_TRUE(ran);
}

}  // namespace
