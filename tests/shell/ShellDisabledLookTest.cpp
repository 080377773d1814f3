// The main window while a read-back holds it: the processor keeps an answer back until the grabs
// are taken, so "Data transmission" shows and the view is disabled meanwhile. Every skinned control
// of the main window (the page, memory, link and map buttons, the title bar's, the route panels'
// output buttons and the speaker-name buttons under them, the selectors, the sliders of the page
// shown) is drawn disabled: its own face, lettering and pictures dimmed, never a blank box. In
// both languages. The whole window is saved enabled and disabled for a person to look at
// (tests/screens/main-*.png).
#include "tests/shell/MemoryDialogClicks.h"
#include "tests/shell/SimAppFixture.h"
#include "tests/support/DisabledLook.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/SpinBtn.h"
#include "controls/skin/XPButton.h"
#include "link/TransferProgress.h"
#include "panels/OutRoute_Dlg.h"
#include "shell/LoadSaveDlg.h"

#include <QScopeGuard>

using namespace shelltest;

namespace {

class ShellDisabledLook : public SimAppFixture, public ::testing::WithParamInterface<int> {
protected:
    // A window is held only while data flows within the link's reply time: the held answer
    // below stays well inside it however busy the machine.
    void SetUp() override { StartApp(true, slowAnswerTiming()); }

    QWidget* Progress() const { return dynamic_cast<QWidget*>(ProgressWindow.load()); }

    // The current preset is read back, as after a factory reset, from a processor that keeps
    // its answer to the first output block back until ReleaseHeld: the read-back holds the
    // windows with "Data transmission". (A way back's read-back leaves the window the user's, so
    // a lost link would not do.)
    bool ReadBackHeld() {
        simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, -1});
        view->ReadPresetFromDevice(0);
        return waitUntil([&] {
            return view->IsConnected() && TransferBusy && Progress() && Progress()->isVisible() &&
                   !view->isEnabled();
        });
    }

    // What is wrong with a control's disabled look against its enabled one, each a grab of the
    // whole window it is in; empty when nothing is.
    static std::string LookFaults(const QWidget* control, const QImage& enabled,
                                  const QImage& disabled) {
        const QRect area = QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size()) &
                           enabled.rect();
        return disabledlook::faults(enabled.copy(area), disabled.copy(area));
    }

    // The skinned controls shown in the main window, each with the part of the window it covers.
    std::vector<std::pair<QWidget*, QRect>> SkinnedControls() const {
        QWidget* main = app->MainFrame();
        std::vector<std::pair<QWidget*, QRect>> out;
        for (QWidget* w : main->findChildren<QWidget*>()) {
            const bool skinned = dynamic_cast<CBitButton*>(w) || dynamic_cast<CXPButton*>(w) ||
                                 dynamic_cast<CBtnPng*>(w) || dynamic_cast<CComBoxBtn*>(w) ||
                                 dynamic_cast<CSpinBtn*>(w) || dynamic_cast<CBitmapSlider*>(w);
            if (!skinned || !w->isVisibleTo(main) || w->window() != main) continue;
            const QRect area = QRect(w->mapTo(main, QPoint(0, 0)), w->size()) & main->rect();
            if (area.width() > 2 && area.height() > 2) out.emplace_back(w, area);
        }
        return out;
    }
};

TEST_P(ShellDisabledLook, EverySkinnedControlOfTheHeldWindowIsDrawnDimmedWithItsLabel) {
    const bool chinese = GetParam() != 0;
    const char* language = chinese ? "chinese" : "english";
    ASSERT_TRUE(WaitOnline());
    if (chinese) view->ToggleLanguage(1);
    pump();
    QWidget* main = app->MainFrame();
    const std::vector<std::pair<QWidget*, QRect>> controls = SkinnedControls();
    // The main window's own buttons are among them.
    for (const int id :
         {CLTM372View::IDC_RECALL, CLTM372View::IDC_STORE, CLTM372View::IDC_OUTPUT_MAP,
          CLTM372View::IDC_LR_LINK, CLTM372View::IDC_MINIMIZE, CLTM372View::IDC_EXIT})
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [&](const auto& c) { return c.first == view->BitButton(id); }))
            << "button " << id << " is not shown";
    // So are the speaker-name buttons under OUT 1-6, each with its name.
    for (int output = 0; output < CLTM372View::VisibleRoutePanels; ++output) {
        const COutRoute_Dlg* panel = view->RoutePanel(output);
        ASSERT_NE(panel, nullptr);
        const QWidget* name = panel->PositionButton();
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [&](const auto& c) { return c.first == name; }))
            << "the speaker-name button of output " << output + 1 << " is not shown";
        EXPECT_FALSE(panel->PositionButton()->GetWindowText().isEmpty()) << output + 1;
    }
    const QImage enabled = main->grab().toImage();
    EXPECT_TRUE(
        enabled.save(screensFolder() + QStringLiteral("/main-enabled-%1.png").arg(language)));

    ASSERT_TRUE(ReadBackHeld());
    pump();
    const QImage disabled = main->grab().toImage();
    EXPECT_TRUE(
        disabled.save(screensFolder() + QStringLiteral("/main-disabled-%1.png").arg(language)));
    EXPECT_TRUE(view->IsConnected() && TransferBusy) << "the read-back ended before the grab";

    for (const auto& [control, area] : controls) {
        // The connect button's lettered face tells the link's state, which the read-back changes:
        // it must show a face with lettering, whichever.
        const bool linkState = control == view->ConnectButton();
        EXPECT_EQ(linkState ? disabledlook::blankness(disabled.copy(area))
                            : disabledlook::faults(enabled.copy(area), disabled.copy(area)),
                  "")
            << control->metaObject()->className() << " "
            << dynamic_cast<platform::Window*>(control)->ctrlId() << " at " << area.x() << ","
            << area.y();
    }

    // The speaker-name buttons show their own face and name dimmed, not a face of another look.
    for (int output = 0; output < CLTM372View::VisibleRoutePanels; ++output) {
        const QWidget* name = view->RoutePanel(output)->PositionButton();
        const QRect area = QRect(name->mapTo(main, QPoint(0, 0)), name->size());
        EXPECT_EQ(disabledlook::notDimmedOf(enabled.copy(area), disabled.copy(area)), "")
            << "the speaker-name button of output " << output + 1;
    }

    // The read-back ends: the window is the enabled one again.
    ReleaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] { return Progress() && !Progress()->isVisible() && view->isEnabled(); }, 60000));
    pump();
    const QImage after = main->grab().toImage();
    for (const auto& [control, area] : controls)
        if (control != view->ConnectButton())
            EXPECT_EQ(after.copy(area), enabled.copy(area))
                << control->metaObject()->className() << " does not look enabled again";
}

TEST_P(ShellDisabledLook, TheMemoryDialogHeldWithTheWindowShowsEveryButtonDimmedWithItsName) {
    const bool chinese = GetParam() != 0;
    const char* language = chinese ? "chinese" : "english";
    ASSERT_TRUE(WaitOnline());
    if (chinese) view->ToggleLanguage(1);
    pump();
    bool ran = false;
    OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        ran = true;
        // Whatever happens (a failed ASSERT returns early), the held answer goes and the dialog
        // is closed: a failure fails and never leaves the test waiting.
        const auto closer = qScopeGuard([this, dlg] {
            ReleaseHeld();
            CloseMemoryDialog(dlg);
        });
        pump();
        std::vector<QWidget*> buttons = {dlg->CloseButton()};
        for (int m = 1; m <= CLoadSaveDlg::MemoryCount; ++m)
            buttons.push_back(dlg->MemoryButton(m));
        for (const QWidget* b : buttons) ASSERT_TRUE(b && b->isVisible());
        const QImage enabled = dlg->grab().toImage();
        EXPECT_TRUE(
            enabled.save(screensFolder() + QStringLiteral("/memory-enabled-%1.png").arg(language)));

        ASSERT_TRUE(ReadBackHeld());
        pump();
        const QImage disabled = dlg->grab().toImage();
        EXPECT_TRUE(disabled.save(screensFolder() +
                                  QStringLiteral("/memory-disabled-%1.png").arg(language)));
        EXPECT_TRUE(view->IsConnected() && TransferBusy) << "the read-back ended before the grab";
        for (const QWidget* b : buttons)
            EXPECT_EQ(LookFaults(b, enabled, disabled), "")
                << "button " << dynamic_cast<const platform::Window*>(b)->ctrlId();

        // The read-back ends: the dialog is the enabled one again.
        ReleaseHeld();
        ASSERT_TRUE(waitUntil(
            [&] { return Progress() && !Progress()->isVisible() && view->isEnabled(); }, 60000));
        pump();
        EXPECT_EQ(dlg->grab().toImage(), enabled) << "the dialog does not look enabled again";
    });
    Click(view->child(CLTM372View::IDC_RECALL));
    ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShellDisabledLook, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Chinese" : "English");
                         });

}  // namespace
