// The input mixer page: a level changed by typing, by the arrow keys, by the minus and plus
// buttons and by the slider reaches the output record (which marks its mix unit while online) and
// the view, never the image the processor's answers fill (the change scan packs the unit there as
// it sends it); Enter, Tab, the arrows and Escape walk the level edits.
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/value/ControlMessages.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/ChangeScanFlags.h"
#include "model/DataDefine.h"
#include "model/DeviceOnline.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "model/SendData.h"
#include "tests/dialogs/MixerTestSupport.h"
#include "tests/support/WaitScale.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace mixtest;

namespace {

// The input and level a notice to the view carried.
std::pair<int, int> InputLevel(const ViewMessage& m) {
    return {m.nInput, static_cast<int>(m.lParam)};
}

class MixerEditTest : public MixerFixture {
protected:
    // The page in an active window, output `output` current.
    void Open(int output) {
        CurrentOutputIndex = output;
        BuildPage();
        ASSERT_TRUE(showActive(view.get()));
        view->clear();
    }
    CNumEdit* Edit(int k) const { return page->m_editMix[k - 1]; }
    QLineEdit* Control(int k) const { return Edit(k)->editControl(); }
    // A click into edit k: it takes the focus with its text selected.
    void ClickInto(int k) {
        QTest::mouseClick(Control(k), Qt::LeftButton, {}, Control(k)->rect().center());
        pump();
    }
    void TypeInto(int k, const QString& text) {
        ClickInto(k);
        QTest::keyClicks(Control(k), text);
    }
    int FocusedEdit() const {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* e = qobject_cast<CNumEdit*>(w)) return e->ctrlId();
        return 0;
    }
    std::vector<ViewMessage> Changes() const { return view->of(WM_MIX_LEVEL_CHANGED); }
    // Offset in CurrentImage of the level byte of input k into output o.
    static std::size_t LevelOffset(int o, int k) {
        return 1448 + 296 * static_cast<std::size_t>(o) + 264 + static_cast<std::size_t>(k - 1);
    }
};

}  // namespace

// Typing a level and Enter: record (unit 33 for inputs 1-8, 34 for 9-16, marked while online),
// the view's notice, the focus on the next input, and the image byte once the scan sends the unit.
TEST_F(MixerEditTest, TypedLevelReachesRecordViewAndThroughTheScanTheImage) {
    struct Case {
        int k;
        int unit;
    };
    for (const Case c : {Case{9, 34}, Case{8, 33}}) {
        SCOPED_TRACE(c.k);
        DeviceOnline = 1;
        Open(2);
        CKTV_OutData* out = data->GetOutput(2);
        out->ClearChanges(0);
        TypeInto(c.k, "40");
        QTest::keyClick(Control(c.k), Qt::Key_Return);
        pump();

        EXPECT_EQ(out->GetMixIn(c.k), 40);
        EXPECT_EQ(out->IsMix1Changed(), c.unit == 33 ? 1 : 0);
        EXPECT_EQ(out->IsMix2Changed(), c.unit == 34 ? 1 : 0);
        EXPECT_EQ(ImageByte(LevelOffset(2, c.k)), 0) << "the page writes no image";
        EXPECT_EQ(LevelOffset(2, 9), 1448u + 2 * 296 + 272);
        EXPECT_EQ(page->m_nMixLevel[c.k - 1], 40);
        EXPECT_EQ(page->m_sliderMix[c.k - 1]->GetPos(), 40);
        EXPECT_EQ(page->m_sliderIdle[c.k - 1]->GetPos(), 40);
        EXPECT_EQ(page->m_spinMix[c.k - 1]->Position(), 40);
        EXPECT_EQ((std::pair{page->m_LevelTarget.nOutput, page->m_LevelTarget.nInput}),
                  (std::pair{2, c.k}));

        const auto changes = Changes();
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().nOutput, 2);
        EXPECT_EQ(changes.back().nInput, c.k);
        EXPECT_EQ(changes.back().lParam, 40);
        EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(c.k + 1));

        PresetEdited = 0;  // the earlier case's "Custom" name write is not this one's concern
        std::unique_ptr<CSendData> frame = data->SendNextChange();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Frame()[9], c.unit);
        EXPECT_EQ(ImageByte(LevelOffset(2, c.k)), 40);
        view.reset();
        page = nullptr;
    }
}

// Offline the record changes and nothing is marked, so nothing is sent later; the image keeps
// what the processor last held.
TEST_F(MixerEditTest, OfflineChangeMarksNothing) {
    Open(0);
    TypeInto(3, "77");
    QTest::keyClick(Control(3), Qt::Key_Tab);
    pump();
    CKTV_OutData* out = data->GetOutput(0);
    EXPECT_EQ(out->GetMixIn(3), 77);
    EXPECT_EQ(ImageLevel(0, 3), 0);
    EXPECT_EQ(out->IsMix1Changed(), 0);
    EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(4));
}

// Text that is no number or out of range is brought into 0-100 by the edit before it commits.
TEST_F(MixerEditTest, TypedValuesAreCutIntoTheRange) {
    Open(0);
    struct Case {
        const char* typed;
        int level;
    };
    for (const Case c : {Case{"250", 100}, Case{"-5", 0}, Case{"12", 12}}) {
        SCOPED_TRACE(c.typed);
        TypeInto(5, QString::fromLatin1(c.typed));
        QTest::keyClick(Control(5), Qt::Key_Return);
        pump();
        EXPECT_EQ(data->GetOutput(0)->GetMixIn(5), c.level);
        EXPECT_EQ(Edit(5)->GetValue(), c.level);
        EXPECT_EQ(ImageLevel(0, 5), 0);
        EXPECT_EQ(Changes().back().lParam, c.level);
    }
}

// Up and Down in an edit step its hidden up-down by one; the strip, the label and the record
// follow.
TEST_F(MixerEditTest, ArrowKeysStepTheLevel) {
    LoadLevel(1, 12, 0);
    Open(1);
    ClickInto(12);
    view->clear();  // the click told the page which edit was touched
    QTest::keyClick(Control(12), Qt::Key_Up);
    QTest::keyClick(Control(12), Qt::Key_Up);
    pump();
    EXPECT_EQ(data->GetOutput(1)->GetMixIn(12), 2);
    EXPECT_EQ(Edit(12)->GetValue(), 2);
    EXPECT_EQ(page->m_sliderMix[11]->GetPos(), 2);
    EXPECT_EQ(page->m_labelMix[11]->text(), QStringLiteral("2"));
    EXPECT_EQ(ImageLevel(1, 12), 0);
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_EQ(Changes()[1].nInput, 12);

    for (int i = 0; i < 4; ++i) QTest::keyClick(Control(12), Qt::Key_Down);
    pump();
    EXPECT_EQ(data->GetOutput(1)->GetMixIn(12), 0);
    EXPECT_EQ(Changes().back().lParam, 0);
    EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(12)) << "Up and Down do not move the focus";
}

// Minus at 0 commits 0 again: the record does not change and nothing is marked, while the view's
// notice is sent again; the image keeps the processor's bytes. Plus at 100 stays at 100.
TEST_F(MixerEditTest, StepButtonsCommitAlsoAtTheEnds) {
    LoadLevel(0, 1, 0);
    LoadLevel(0, 2, 100);
    Open(0);
    DeviceOnline = 1;
    CKTV_OutData* out = data->GetOutput(0);
    out->SetMixIn(1, 0);
    out->SetMixIn(2, 100);
    out->ClearChanges(0);
    SetImageLevel(0, 1, 7);  // the processor's byte: a commit leaves it

    page->m_btnDown[0]->Click();
    page->m_btnUp[1]->Click();
    pump();
    EXPECT_EQ(out->GetMixIn(1), 0);
    EXPECT_EQ(out->GetMixIn(2), 100);
    EXPECT_EQ(out->IsMix1Changed(), 0);
    EXPECT_EQ(ImageLevel(0, 1), 7);
    EXPECT_EQ(ImageLevel(0, 2), 100);
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_EQ(InputLevel(Changes()[0]), (std::pair{1, 0}));
    EXPECT_EQ(InputLevel(Changes()[1]), (std::pair{2, 100}));

    page->m_btnUp[0]->Click();
    page->m_btnDown[1]->Click();
    pump();
    EXPECT_EQ(out->GetMixIn(1), 1);
    EXPECT_EQ(out->GetMixIn(2), 99);
    EXPECT_EQ(out->IsMix1Changed(), 1);
    EXPECT_EQ(page->m_labelMix[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(page->m_spinMix[1]->Position(), 99);
    EXPECT_EQ(Edit(2)->GetValue(), 99);
}

// Two changes of different inputs made before either message is handled each reach their own
// input's level and notice.
TEST_F(MixerEditTest, QueuedChangesKeepTheirOwnInputs) {
    LoadLevel(4, 3, 0);
    LoadLevel(4, 15, 0);
    Open(4);
    page->m_btnUp[2]->Click();
    page->m_btnUp[2]->Click();
    page->m_btnUp[14]->Click();
    pump();
    EXPECT_EQ(data->GetOutput(4)->GetMixIn(3), 2);
    EXPECT_EQ(data->GetOutput(4)->GetMixIn(15), 1);
    EXPECT_EQ(ImageLevel(4, 3), 0);
    EXPECT_EQ(ImageLevel(4, 15), 0);
    const auto changes = Changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(InputLevel(changes[0]), (std::pair{3, 1}));
    EXPECT_EQ(InputLevel(changes[1]), (std::pair{3, 2}));
    EXPECT_EQ(InputLevel(changes[2]), (std::pair{15, 1}));
    EXPECT_EQ((std::pair{page->m_LevelTarget.nOutput, page->m_LevelTarget.nInput}),
              (std::pair{4, 15}));
}

// Enter, Tab and Right move to the next input's edit, Left to the previous one; the cycle closes
// at both ends. Escape gives the focus to the page, and the typed value is committed.
TEST_F(MixerEditTest, KeysWalkTheLevelEdits) {
    Open(0);
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {16, Qt::Key_Return, 1}, {1, Qt::Key_Left, 16},   {1, Qt::Key_Right, 2},
        {2, Qt::Key_Tab, 3},     {10, Qt::Key_Enter, 11}, {11, Qt::Key_Left, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ClickInto(c.from);
        ASSERT_EQ(FocusedEdit(), CMixInPutCom::EditId(c.from));
        view->clear();
        QTest::keyClick(Control(c.from), c.key);
        pump();
        EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(c.to));
        // Nothing was typed, and the focus passed no slider on its way: no level changed.
        EXPECT_TRUE(Changes().empty());
    }

    TypeInto(3, "55");
    QTest::keyClick(Control(3), Qt::Key_Escape);
    pump();
    EXPECT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(data->GetOutput(0)->GetMixIn(3), 55);
    EXPECT_EQ(Changes().back().nInput, 3);
    EXPECT_TRUE(page->isVisible()) << "no key closes the page";

    // WM_FOCUS_PREV moves forward; ids outside the cycle move nothing.
    page->sendMessage(WM_FOCUS_PREV, CMixInPutCom::EditId(16), 0);
    EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(1));
    page->sendMessage(WM_FOCUS_NEXT, 2837, FocusMoveRight);
    page->sendMessage(WM_FOCUS_NEXT, CMixInPutCom::EditId(1), 38);
    EXPECT_EQ(FocusedEdit(), CMixInPutCom::EditId(1));
}

// A drag commits at every tracking notice and once more at the release; the change scan then
// sends the unit's levels as they stand.
TEST_F(MixerEditTest, SliderDragCommitsAndTheScanSendsTheUnit) {
    LoadLevel(6, 4, 10);
    Open(6);
    DeviceOnline = 1;
    CKTV_OutData* out = data->GetOutput(6);
    out->ClearChanges(0);
    CBitmapSlider* slider = page->m_sliderMix[3];
    const QPoint grip = slider->GetThumbRect().center();
    auto at = [&](int level) {
        return grip + QPoint(slider->Pos2Pixel(level) - slider->Pos2Pixel(10), 0);
    };
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    // Each position is committed by the next tracking tick, whenever it comes.
    for (int level = 20; level <= 90; level += 10) {
        QTest::mouseMove(slider, at(level));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !Changes().empty() && Changes().back().lParam == slider->GetPos(); },
            testsupport::ScaledWaitMs(10000)))
            << level;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(90));
    pump();

    const int end = slider->GetPos();
    EXPECT_NEAR(end, 90, 1);
    const auto changes = Changes();
    ASSERT_GE(changes.size(), 4u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i].lParam, changes[i - 1].lParam);
    EXPECT_EQ(changes.back().lParam, end);
    EXPECT_EQ(out->GetMixIn(4), end);
    EXPECT_EQ(Edit(4)->GetValue(), end);
    EXPECT_EQ(page->m_labelMix[3]->text(), QString::number(end));
    EXPECT_EQ(ImageLevel(6, 4), 10) << "the processor's until the scan sends the unit";
    ASSERT_EQ(out->IsMix1Changed(), 1);

    // The scan's frame: an output block unit write of unit 33 carrying inputs 1-8.
    std::unique_ptr<CSendData> frame = data->SendNextChange();
    ASSERT_TRUE(frame);
    const auto f = frame->Frame();
    ASSERT_GE(f.size(), 14u + 8u);
    EXPECT_EQ(f[7], BlockOutput);
    EXPECT_EQ(f[8], 6);
    EXPECT_EQ(f[9], 33);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(f[13 + k], out->GetMixIn(k)) << k;
    EXPECT_EQ(ImageLevel(6, 4), end);
    EXPECT_EQ(out->IsMix1Changed(), 0);
}

// A click on a slider without moving it gives it the focus, and it reports its position: the
// unchanged level is committed again, the record is not marked, the notice is sent, and the image
// keeps the processor's byte.
TEST_F(MixerEditTest, FocusingASliderCommitsTheSameLevel) {
    LoadLevel(0, 13, 30);
    Open(0);
    DeviceOnline = 1;
    CKTV_OutData* out = data->GetOutput(0);
    out->SetMixIn(13, 30);
    out->ClearChanges(0);
    SetImageLevel(0, 13, 0);
    CBitmapSlider* slider = page->m_sliderMix[12];
    const QPoint thumb = slider->GetThumbRect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, thumb);
    pump();
    EXPECT_EQ(out->GetMixIn(13), 30);
    EXPECT_EQ(out->IsMix2Changed(), 0);
    EXPECT_EQ(ImageLevel(0, 13), 0);
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(InputLevel(Changes().back()), (std::pair{13, 30}));
}

// The slider handler takes only the sixteen level sliders; WM_MIX_SELECT goes to the view as
// WM_MIX_SELECT_OUTPUT.
TEST_F(MixerEditTest, SliderHandlerIdsAndOutputSelection) {
    Open(0);
    EXPECT_EQ(page->sendMessage(WM_SLIDER_CHANGED, 2858, 0), 1);
    EXPECT_EQ(page->sendMessage(WM_SLIDER_TRACKING, 2855, 0), 1);
    for (platform::WPARAM other : {2838u, 2859u, 2930u, 0u, 99999u})
        EXPECT_EQ(page->sendMessage(WM_SLIDER_CHANGED, other, 0), 0) << other;
    pump();
    EXPECT_EQ(Changes().size(), 2u);

    view->clear();
    page->postMessage(WM_MIX_SELECT, 5, 1234);
    pump();
    ASSERT_EQ(view->of(WM_MIX_SELECT_OUTPUT).size(), 1u);
    EXPECT_EQ(view->of(WM_MIX_SELECT_OUTPUT)[0].wParam, 5u);
    EXPECT_EQ(view->of(WM_MIX_SELECT_OUTPUT)[0].lParam, 1234);
    EXPECT_EQ(CurrentOutputIndex, 0) << "the view, not the page, selects";
}
