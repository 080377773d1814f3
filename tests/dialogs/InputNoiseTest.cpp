// The Advanced settings dialog: the noise threshold typed and committed into system unit 5, the
// hidden unit-2 values and second-source list, refreshes from the view, keys and closing.
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/InputNoise.h"
#include "dialogs/SystemUnitBytes.h"
#include "model/ChangeScanFlags.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

#include <QLineEdit>
#include <QTest>

using namespace dialogtest;
using namespace settingsbytes;

namespace {

// Runs the dialog over stored unit-2 and unit-5 bytes and a view that records what is asked of it.
// A test sets the bytes, calls Open(), then types, commits or sends a notification, and reads back
// the bytes, the frames in view->queue, the names in view->calls and the PendingSystemUnit5 flag.
// The two units leave by different routes: a changed threshold raises the flag for the change
// scan, while a changed unit-2 field queues a write at once.
class InputNoiseTest : public DialogFixture {
protected:
    // The dialog holds a raw pointer to the fixture's view, so it is destroyed before the base
    // class tears down.
    void TearDown() override {
        dlg.reset();
        DialogFixture::TearDown();
    }
    // The view is set before create() so that it is there while the dialog loads. A second call in
    // one test builds the new dialog before the assignment destroys the old one. The checks are
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    CInputNoise& Open() {
        dlg = std::make_unique<CInputNoise>();
        dlg->m_pView = view.get();
        EXPECT_TRUE(dlg->create());
        EXPECT_TRUE(showActive(dlg.get()));
        pump();
        return *dlg;
    }
    QString ThresholdText() const { return dlg->ThresholdEdit()->GetWindowText(); }
    // Types into the threshold edit and presses Enter, as the user does.
    void TypeThreshold(const QString& text) {
        QLineEdit* edit = dlg->ThresholdEdit()->editControl();
        edit->setFocus(Qt::MouseFocusReason);
        pump();
        // Selecting everything makes the typed text replace the shown value, unit suffix included,
        // instead of being added to it.
        edit->selectAll();
        typeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        pump();
    }
    int Count(const QString& call) const { return static_cast<int>(view->calls.count(call)); }

    std::unique_ptr<CInputNoise> dlg;
};

}  // namespace

TEST_F(InputNoiseTest, ATypedThresholdIsStoredAndUnit5RequestedOnceOnlyWhenItChanged) {
    SetUnit5(kNoiseThreshold, 55);
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Advanced settings");
    // The byte is the level plus 120: 55 shows as 55 - 120 = -65, and the typed -40 below is
    // stored as -40 + 120 = 80.
    EXPECT_EQ(ThresholdText(), "-65dBu");
    EXPECT_EQ(OpenAdvancedDialog, dlg.get());
    saveScreen(dlg.get(), "InputNoise_en");

    TypeThreshold("-40");
    EXPECT_EQ(Unit5(kNoiseThreshold), 80);
    EXPECT_EQ(ThresholdText(), "-40dBu");
    EXPECT_EQ(Count("RequestSystemUnit5 1"), 1);
    EXPECT_EQ(PendingSystemUnit5.load(), 1) << "the change scan sends unit 5 next";
    EXPECT_FALSE(dlg->isEnded()) << "Enter does not close it";

    // Enter again, and a typed value equal to the stored one: nothing more.
    PendingSystemUnit5 = 0;
    // The flag was put back to 0 just before, so a second request would show up in it; the call
    // count runs over the whole test and has to stay at 1.
    QTest::keyClick(dlg->ThresholdEdit()->editControl(), Qt::Key_Return);
    TypeThreshold("-40");
    EXPECT_EQ(Count("RequestSystemUnit5 1"), 1);
    EXPECT_EQ(PendingSystemUnit5.load(), 0);
    EXPECT_EQ(view->queue.GetCount(), 0) << "unit 5 is left to the change scan";
}

TEST_F(InputNoiseTest, WithoutALinkTheThresholdIsStoredButNoSendIsPending) {
    view->connected = 0;
    Open();
    TypeThreshold("-100");
    EXPECT_EQ(Unit5(kNoiseThreshold), 20);
    EXPECT_EQ(PendingSystemUnit5.load(), 0);
}

TEST_F(InputNoiseTest, ThresholdZeroShowsOffInEitherLanguage) {
    // Zero is a special case: by the usual sum it would read -120dBu, but it shows as the word for
    // off.
    SetUnit5(kNoiseThreshold, 0);
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        EXPECT_EQ(ThresholdText(), chinese ? QStringLiteral("关闭") : QStringLiteral("OFF"));
        EXPECT_EQ(dlg->windowTitle(),
                  chinese ? QStringLiteral("高级设置") : QStringLiteral("Advanced settings"));
        if (chinese) saveScreen(dlg.get(), "InputNoise_cn");
    }
}

TEST_F(InputNoiseTest, EscapeLeavesItOpenTheCloseBoxEndsItAndForgetsIt) {
    // Filled in from inside the modal loop, because the dialog can no longer be asked once
    // RunAdvancedSettingsDialog has returned.
    bool stillOpen = false;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<CInputNoise*>(w);
        if (!d) return false;
        // Escape goes to the edit and then to the dialog itself, since either of them could handle
        // the key.
        QTest::keyClick(d->ThresholdEdit()->editControl(), Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Escape);
        pump();
        stillOpen = d->isVisible() && !d->isEnded() && OpenAdvancedDialog == d;
        d->close();
        return true;
    });
    RunAdvancedSettingsDialog(view.get());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(OpenAdvancedDialog, nullptr);
}

TEST_F(InputNoiseTest, ARefreshShowsTheDevicesNewValuesAndSendsNothing) {
    SetUnit5(kNoiseThreshold, 55);
    Open();
    // Changed behind the open dialog, as a report from the device would do it: 70 - 120 gives the
    // -50dBu expected after the refresh.
    SetUnit5(kNoiseThreshold, 70);
    SetUnit2(kLevelValue, 100);
    dlg->RefreshFromDevice();
    EXPECT_EQ(ThresholdText(), "-50dBu");
    EXPECT_EQ(dlg->LevelEdit()->GetValue(), 100);
    // A refresh must not pass for an edit by the user, or values just received would be sent
    // straight back.
    EXPECT_EQ(view->queue.GetCount(), 0);
    EXPECT_EQ(PendingSystemUnit5.load(), 0);
}

TEST_F(InputNoiseTest, AStoredValueOutOfRangeIsQuestionedAndShownClampedTheByteKept) {
    // 90 would mean -30dBu, above the top value -40dBu (byte 80), and the time of 1 below is under
    // the smallest shown value, 2. Each bad value raises its own question, hence two boxes.
    SetUnit5(kNoiseThreshold, 90);
    SetUnit2(kTimeValue, 1);
    Open();
    ASSERT_EQ(boxes->boxes.size(), 2u);
    for (const Box& b : boxes->boxes) {
        EXPECT_EQ(b.text, "Data exception, do you want to restore the default data?");
        EXPECT_EQ(b.type, platform::MB_YESNO);
    }
    EXPECT_EQ(ThresholdText(), "-40dBu");
    EXPECT_EQ(dlg->TimeEdit()->GetValue(), 2);
    EXPECT_EQ(Unit5(kNoiseThreshold), 90);
    EXPECT_EQ(Unit2(kTimeValue), 1);
}

TEST_F(InputNoiseTest, TheHiddenUnit2ValuesAreStoredAndUnit2QueuedOnlyWhenTheyChange) {
    Open();
    struct Pair {
        CNumEdit* edit;
        int byte;
        int value;
    };
    const Pair pairs[] = {{dlg->LevelEdit(), kLevelValue, 100},
                          {dlg->DbValueEdit(), kDbValue, 30},
                          {dlg->TimeEdit(), kTimeValue, 12}};
    for (const Pair& p : pairs) {
        // Empties the queue so that the single frame expected below can come only from this
        // commit.
        view->Drain();
        p.edit->SetValue(p.value);
        p.edit->SendCommit();
        EXPECT_EQ(Unit2(p.byte), p.value);
        const auto frames = view->Drain();
        ASSERT_EQ(frames.size(), 1u);
        // Only the nine characters up to the bracket are compared; the data that follows is not
        // this test's concern.
        EXPECT_EQ(frames[0].substr(0, 9), "W 9/0/2 [");
        p.edit->SendCommit();
        EXPECT_EQ(view->queue.GetCount(), 0) << "unchanged: nothing queued";
    }
    // The field shows 120 minus the byte: 120 - 30 = 90.
    EXPECT_EQ(dlg->DbValueEdit()->GetWindowText(), "90dB") << "counted down from 120";
    EXPECT_EQ(dlg->TimeEdit()->GetWindowText(), "12s");

    view->connected = 0;
    dlg->LevelEdit()->SetValue(60);
    dlg->LevelEdit()->SendCommit();
    EXPECT_EQ(Unit2(kLevelValue), 60) << "stored for the next write of the unit";
    EXPECT_EQ(view->queue.GetCount(), 0);
}

TEST_F(InputNoiseTest, TheSourceListLeavesOutTheMainSourceAndSelectsTheStoredSecondSource) {
    struct Case {
        int main;
        const char* items;
        int codes[5];  // second-source codes 0, 1, 2, 3 and 6
        int selected[5];
    };
    // The items keep the order S/PDIF, Phone, AUX, Hi.Level, OFF with the main source taken out.
    // The codes run differently: 0 S/PDIF, 1 Hi.Level, 2 Phone, 3 AUX, 6 OFF. With main source 2
    // the list is S/PDIF, AUX, Hi.Level, OFF, so code 1 selects index 2, and code 2, being the
    // main source, falls to OFF at index 3.
    const Case cases[] = {
        {0, "Phone,AUX,Hi.Level,OFF", {0, 1, 2, 3, 6}, {3, 2, 0, 1, 3}},
        {1, "S/PDIF,Phone,AUX,OFF", {0, 1, 2, 3, 6}, {0, 3, 1, 2, 3}},
        {2, "S/PDIF,AUX,Hi.Level,OFF", {0, 1, 2, 3, 6}, {0, 2, 3, 1, 3}},
        {3, "S/PDIF,Phone,Hi.Level,OFF", {0, 1, 2, 3, 6}, {0, 2, 1, 3, 3}},
    };
    Open();
    CComBoxBtn* list = dlg->SourceSelector();
    for (const Case& c : cases) {
        SetUnit2(kMainSource, c.main);
        for (int i = 0; i < 5; ++i) {
            SetUnit2(kSecondSource, c.codes[i]);
            dlg->FillSourceList(c.main, 0);
            QStringList items;
            for (int k = 0; k < list->GetCount(); ++k) {
                list->SetCurSel(k);
                items << list->GetWindowText();
            }
            EXPECT_EQ(items.join(','), c.items);
            // Reading the items moved the selection, and the first fill may have replaced the code
            // by 6, so both are set up afresh before the selection is checked.
            SetUnit2(kSecondSource, c.codes[i]);
            dlg->FillSourceList(c.main, 0);
            EXPECT_EQ(list->GetCurSel(), c.selected[i]) << c.main << " " << c.codes[i];
            if (c.codes[i] == c.main) {
                EXPECT_EQ(Unit2(kSecondSource), 6) << "never the main source";
            }
        }
    }
    EXPECT_TRUE(view->calls.isEmpty()) << "without notify the view is not told";
}

TEST_F(InputNoiseTest, SecondSourceEqualToTheMainOneIsSwitchedOffAndTheViewToldOnlyOnARefresh) {
    SetUnit2(kMainSource, 1);
    SetUnit2(kSecondSource, 1);
    Open();
    EXPECT_EQ(Unit2(kSecondSource), 6);
    EXPECT_EQ(dlg->SourceSelector()->GetCurSel(), 3);
    // Opening corrects the byte silently; the same correction during the refresh below is reported
    // to the view.
    EXPECT_TRUE(view->calls.isEmpty());

    SetUnit2(kSecondSource, 1);
    dlg->RefreshFromDevice();
    EXPECT_EQ(Unit2(kSecondSource), 6);
    EXPECT_EQ(view->calls, QStringList{"FillInputSourceList 1 1"});
}

TEST_F(InputNoiseTest, AChosenSourceIsStoredAndShownByTheViewWithoutAWriteOfUnit2) {
    SetUnit2(kMainSource, 0);
    SetUnit2(kSecondSource, 6);
    Open();
    CComBoxBtn* list = dlg->SourceSelector();
    list->SetCurSel(1);  // AUX
    // The notification carries the id of the list it comes from, and one with a foreign id must
    // leave the stored source alone.
    dlg->sendMessage(WM_DROPLIST_SELECT, 1312, 1);
    EXPECT_EQ(Unit2(kSecondSource), 6) << "another list's notification";
    dlg->sendMessage(WM_DROPLIST_SELECT, CInputNoise::kSourceNotifyId, 1);
    // Index 1 is AUX in the list for main source 0, and AUX has code 3, so the index itself is not
    // what gets stored.
    EXPECT_EQ(Unit2(kSecondSource), 3);
    EXPECT_EQ(view->calls, QStringList{"FillInputSourceList 0 1"});
    dlg->sendMessage(WM_DROPLIST_SELECT, CInputNoise::kSourceNotifyId, 1);
    EXPECT_EQ(view->calls.size(), 1) << "the same source again: nothing";
    EXPECT_EQ(view->queue.GetCount(), 0);
}
