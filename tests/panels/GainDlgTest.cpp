// The master gain strip in a host window standing in for the view: built from its template in
// both languages, the value shown, the slider, the typed value, the step buttons, the mute button
// with system unit 5, a value the spin refuses, the keyboard moves into the output panel's field
// ring and the hidden unit selector.
#include "panels/GainDlg.h"

#include "PanelTestView.h"
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/RoutePanelMessages.h"
#include "platform/Dialog.h"
#include "platform/ScriptedAnswers.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace paneltest;
using platform::ScriptedAnswers;

namespace {

// Builds a fresh strip in a fresh host window for each test. The host records what the strip does
// in two ways: posted messages, read with of and count, and direct calls, kept as text in calls.
class GainStripTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        MakeStrip();
    }
    void TearDown() override {
        // The window goes before the model state is torn down, so the strip never outlives the
        // data it works on. The strip is not deleted here because it belongs to the host given to
        // its constructor.
        view.reset();
        ModelFixture::TearDown();
    }

    // The strip as the view sets it up.
    void MakeStrip() {
        // Destroys the old window before the new one is built; a plain assignment would construct
        // the second while the first still exists.
        view.reset();
        view = std::make_unique<TestView>();
        strip = new CGainDlg(view.get());
        strip->m_pView = view.get();
        // This number comes back as wParam of the strip's messages, which is how the view tells
        // its sender.
        strip->setCtrlId(7370);
        strip->SetBackgroundBitmap(ChineseUi ? 739 : 1153);
        ASSERT_TRUE(strip->create());
        strip->SetSelectorBitmap(1148);
        strip->AddSelectorItem(QStringLiteral("毫秒"));
        strip->AddSelectorItem(QStringLiteral("厘米"));
        strip->AddSelectorItem(QStringLiteral("英寸"));
        strip->SetSelectorIndex(0);
        strip->SetSliderChannelBitmap(357, 357);
        strip->SetSliderThumbBitmap(358, 282);
        // Positions are decibels plus 60: 1 is -59 dB, 60 is 0 dB and 66 is 6 dB. Position 0 is
        // shown as off instead of -60 dB.
        strip->SetRange(0, 66);
        strip->setGeometry(20, 27, 380, 28);
        strip->show();
        strip->SetValue(SystemUnit5.masterVolume.get());
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        // Several tests depend on keyboard focus, which a widget only gets in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        pump();
        // Discards whatever the set-up itself caused, so the tests count only their own messages
        // and calls.
        view->clear();
    }

    QString Shown() const { return strip->ValueEdit()->GetWindowText(); }
    // The values posted to the view, in order.
    std::vector<int> Posted() const {
        std::vector<int> out;
        for (const Message& m : view->of(WM_STRIP_VALUE)) {
            // Checks the sender here, so every test that reads the values also checks the control
            // number.
            EXPECT_EQ(m.wParam, 7370u);
            out.push_back(static_cast<int>(m.lParam));
        }
        return out;
    }
    // The pixel of the slider's travel at a raw position.
    QPoint SliderPoint(int pos) const {
        CBitmapSlider* s = strip->Slider();
        return QPoint(s->Pos2Pixel(pos), s->height() / 2);
    }

    std::unique_ptr<TestView> view;
    CGainDlg* strip = nullptr;
};

TEST_F(GainStripTest, BuildsFromItsTemplateInBothLanguages) {
    for (int chinese : {0, 1}) {
        SCOPED_TRACE(chinese);
        ChineseUi = chinese;
        // SetUp has already built a strip in the first language; the background and the template
        // are chosen while building, so the strip is made anew after the switch.
        MakeStrip();
        EXPECT_EQ(strip->size(), QSize(380, 28));
        EXPECT_TRUE(strip->MuteButton()->isVisible());
        EXPECT_TRUE(strip->ValueEdit()->isVisible());
        EXPECT_TRUE(strip->Slider()->isVisible());
        // The spin, the step buttons and the selector exist in the template but stay hidden; tests
        // that use the buttons or the selector show them first.
        EXPECT_FALSE(strip->ValueSpin()->isVisible());
        EXPECT_FALSE(strip->StepDownButton()->isVisible());
        EXPECT_FALSE(strip->StepUpButton()->isVisible());
        EXPECT_FALSE(strip->Selector()->isVisible());
        EXPECT_FALSE(strip->Selector()->isEnabled());
        EXPECT_EQ(strip->Slider()->GetRangeMax(), 66);
        EXPECT_TRUE(strip->Slider()->IsChannelLoaded());
        EXPECT_TRUE(platform::Resources::global().hasImage(platform::ImageType::Bitmap,
                                                           chinese ? 739 : 1153));
        // Every control lies inside the strip.
        for (QWidget* w :
             {static_cast<QWidget*>(strip->MuteButton()), static_cast<QWidget*>(strip->ValueEdit()),
              static_cast<QWidget*>(strip->Slider())})
            EXPECT_TRUE(strip->rect().contains(w->geometry())) << w->geometry().x();
        // The start-up master volume, 0 dB.
        EXPECT_EQ(strip->GetValue(), 60);
        EXPECT_EQ(Shown(), "0dB");
        saveScreen(strip, chinese ? "gain_strip_cn" : "gain_strip_en");
    }
}

// Uses no fixture and never calls create, so the strip has no child controls to pass the calls on
// to.
TEST(GainStripUncreated, TheOutputPanelsUncreatedStripIgnoresEveryCall) {
    CGainDlg strip;
    strip.SetSelectorBitmap(1148);
    strip.AddSelectorItem("Ms");
    strip.SetSelectorIndex(0);
    strip.SetSliderChannelBitmap(357);
    strip.SetRange(0, 66);
    strip.SetValue(30);
    strip.Step(1);
    strip.RepostValue();
    strip.ApplyLanguage();
    EXPECT_FALSE(strip.isCreated());
    // The 30 set above is not remembered: without controls the value reads 0, and the selector
    // reports no entry, -1.
    EXPECT_EQ(strip.GetValue(), 0);
    EXPECT_EQ(strip.GetSelectorIndex(), -1);
}

TEST_F(GainStripTest, ShowsTheMasterVolumeAsDecibelsAndOffAtZero) {
    struct Case {
        int value;
        int chinese;
        const char* text;
    };
    const Case cases[] = {{0, 0, "OFF"},  {0, 1, "关闭"}, {1, 0, "-59dB"},
                          {60, 0, "0dB"}, {66, 0, "6dB"}, {30, 1, "-30dB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChineseUi = c.chinese;
        // The language is switched after the strip was built, so the text for 0 has to be chosen
        // each time a value is shown.
        strip->SetValue(c.value);
        EXPECT_EQ(strip->GetValue(), c.value);
        EXPECT_EQ(Shown(), QString::fromUtf8(c.text));
    }
}

TEST_F(GainStripTest, DraggingTheSliderPostsEachValueAndTheReleaseFocusesTheField) {
    CBitmapSlider* slider = strip->Slider();
    // Grips the thumb at its centre, so the following moves drag it from where it stands.
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->GetThumbRect().center());
    // Each value is posted by the next 50 ms tracking tick, whenever it comes.
    const auto postedLast = [&](int value) {
        return QTest::qWaitFor([&] { return !Posted().empty() && Posted().back() == value; },
                               testsupport::ScaledWaitMs(10000));
    };
    QTest::mouseMove(slider, SliderPoint(40));
    // Waits for 40 before moving on. If both moves fell between two ticks, only 20 would be posted
    // and the search for 40 below would fail.
    ASSERT_TRUE(postedLast(40));
    QTest::mouseMove(slider, SliderPoint(20));
    ASSERT_TRUE(postedLast(20));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, SliderPoint(20));
    pump();

    const std::vector<int> posted = Posted();
    // A lower bound and not an exact count, because the timing of the ticks decides how many posts
    // a drag makes.
    ASSERT_GE(posted.size(), 3u);
    EXPECT_NE(std::find(posted.begin(), posted.end(), 40), posted.end());
    EXPECT_EQ(posted.back(), 20);
    EXPECT_EQ(strip->GetValue(), 20);
    // Slider, spin and field each hold the value, so one drag has to bring all three to 20, shown
    // as 20 - 60 = -40 dB.
    EXPECT_EQ(strip->ValueSpin()->Position(), 20);
    EXPECT_EQ(Shown(), "-40dB");
    EXPECT_TRUE(strip->ValueEdit()->editControl()->hasFocus());
    EXPECT_TRUE(view->calls.isEmpty());
}

TEST_F(GainStripTest, ATypedValueMovesTheSliderAndIsPosted) {
    QLineEdit* edit = strip->ValueEdit()->editControl();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "-12");
    view->setFocus();  // leaving the field commits it
    pump();
    // The typed text is in decibels and the value is a position: -12 + 60 = 48.
    EXPECT_EQ(strip->GetValue(), 48);
    EXPECT_EQ(Shown(), "-12dB");
    EXPECT_EQ(Posted(), std::vector<int>{48});
}

TEST_F(GainStripTest, StepButtonsStopAtTheEndsAndStillPost) {
    strip->StepDownButton()->show();
    strip->StepUpButton()->show();
    pump();
    struct Case {
        int start;
        CBitButton* button;
        int expected;
    };
    // The first two cases start at an end and keep their value, yet must post it; the other two
    // move by one.
    const Case cases[] = {{0, strip->StepDownButton(), 0},
                          {66, strip->StepUpButton(), 66},
                          {10, strip->StepDownButton(), 9},
                          {10, strip->StepUpButton(), 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        strip->SetValue(c.start);
        // Drops the previous case's post, so the list compared below holds this click's value
        // alone.
        view->clear();
        QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(3, 3));
        pump();
        EXPECT_EQ(strip->GetValue(), c.expected);
        EXPECT_EQ(strip->ValueEdit()->GetValue(), c.expected);
        EXPECT_EQ(Posted(), std::vector<int>{c.expected});
    }
}

TEST_F(GainStripTest, MuteTogglesTheMasterOnByteAndRequestsUnitFiveEachTime) {
    CBitButton* mute = strip->MuteButton();
    ASSERT_EQ(SystemUnit5.masterOn, 1);
    QTest::mouseClick(mute, Qt::LeftButton, {}, QPoint(5, 5));
    pump();
    EXPECT_EQ(SystemUnit5.masterOn, 0);
    // The button's check is the reverse of the byte: checked means muted, with masterOn at 0.
    EXPECT_EQ(mute->GetCheck(), 1);
    EXPECT_EQ(mute->GetShownBitmap(), 1008);
    QTest::mouseClick(mute, Qt::LeftButton, {}, QPoint(5, 5));
    pump();
    EXPECT_EQ(SystemUnit5.masterOn, 1);
    EXPECT_EQ(mute->GetCheck(), 0);
    // Muting and unmuting each request the unit once with the same argument; the new state travels
    // in the byte and not in the call.
    EXPECT_EQ(view->calls, QStringList({"RequestSystemUnit5 1", "RequestSystemUnit5 1"}));
    // Muting leaves the volume alone, so no value is posted.
    EXPECT_EQ(view->count(WM_STRIP_VALUE), 0);
}

TEST_F(GainStripTest, AValueTheSpinRefusesSendsCommand98OnYesAndIsClampedOnNo) {
    // A step beyond the range: the spin asks whether to restore the default data.
    strip->SetValue(66);
    // The answer is queued before the step because the question is asked inside Step and would
    // otherwise find none waiting.
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, platform::IDYES);
    // Step(1) goes up and asks for 67. Unlike the step buttons, which stop silently at the ends,
    // it lets the spin refuse.
    strip->Step(1);
    pump();
    EXPECT_EQ(view->calls, QStringList{"SendCommand98"});
    // After Yes the command replaces the usual value message and the strip stays at 66.
    EXPECT_EQ(view->count(WM_STRIP_VALUE), 0);
    EXPECT_EQ(strip->GetValue(), 66);

    view->clear();
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, platform::IDNO);
    // Step(0) goes down, from 66 to 65, which is in range and uses no answer. Only the second one,
    // at 0, is refused and takes the queued No; the value is then held at 0 and posted.
    strip->Step(0);
    strip->SetValue(0);
    strip->Step(0);
    pump();
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_EQ(Posted(), (std::vector<int>{65, 0}));
    EXPECT_EQ(Shown(), "OFF");
    // An empty queue proves that the question was really asked.
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
}

TEST_F(GainStripTest, KeysLeadIntoTheOutputPanelsFieldsAndNeverCloseTheStrip) {
    QLineEdit* edit = strip->ValueEdit()->editControl();
    struct Case {
        Qt::Key key;
        const char* call;
    };
    // Return, Tab and Right share one target in the ring, and Left goes to another.
    const Case cases[] = {{Qt::Key_Return, "FocusOutputField 1004"},
                          {Qt::Key_Tab, "FocusOutputField 1004"},
                          {Qt::Key_Right, "FocusOutputField 1004"},
                          {Qt::Key_Left, "FocusOutputField 2817"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        view->clear();
        // Focus is set again for each key, so each case starts in the field wherever the previous
        // key led.
        edit->setFocus();
        QTest::keyClick(edit, c.key);
        pump();
        EXPECT_EQ(view->calls, QStringList{c.call});
        // Return in a dialog commonly triggers its default action and closes it; here it may only
        // move the focus.
        EXPECT_TRUE(strip->isVisible());
    }

    // Escape takes the keyboard to the strip itself and moves nothing.
    view->clear();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    pump();
    EXPECT_TRUE(strip->hasFocus());
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(view->calls.isEmpty());

    // Keys elsewhere than in the field move nothing.
    QTest::keyClick(strip, Qt::Key_Return);
    pump();
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(GainStripTest, TheUnitSelectorReportsItsEntryPlusOne) {
    CComBoxBtn* selector = strip->Selector();
    EXPECT_EQ(selector->GetCount(), 3);
    // Qt does not deliver wheel input to a disabled widget, and the strip keeps this one disabled
    // and hidden.
    selector->setEnabled(true);
    selector->show();
    pump();
    // One notch down the list: entry 1 ("厘米").
    const QPointF at(5, 5);
    // An angle delta of -120 is one wheel notch towards the user.
    QWheelEvent wheel(at, selector->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(selector, &wheel);
    pump();
    EXPECT_EQ(strip->GetSelectorIndex(), 1);
    const auto selects = view->of(WM_STRIP_SELECT);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].wParam, 7370u);
    // The message counts entries from 1, so index 1 arrives as 2, while GetSelectorIndex above
    // counts from 0.
    EXPECT_EQ(selects[0].lParam, 2);
    EXPECT_EQ(view->count(WM_STRIP_VALUE), 0);
}

}  // namespace
