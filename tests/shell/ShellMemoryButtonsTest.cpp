// The main window's Recall and Store buttons while the memory dialog stays open: the program
// online against the simulated processor, worked with the mouse through the window system's input
// path in both languages. A press on either button turns the open dialog to that button's mode,
// so that after a store a Recall and a memory click recall (no name box, the memory read back),
// and after a recall a Store and a memory click ask for a name. The two modes look apart, and the
// rest of the main window stays held while the dialog is open.
#include "tests/shell/MemoryDialogClicks.h"
#include "tests/shell/SimAppFixture.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/FontStatic.h"
#include "controls/skin/MemoryDialogFlag.h"
#include "controls/value/NumEdit.h"
#include "dialogs/SaveDlg.h"
#include "model/TextFields.h"
#include "panels/OutputDlg.h"
#include "platform/Text.h"
#include "shell/LoadSaveDlg.h"

#include <QLineEdit>
#include <QPainter>

#include <memory>

using namespace shelltest;

namespace {

class MemoryButtons : public SimAppFixture {
protected:
    QWidget* ViewButton(int id) const { return view->child(id); }

    bool WaitIdle(const CLoadSaveDlg* dlg) {
        return waitUntil([&] {
            return TransferBusy == 0 && dlg->isEnabled() && view->Engine().GetCount() == 0;
        });
    }
    // The name box, when it comes, takes `name` from the keyboard and Enter.
    void AnswerNameBox(const QString& name) {
        OnModal<CSaveDlg>([name](CSaveDlg* box) {
            box->NameEdit()->clear();
            for (const QChar ch : name) QTest::keyClick(box->windowHandle(), ch.toLatin1());
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
    }
    // The whole main window as the user sees it, with the dialog over it where it stands.
    QImage Screen(QWidget* dlg) const {
        QWidget* main = app->MainFrame();
        QImage image = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter p(&image);
        p.drawPixmap(dlg->frameGeometry().topLeft() - main->geometry().topLeft(), dlg->grab());
        return image;
    }
    static void SaveShot(const QImage& image, const QString& name) {
        EXPECT_TRUE(image.save(screensFolder() + "/" + name)) << name.toStdString();
    }
    // The colour of the dialog's title band, right of its title: the mode at a glance.
    static QColor TitleBand(QWidget* dlg) {
        return dlg->grab().toImage().pixelColor(dlg->width() - 60, 8);
    }
    static QByteArray Name(const std::uint8_t* field) {
        return QByteArray(reinterpret_cast<const char*>(field));
    }

    // Store into memory 5, then Recall and a click on memory 1 recalls it; then Store and a click
    // on memory 2 asks for a name (declined: nothing written). All with the dialog open once.
    void StoreRecallStore(bool chinese) {
        ASSERT_TRUE(WaitOnline());
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        pump();
        const char* lang = chinese ? "cn" : "en";
        // Memory 1 holds something else than the editor, so that a recall shows and a store
        // over it would show too.
        simulator.edit([](sim::SimDeviceState& st) {
            for (int c = 0; c < 8; ++c) st.memories[0].outputs[c].level.set(150 + c);
        });
        const sim::SimDeviceState start = simulator.state();
        {
            std::lock_guard lock(ModelMutex());
            ASSERT_NE(std::memcmp(&CurrentImage.outputs, &start.memories[0].outputs,
                                  sizeof start.memories[0].outputs),
                      0);
        }

        NameBoxCount names;
        bool ran = false;
        OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            ran = true;
            // However a check ends this, the dialog is closed for the test to go on.
            const std::unique_ptr<CLoadSaveDlg, void (*)(CLoadSaveDlg*)> closer(dlg,
                                                                                CloseMemoryDialog);
            pump();
            ASSERT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeStore);
            EXPECT_EQ(dlg->windowTitle().toStdString(),
                      CLoadSaveDlg::ModeTitle(CLoadSaveDlg::ModeStore).toStdString());
            const QColor storeBand = TitleBand(dlg);
            SaveShot(Screen(dlg), QStringLiteral("memory_buttons_store_%1.png").arg(lang));

            // Store: memory 5 under a name typed into the name box.
            AnswerNameBox("TuneA");
            ClickMemory(dlg, 5);
            ASSERT_TRUE(WaitIdle(dlg));
            EXPECT_EQ(names.shown, 1);
            EXPECT_EQ(Name(simulator.state().memories[4].name), "TuneA");
            EXPECT_EQ(dlg->MemoryButton(5)->GetWindowText(), "TuneA");
            ASSERT_TRUE(dlg->isVisible()) << "the dialog stays open after a store";

            // The main window's Recall, pressed while the store dialog is open, reaches the view
            // and turns the dialog to recall: face and title.
            Click(ViewButton(CLTM372View::IDC_RECALL));
            ASSERT_EQ(OpenMemoryDialog, dlg) << "the same dialog stays open";
            ASSERT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeRecall) << "the press did not reach it";
            EXPECT_EQ(dlg->windowTitle().toStdString(),
                      CLoadSaveDlg::ModeTitle(CLoadSaveDlg::ModeRecall).toStdString());
            const QColor recallBand = TitleBand(dlg);
            // Store is warm, recall cool: told apart by the colour alone.
            EXPECT_GT(storeBand.red(), storeBand.blue()) << storeBand.name().toStdString();
            EXPECT_GT(recallBand.blue(), recallBand.red()) << recallBand.name().toStdString();
            SaveShot(Screen(dlg), QStringLiteral("memory_buttons_recall_%1.png").arg(lang));

            // A click on memory 1 recalls it: no name box, nothing written to the processor's
            // memory, and the editor holds the memory as read back from the processor.
            ClickMemory(dlg, 1);
            ASSERT_TRUE(WaitIdle(dlg));
            EXPECT_TRUE(waitUntil([&] {
                std::lock_guard lock(ModelMutex());
                return std::memcmp(&CurrentImage.outputs, &start.memories[0].outputs,
                                   sizeof start.memories[0].outputs) == 0;
            })) << "memory 1 not read into the editor";
            EXPECT_EQ(names.shown, 1) << "a name box came up for a recall";
            {
                const sim::SimDeviceState now = simulator.state();
                EXPECT_EQ(std::memcmp(&now.memories[0], &start.memories[0], sizeof(PresetImage)), 0)
                    << "memory 1 was written";
                EXPECT_EQ(now.currentSlot, 1);
            }
            EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open after a recall";

            // Store again: a click on memory 2 asks for a name first; declined, nothing is
            // written.
            Click(ViewButton(CLTM372View::IDC_STORE));
            ASSERT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeStore);
            EXPECT_EQ(TitleBand(dlg), storeBand);
            OnModal<CSaveDlg>(
                [](CSaveDlg* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Escape); });
            ClickMemory(dlg, 2);
            ASSERT_TRUE(WaitIdle(dlg));
            EXPECT_EQ(names.shown, 2) << "no name box before the store";
            EXPECT_EQ(std::memcmp(&simulator.state().memories[1], &start.memories[1],
                                  sizeof(PresetImage)),
                      0);

            // Pressing the button of the mode the dialog is in changes nothing.
            Click(ViewButton(CLTM372View::IDC_STORE));
            EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeStore);
            EXPECT_EQ(OpenMemoryDialog, dlg);
        });
        Click(ViewButton(CLTM372View::IDC_STORE));
        ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
        EXPECT_EQ(MemoryDialogOpen, 0);
    }
};

}  // namespace

TEST_F(MemoryButtons, RecallAfterAStoreRecallsAndStoreAfterARecallAsksForANameInEnglish) {
    StoreRecallStore(false);
}

TEST_F(MemoryButtons, RecallAfterAStoreRecallsAndStoreAfterARecallAsksForANameInChinese) {
    StoreRecallStore(true);
}

// While the dialog is open the rest of the main window takes no input, as under any modal
// dialog: a click on Connect leaves the link alone, keys go nowhere, and neither Enter nor Escape
// ends the dialog. Only Recall and Store come through.
TEST_F(MemoryButtons, TheRestOfTheMainWindowStaysHeldWhileTheDialogIsOpen) {
    ASSERT_TRUE(WaitOnline());
    bool ran = false;
    OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        ran = true;
        const std::unique_ptr<CLoadSaveDlg, void (*)(CLoadSaveDlg*)> closer(dlg, CloseMemoryDialog);
        Click(ViewButton(CLTM372View::IDC_CONNECT));
        EXPECT_EQ(view->IsConnected(), 1) << "the click on Connect went through";
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            Key(key);
            QTest::keyClick(dlg->windowHandle(), key);
            pump();
        }
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->isEnded());
        EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeRecall);
        Click(ViewButton(CLTM372View::IDC_STORE));
        EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeStore);
    });
    Click(ViewButton(CLTM372View::IDC_RECALL));
    ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
    // Closed, the dialog holds nothing back: Connect works again.
    Click(ViewButton(CLTM372View::IDC_CONNECT));
    EXPECT_EQ(view->IsConnected(), 0);
}

// Qt gives the focus on a press before any filter of the application sees the press: a held click
// on a band slider must still neither move the focus nor select the band, not while the dialog is
// open and not when the main window takes the keyboard back after it closes.
TEST_F(MemoryButtons, AHeldClickOnABandSliderMovesNoFocusAndSelectsNoBand) {
    ASSERT_TRUE(WaitOnline());
    COutputDlg* panel = view->OutputPanel();
    ASSERT_NE(panel, nullptr);
    constexpr int kBand = 7;
    QWidget* slider = panel->child(COutputDlg::kBandIds.slider + kBand);
    const QWidget* bandNumber = panel->child(COutputDlg::kBandIds.number + kBand);
    ASSERT_NE(slider, nullptr);
    QWidget* main = app->MainFrame();
    const CFontStatic* number = panel->FocusNumber();
    const CNumEdit* hilite = panel->HiliteEdit();
    ASSERT_NE(number, bandNumber);

    bool ran = false;
    OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        ran = true;
        const std::unique_ptr<CLoadSaveDlg, void (*)(CLoadSaveDlg*)> closer(dlg, CloseMemoryDialog);
        pump();
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* mainFocus = main->focusWidget();
        Click(slider);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_EQ(main->focusWidget(), mainFocus);
        EXPECT_EQ(panel->FocusNumber(), number);
        EXPECT_EQ(panel->HiliteEdit(), hilite);
    });
    Click(ViewButton(CLTM372View::IDC_RECALL));
    ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    pump();
    EXPECT_NE(QApplication::focusWidget(), slider);
    EXPECT_EQ(panel->FocusNumber(), number);
    EXPECT_EQ(panel->HiliteEdit(), hilite);

    // The same click with the dialog closed does select the band: the one above was held.
    Click(slider);
    EXPECT_EQ(panel->FocusNumber(), bandNumber);
}
