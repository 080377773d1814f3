// The pages of the main view's tab control: the output panel shown after start, the mixer in its
// place by the page switch, the locked-data page for locked preset data, the output panel
// following the current output and the level the view applies, the Tab key on the output page,
// and the firmware update dialog the system menu opens.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkMessages.h"
#include "model/DataLock.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/OutputLock.h"
#include "panels/Encryption.h"
#include "panels/OutputDlg.h"
#include "panels/PanelMessages.h"
#include "shell/UpgradeDlg.h"

#include <QLineEdit>

using namespace shelltest;

namespace {

// Each test gets its own view, started on output 0, and drives it with a click, a key press or a
// window message. The result is read from which of the three tab pages is visible, from the
// panel's controls and from the model's globals. Most expectations follow the call directly, so
// the view has to finish its handling before the call returns; only the focus test waits.
class ViewPages : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        // These live outside the view, so they are set before StartView rather than after it.
        CurrentOutputIndex = 0;
        CurrentPage = 1;
        StartView(false, false);
    }

    // Qt reports a widget as visible only when its ancestors are shown too, so true here also
    // means that the tab is on screen.
    bool OutputShown() const { return view->OutputPanel()->isVisible(); }
    bool MixerShown() const { return view->MixerPage()->isVisible(); }
    bool LockedShown() const { return view->LockedPage()->isVisible(); }
};

}  // namespace

TEST_F(ViewPages, OutputPanelAfterStartAndTheMixerInItsPlace) {
    QWidget* tab = view->child(CLTM372View::IDC_TAB);
    ASSERT_NE(view->OutputPanel(), nullptr);
    EXPECT_EQ(view->OutputPanel()->parentWidget(), tab);
    EXPECT_EQ(view->OutputPanel()->geometry(), tab->rect());
    EXPECT_EQ(view->LockedPage()->geometry(), tab->rect());
    EXPECT_TRUE(OutputShown());
    EXPECT_FALSE(MixerShown());
    EXPECT_FALSE(LockedShown());
    view->grab();
    view->grab().save(screensFolder() + "/mainview_output_page_english.png");

    QWidget* pageSwitch = view->child(CLTM372View::IDC_PAGE_SWITCH);
    QTest::mouseClick(pageSwitch, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(OutputShown());
    EXPECT_TRUE(MixerShown());
    QTest::mouseClick(pageSwitch, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(OutputShown());
    EXPECT_FALSE(MixerShown());
}

TEST_F(ViewPages, LockedPresetFileShowsTheLockedPageButDeviceDataNever) {
    {
        // The inner scope releases the mutex before the messages below, so the view does not
        // handle them under this lock.
        std::lock_guard lock(ModelMutex());
        CurrentImage = sim::SimDeviceState::Factory().current;
    }
    SetOutputsLocked(1);
    DataLocked = 1;
    // Both parameters are 0, so the view can learn of the lock only from the model state set
    // above.
    view->sendMessage(WM_PRESETS_LOADED, 0, 0);
    EXPECT_TRUE(LockedShown());
    EXPECT_FALSE(OutputShown());
    EXPECT_FALSE(MixerShown());
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_DATA_LOCK)->GetCheck(), 1);
    view->grab();
    view->grab().save(screensFolder() + "/mainview_locked_page_english.png");

    // The same data read from the processor is shown for editing.
    view->sendMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    EXPECT_FALSE(LockedShown());
    EXPECT_TRUE(OutputShown());
    // Nothing in the test resets the flag, so 0 means that handling the device read cleared it.
    EXPECT_EQ(DataLocked.load(), 0);
}

TEST_F(ViewPages, OutputPanelFollowsTheCurrentOutput) {
    view->sendMessage(WM_SELECT_OUTPUT, 3, 0);
    EXPECT_EQ(CurrentOutputIndex, 3);
    // Pointers are compared: the panel must work on the view's own record, not on an equal copy.
    EXPECT_EQ(view->OutputPanel()->m_pCurOut, view->GetData()->GetOutput(3));
}

TEST_F(ViewPages, LevelFromThePanelSwitchesTheOutputOn) {
    CKTV_OutData* out = view->GetData()->GetOutput(0);
    out->SetOn(0);
    view->OutputPanel()->RefreshChannel();
    auto* onOff = qobject_cast<CBitButton*>(view->OutputPanel()->child(COutputDlg::IDC_ON_OFF));
    ASSERT_NE(onOff, nullptr);
    onOff->SetCheck(1);  // checked while the output is off
    // The button's check is the reverse of the on state: level 420 takes the output from 0 to 1
    // and the check from 1 to 0.
    view->sendMessage(WM_OUTPUT_LEVEL, 0, 420);
    EXPECT_EQ(out->GetLevel(), 420);
    EXPECT_EQ(out->GetOn(), 1);
    EXPECT_EQ(onOff->GetCheck(), 0);
}

TEST_F(ViewPages, TabOnTheOutputPageFocusesTheCurrentField) {
    // Qt gives keyboard focus only within the active window, so activation comes before setFocus.
    view->window()->activateWindow();
    QApplication::setActiveWindow(view->window());
    QWidget* button = view->child(CLTM372View::IDC_PRESET_MENU);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    // The wait accepts any line edit; this narrows it to one inside the output panel.
    EXPECT_TRUE(view->OutputPanel()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ViewPages, SystemMenuOpensTheFirmwareUpdate) {
    bool shown = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CUpgradeDlg*>(w);
            if (dialog && dialog->isVisible()) {
                shown = true;
                dialog->OnQuit();
            }
        }
    });
    // Started before the click, because the dialog opens and must be closed while the click is
    // still being handled.
    closer.start();
    PopupChooser chooser([](const auto&) { return CLTM372View::ID_FIRMWARE; });
    QTest::mouseClick(view->child(CLTM372View::IDC_SYSTEM_MENU), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(shown);
    EXPECT_EQ(FirmwareMode.load(), 0);
    EXPECT_EQ(view->IsConnected(), 0);
}
