// The mode selection panel and its login: the two views, recalling memories with the mode buttons,
// connecting, switching the language, closing, and the access code.
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/PassWordEdit.h"
#include "dialogs/AddSet_Dlg.h"
#include "dialogs/Add_PW_Dlg.h"
#include "link/LinkMessages.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace dialogtest;

namespace {

// Drives the panel against the fixture's recording view; tests read view->calls, the command queue
// and the recorded message boxes to see what a press caused.
class AddSetDlgTest : public DialogFixture {
protected:
    void TearDown() override {
        // The panel holds a plain pointer to the view, so it has to go before the base class takes
        // the fixture down.
        dlg.reset();
        DialogFixture::TearDown();
    }
    // Can be called again within a test: the former panel is destroyed before create runs for the
    // new one. The view is set before create, so it is in place for whatever creation does with
    // it. Failures are EXPECTs, as the function returns a reference.
    CAddSet_Dlg& Open() {
        dlg = std::make_unique<CAddSet_Dlg>();
        dlg->m_pView = view.get();
        EXPECT_TRUE(dlg->create());
        EXPECT_TRUE(showActive(dlg.get()));
        pump();
        return *dlg;
    }
    void Press(int id) {
        dlg->Button(id)->Click();
        pump();
    }
    // The ids of the panel's buttons that can be seen.
    std::vector<int> Visible() const {
        // Ids without a button are skipped. The list comes out in ascending order, which the
        // comparisons with literal lists rely on.
        std::vector<int> ids;
        for (int id = 2819; id <= 2835; ++id)
            if (CBitButton* b = dlg->Button(id); b && b->isVisible()) ids.push_back(id);
        return ids;
    }
    int LitModes() const {
        // Counts all ten mode buttons, so a test can tell that lighting one has put the others
        // out.
        int lit = 0;
        for (int n = 1; n <= 10; ++n) lit += dlg->ModeButton(n)->GetCheck() ? 1 : 0;
        return lit;
    }

    std::unique_ptr<CAddSet_Dlg> dlg;
};

// Types the code into the login dialog that the next modal loop shows and presses Enter (or the
// login button); records what the dialog showed.
struct LoginScript {
    QStringList codes;  // tried in turn
    bool useButton = false;
    // Needed when no code in the list is accepted: the login's modal loop ends only once the
    // dialog does, and the caller's click waits for it.
    bool closeAfter = false;
    // Counts the codes entered, the accepted one included.
    int tries = 0;
};

// Has to be called before the click that opens the login, since that click does not return until
// the dialog has ended. The script is captured by reference and must outlive the modal loop; tries
// can be read afterwards. For a widget that is not the login dialog the callback answers false and
// does nothing.
void RunLogin(LoginScript& script) {
    whenModal([&script](QWidget* w) {
        auto* login = qobject_cast<CAdd_PW_Dlg*>(w);
        if (!login) return false;
        QLineEdit* edit = login->CodeEdit()->editControl();
        for (const QString& code : script.codes) {
            edit->setFocus();
            // The edit holds at most six characters, so text left from the previous code would
            // keep the next one from fitting.
            edit->clear();
            typeText(edit, code);
            if (script.useButton)
                login->LoginButton()->Click();
            else
                QTest::keyClick(edit, Qt::Key_Return);
            ++script.tries;
            // An accepted code ends the dialog; the remaining codes must not be typed into it.
            if (login->isEnded()) return true;
        }
        if (script.closeAfter) login->CloseButton()->Click();
        return true;
    });
}

}  // namespace

TEST_F(AddSetDlgTest, TheCoverViewAndTheModeViewShowTheirOwnButtons) {
    Open();
    EXPECT_EQ(dlg->GetViewFlag(), 0);
    EXPECT_EQ(dlg->size(), QSize(325, 620));
    EXPECT_EQ(dlg->windowTitle(), "KQ715");
    // Cover: connection, minimise, close, mode buttons 7-10 (no faces), Advanced, Mode
    // selection, language.
    EXPECT_EQ(Visible(),
              (std::vector<int>{2819, 2820, 2821, 2828, 2829, 2830, 2831, 2832, 2833, 2835}));
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdLanguage)->GetCheck(), 0);
    saveScreen(dlg.get(), "AddSet_cover_en");

    Press(CAddSet_Dlg::IdModeSelection);
    EXPECT_EQ(dlg->GetViewFlag(), 1);
    // The ten mode buttons are 2822 to 2831, so all of them show here, while the cover has just
    // the last four. Return (2834) takes the place of the cover's Advanced, Mode selection and
    // language buttons.
    EXPECT_EQ(Visible(), (std::vector<int>{2819, 2820, 2821, 2822, 2823, 2824, 2825, 2826, 2827,
                                           2828, 2829, 2830, 2831, 2834}));
    saveScreen(dlg.get(), "AddSet_modes_en");
    Press(CAddSet_Dlg::IdReturn);
    EXPECT_EQ(dlg->GetViewFlag(), 0);
    EXPECT_TRUE(dlg->Button(CAddSet_Dlg::IdAdvanced)->isVisible());
}

TEST_F(AddSetDlgTest, AModeButtonRecallsItsMemoryAndStaysLitUntilAnotherIsRead) {
    Open();
    Press(CAddSet_Dlg::IdModeSelection);
    // Button ids count from IdFirstMode, so mode n has the id IdFirstMode + n - 1.
    Press(CAddSet_Dlg::IdFirstMode + 2);  // mode 3
    EXPECT_EQ(view->calls, QStringList{"ReadPresetFromDevice 3"});
    // Drain hands over the queued frames. Only those starting with "R 4/3/" are counted, so other
    // frames in the queue do not disturb the check.
    const auto frames = view->Drain();
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) { return f.rfind("R 4/3/", 0) == 0; }),
              8);
    // GetSelectedMode counts from 0 and ModeButton from 1: mode 3 is selection 2 and button 3.
    EXPECT_EQ(dlg->GetSelectedMode(), 2);
    EXPECT_EQ(dlg->ModeButton(3)->GetCheck(), 1);
    EXPECT_EQ(LitModes(), 1);

    Press(CAddSet_Dlg::IdFirstMode + 4);  // mode 5
    EXPECT_EQ(dlg->ModeButton(3)->GetCheck(), 0);
    EXPECT_EQ(dlg->ModeButton(5)->GetCheck(), 1);
    view->Drain();

    // The outputs of memory 3 arrive: button 3 is lit again.
    dlg->sendMessage(WM_DEVICE_OUTPUTS_READ, 3, 0);
    EXPECT_EQ(dlg->ModeButton(3)->GetCheck(), 1);
    EXPECT_EQ(LitModes(), 1);
    dlg->sendMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    dlg->sendMessage(WM_DEVICE_OUTPUTS_READ, 11, 0);
    EXPECT_EQ(dlg->GetSelectedMode(), 2) << "slots outside 1-10 change nothing";
    saveScreen(dlg.get(), "AddSet_mode3_en");

    // A lost link puts out both the mode button and the connection button, since neither state
    // holds without a device.
    dlg->sendMessage(WM_LINK_FAILED, 0, 0);
    EXPECT_EQ(LitModes(), 0);
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdConnect)->GetCheck(), 0);
}

TEST_F(AddSetDlgTest, WithoutALinkAModeButtonOnlySaysConnectionFailure) {
    view->connected = 0;
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        Press(CAddSet_Dlg::IdModeSelection);
        // Drops whatever opening and changing the view may have recorded, so that the single box
        // expected below must come from the mode button.
        boxes->boxes.clear();
        Press(CAddSet_Dlg::IdFirstMode + 1);
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text,
                  chinese ? QStringLiteral(
                                "连接失败  请检查USB线缆是否插好或重启计算机和设备后再尝试连接!")
                          : QStringLiteral("Connection failure!"));
        EXPECT_EQ(boxes->boxes[0].type, platform::MB_OK);
        EXPECT_EQ(boxes->boxes[0].code, 0);
        EXPECT_EQ(LitModes(), 0);
        EXPECT_TRUE(view->calls.isEmpty());
        // Neither the view nor the command queue was touched: the press ended at the message.
        EXPECT_EQ(view->queue.GetCount(), 0);
    }
}

TEST_F(AddSetDlgTest, TheConnectionButtonShowsWhetherTheToggleLeftALinkOpen) {
    view->connected = 0;
    Open();
    Press(CAddSet_Dlg::IdConnect);
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdConnect)->GetCheck(), 1);
    Press(CAddSet_Dlg::IdModeSelection);
    Press(CAddSet_Dlg::IdFirstMode);
    EXPECT_EQ(LitModes(), 1);
    Press(CAddSet_Dlg::IdConnect);  // disconnects
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdConnect)->GetCheck(), 0);
    EXPECT_EQ(LitModes(), 0);
    // The toggle now leaves the link closed. A button that merely flipped at each press would be
    // lit after this third one, so the check shows that it follows the view's link state.
    view->connectOnToggle = false;
    Press(CAddSet_Dlg::IdConnect);  // the attempt fails
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdConnect)->GetCheck(), 0);
    EXPECT_EQ(view->calls.count("ToggleConnection"), 3);
}

TEST_F(AddSetDlgTest, TheLanguageSwitchChangesTheWordedFacesAndTheView) {
    Open();
    Press(CAddSet_Dlg::IdModeSelection);
    // GetShownBitmap tells which picture was drawn last, so the button is repainted at once before
    // it is asked; otherwise the answer could be the face from before the language switch.
    auto face = [this](int n) {
        dlg->ModeButton(n)->repaint();
        return dlg->ModeButton(n)->GetShownBitmap();
    };
    EXPECT_EQ(face(1), 916);
    EXPECT_EQ(face(4), 919);
    EXPECT_EQ(face(5), 900);
    Press(CAddSet_Dlg::IdReturn);
    Press(CAddSet_Dlg::IdLanguage);
    EXPECT_EQ(ChineseUi.load(), 1);
    EXPECT_EQ(dlg->Button(CAddSet_Dlg::IdLanguage)->GetCheck(), 1);
    // The whole list is compared: switching between cover and modes made no call on the view, and
    // the language switch made exactly one.
    EXPECT_EQ(view->calls, QStringList{"ApplyLanguage 1"});
    saveScreen(dlg.get(), "AddSet_cover_cn");
    Press(CAddSet_Dlg::IdModeSelection);
    // The worded faces of modes 1 and 4 have other bitmap numbers in Chinese (896 for 916, 899 for
    // 919), while modes 5 and 6 carry digits and keep theirs.
    EXPECT_EQ(face(1), 896);
    EXPECT_EQ(face(4), 899);
    EXPECT_EQ(face(5), 900) << "numbers: the same face in both languages";
    EXPECT_EQ(face(6), 901);
    saveScreen(dlg.get(), "AddSet_modes_cn");
}

TEST_F(AddSetDlgTest, CloseWaitsForATransferOtherwiseClosesTheProgressWindowAndCancels) {
    Open();
    // Stands for a transfer under way: the close button must then do nothing, not even close the
    // progress window.
    view->progressShowing = true;
    Press(CAddSet_Dlg::IdClose);
    EXPECT_FALSE(dlg->isEnded());
    EXPECT_TRUE(view->calls.isEmpty());
    // Enter and Escape never close it.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isEnded());

    Press(CAddSet_Dlg::IdMinimize);
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_FALSE(dlg->isEnded());

    view->progressShowing = false;
    Press(CAddSet_Dlg::IdClose);
    EXPECT_TRUE(dlg->isEnded());
    EXPECT_EQ(dlg->endCode(), platform::IDCANCEL);
    EXPECT_EQ(view->calls, QStringList{"CloseProgressWindow"});
    EXPECT_EQ(dlg->GetLoginFlag(), 0);
}

TEST_F(AddSetDlgTest, TheRightAccessCodeEndsThePanelWithOkAndTheLoginFlag) {
    LoginScript script;
    script.codes = {"KW3157", "kw315", "kw3157"};
    // Registered before doModal, which blocks until the panel ends. Inside the panel's loop the
    // login script is registered in the same way before Advanced opens a second, nested loop; the
    // accepted code then ends both, and doModal returns OK.
    whenModal([&](QWidget* w) {
        auto* panel = qobject_cast<CAddSet_Dlg*>(w);
        if (!panel) return false;
        RunLogin(script);
        panel->Button(CAddSet_Dlg::IdAdvanced)->Click();
        return true;
    });
    CAddSet_Dlg panel;
    panel.m_pView = view.get();
    EXPECT_EQ(panel.doModal(), platform::IDOK);
    EXPECT_EQ(panel.GetLoginFlag(), 1);
    EXPECT_EQ(script.tries, 3);
    EXPECT_EQ(boxes->Texts(), (QStringList{"Password error!", "Password error!"}))
        << "other letter case and a short code are refused";
}

TEST_F(AddSetDlgTest, ALoginClosedWithoutTheCodeLeavesThePanelAsItWas) {
    Open();
    LoginScript script;
    script.codes = {"abc123"};
    script.useButton = true;
    script.closeAfter = true;
    RunLogin(script);
    // Returns after the script has closed the login, so the checks below see the panel as the
    // refused login left it.
    Press(CAddSet_Dlg::IdAdvanced);
    EXPECT_EQ(script.tries, 1);
    EXPECT_EQ(boxes->Texts(), QStringList{"Password error!"});
    EXPECT_FALSE(dlg->isEnded());
    EXPECT_EQ(dlg->GetLoginFlag(), 0);
}

TEST_F(AddSetDlgTest, TheLoginDialogKeepsItsCodeEditFocusedAndEscapeDoesNotCloseIt) {
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        CAdd_PW_Dlg login;
        ASSERT_TRUE(login.create());
        ASSERT_TRUE(showActive(&login));
        pump();
        EXPECT_EQ(login.size(), QSize(270, 161));
        EXPECT_EQ(login.windowTitle(), "KQ715");
        EXPECT_EQ(QApplication::focusWidget(), login.CodeEdit()->editControl());
        EXPECT_EQ(login.LoginButton()->GetShownBitmap(), chinese ? 940 : 942);
        // The dash is dropped without using up a place, and the x is lost because it would be the
        // seventh letter or digit.
        typeText(login.CodeEdit()->editControl(), "kw-3157x!");
        EXPECT_EQ(login.CodeEdit()->GetWindowText(), "kw3157")
            << "six characters, letters and digits";
        // Text an input method commits is filtered as typed text is.
        login.CodeEdit()->editControl()->clear();
        // The first commit holds nothing the filter accepts and must add nothing. The second loses
        // its Chinese character and the underscore, so a character that is a letter in the Unicode
        // sense is not enough; the rest fills the six places.
        for (const QString& commit : {QStringLiteral("中文 !-"), QStringLiteral("kw31中57_")}) {
            QInputMethodEvent im;
            im.setCommitString(commit);
            QApplication::sendEvent(QApplication::focusWidget(), &im);
        }
        EXPECT_EQ(login.CodeEdit()->GetWindowText(), "kw3157");
        QTest::keyClick(login.CodeEdit()->editControl(), Qt::Key_Escape);
        pump();
        EXPECT_FALSE(login.isEnded());
        saveScreen(&login, QStringLiteral("AddPW_%1").arg(chinese ? "cn" : "en"));
        // The edit now holds the accepted code, so the button ends the dialog with result 1. As
        // the dialog was opened with create and not doModal, the result is read from m_nResult.
        login.LoginButton()->Click();
        EXPECT_TRUE(login.isEnded());
        EXPECT_EQ(login.m_nResult, 1);
    }
}
