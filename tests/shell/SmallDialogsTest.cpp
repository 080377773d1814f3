// The delay-unit pop-up (an exclusive choice of three units, reported to its parent, never closed
// by Enter or Escape, handed to the output panel by the main view and relabelled with it), the
// one-line message dialog, the framework's About dialog, and the start form's view-mode buttons.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/xSkinButton.h"
#include "panels/OutputDlg.h"
#include "panels/PanelMessages.h"
#include "shell/AboutDlg.h"
#include "shell/CaptionView.h"
#include "shell/DelayDlg.h"
#include "shell/MainFrm.h"
#include "shell/WarnDlg.h"

#include <QKeyEvent>

using namespace shelltest;

namespace {

// A parent that records the messages posted to it.
class Recorder : public platform::Window {
public:
    std::vector<std::pair<unsigned, platform::LPARAM>> posted;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override {
        posted.emplace_back(msg, lParam);
        return platform::Window::onMessage(msg, wParam, lParam);
    }
};

// The face a button draws now.
int Face(CBitButton* button) {
    button->grab();
    return button->GetShownBitmap();
}

std::vector<int> States(const CDelayDlg& popup) {
    return {popup.UnitState(0), popup.UnitState(1), popup.UnitState(2)};
}

}  // namespace

TEST(DelayUnitPopup, UnitButtonsAreOneExclusiveChoiceReportedToTheParent) {
    ChineseUi = 0;
    Recorder parent;
    auto* popup = new CDelayDlg(&parent);
    popup->create();
    popup->setCtrlId(77);
    parent.show();
    popup->show();
    popup->SetButton1(1);

    struct Step {
        int unit;
        std::vector<int> states;
        platform::LPARAM posted;
    };
    // Centimetres while milliseconds is checked; centimetres again; then inches.
    for (const Step& step : {Step{1, {0, 1, 0}, 2}, Step{1, {0, 1, 0}, 2}, Step{2, {0, 0, 1}, 3},
                             Step{0, {1, 0, 0}, 1}}) {
        parent.posted.clear();
        QTest::mouseClick(popup->UnitButton(step.unit), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::qWait(5);
        EXPECT_EQ(States(*popup), step.states) << step.unit;
        ASSERT_EQ(parent.posted.size(), 1u) << step.unit;
        EXPECT_EQ(parent.posted.front().first, WM_STRIP_SELECT);
        EXPECT_EQ(parent.posted.front().second, step.posted);
    }

    // The unit faces follow the check and the language.
    EXPECT_EQ(Face(popup->UnitButton(0)), 4322);
    ChineseUi = 1;
    popup->SetButtonStates(0, 1, 0);
    EXPECT_EQ(States(*popup), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Face(popup->UnitButton(1)), 4335);
    EXPECT_EQ(Face(popup->UnitButton(0)), 4330);
    ChineseUi = 0;

    // Enter and Escape never close it.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(popup->UnitButton(0), static_cast<Qt::Key>(key));
        EXPECT_TRUE(popup->isVisible()) << key;
    }
}

TEST_F(SimViewFixture, TheOutputPanelHasTheDelayUnitPopupHiddenAndRelabelledWithTheView) {
    StartView(false, false);
    CDelayDlg* popup = view->DelayUnitPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parentWidget(), view->OutputPanel());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->geometry(), QRect(13, 241, 130, 211));
    EXPECT_EQ(States(*popup), (std::vector<int>{1, 0, 0}));
    // The language switch reaches it through the panel.
    view->ToggleLanguage(1);
    EXPECT_EQ(Face(popup->UnitButton(0)), 4332);
    view->ToggleLanguage(1);
    EXPECT_EQ(Face(popup->UnitButton(0)), 4322);
    // A unit chosen on it reaches the output panel.
    QTest::mouseClick(popup->UnitButton(2), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(States(*popup), (std::vector<int>{0, 0, 1}));
}

TEST(SmallDialogs, WarnAndAboutDialogsInBothLanguages) {
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        CWarnDlg warn;
        warn.m_strMessage = QStringLiteral("Check the cable");
        QTimer::singleShot(0, &warn, [&] {
            EXPECT_EQ(warn.item(CWarnDlg::IdMessage)->text(), "Check the cable");
            EXPECT_EQ(warn.item(platform::IDOK)->text(), chinese ? "退出" : "Quit");
            warn.item(platform::IDOK)->click();
        });
        EXPECT_EQ(warn.doModal(), platform::IDOK);

        CAboutDlg about;
        QTimer::singleShot(0, &about, [&] {
            EXPECT_EQ(about.windowTitle(), chinese ? "帮助" : "About");
            EXPECT_EQ(about.item(CAboutDlg::IdVersion)->text(), "PW-930 Version 1.0");
            about.item(platform::IDOK)->click();
        });
        EXPECT_EQ(about.doModal(), platform::IDOK);
    }
    ChineseUi = 0;
}

TEST(StartForm, ItsButtonsChooseTheViewModeOfTheMainWindow) {
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    auto* form = new CCaptionView(&frame);
    form->create();
    frame.show();
    form->show();
    frame.setWindowTitle("changed");
    QTest::mouseClick(form->ModeButton(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(frame.windowTitle(), WindowTitle);
    QTest::mouseClick(form->ModeButton(0), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ViewMode, 1);
}
