// The main window as an installer reads it, started as the program starts and online against the
// simulated processor: in both languages, on the output page and on the mixer page, every shown
// numeric field and label shows its whole text, every control of a page lies on the part of the
// page that is on screen, and so it is in every dialog the view opens. Screens of the whole window
// go under the build folder.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/LayoutCheck.h"

#include "controls/value/NumEdit.h"
#include "dialogs/MixInPutCom.h"
#include "model/Globals.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/LTM372App.h"
#include "shell/MainFrm.h"
#include "shell/UpgradeDlg.h"

#include <QImage>

#include <map>
#include <string>

using namespace shelltest;

namespace {

// Band frequencies of five digits, the widest values the band fields show.
constexpr int kWideFrequencies[] = {10000, 12500, 16000, 20000, 11200, 14000, 18000};

// Looks at each settings window the program opens while armed: checks it as the user first
// sees it, saves its screen and closes it. Message boxes are answered NO at any time.
class DialogInspector : public QObject {
public:
    DialogInspector() { qApp->installEventFilter(this); }
    ~DialogInspector() override { qApp->removeEventFilter(this); }

    QString armedFor;                     // name of the dialog expected, for the report and file
    std::map<QString, QStringList> seen;  // dialog name -> faults found (empty: it was fine)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<platform::Dialog*>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        QPointer<platform::Dialog> alive(dialog);
        if (qobject_cast<CMessageBox*>(dialog)) {
            QTimer::singleShot(0, dialog, [alive] {
                if (alive) alive->endDialog(platform::IDNO);
            });
            return false;
        }
        if (armedFor.isEmpty() || seen.count(armedFor)) return false;
        const QString name = armedFor;
        seen[name];
        // Looked at once laid out and painted, then closed as Cancel would close it.
        QTimer::singleShot(50, dialog, [this, alive, name] {
            if (!alive) return;
            alive->grab();
            alive->grab().save(screensFolder() + "/layout_dialog_" + name + ".png");
            QStringList faults = layoutcheck::cutTexts(alive);
            faults << layoutcheck::outsidePage(alive);
            seen[name] = faults;
            alive->endDialog(platform::IDCANCEL);
        });
        return false;
    }
};

class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        simulator.edit([](sim::SimDeviceState& s) {
            for (auto& out : s.current.outputs) {
                int i = 0;
                for (auto& band : out.bands)
                    band.frequency.set(static_cast<std::uint16_t>(
                        kWideFrequencies[i++ % std::size(kWideFrequencies)]));
            }
        });
        hidLink = std::make_unique<sim::SimHidLink>(simulator, device, false);
        device.setPresent(true);
        CLinkServices services;
        services.hid = &device;
        services.net = fake->services(fake);
        // Nothing here fails on purpose: a reply late on a loaded machine is waited for, not
        // taken for a lost link.
        services.timing = slowAnswerTiming();
        services.devicePollMs = 20;
        app = std::make_unique<CLTM372App>(std::move(services));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("kq715-tuner")}));
        view = app->View();
        ASSERT_NE(view, nullptr);
        ChineseUi = 0;
        view->ToggleLanguage(0);
    }
    void TearDown() override {
        if (app) app->ExitInstance(0);  // the fonts the start made go with it
        app.reset();
        hidLink.reset();
        resetProcessState();
    }

    bool WaitOnline() {
        const bool online = waitUntil([&] { return ProgramOnline(*view); }, 20000);
        if (!online)
            ADD_FAILURE() << "not online: " << ProgramOnlineText(*view) << ", modal "
                          << (QApplication::activeModalWidget()
                                  ? QApplication::activeModalWidget()->windowTitle().toStdString()
                                  : std::string("none"));
        return online;
    }

    void ShowPage(bool mixer) {
        if (view->MixerPage()->isVisible() != mixer)
            QTest::mouseClick(view->child(CLTM372View::IDC_PAGE_SWITCH), Qt::LeftButton, {},
                              QPoint(5, 5));
        ASSERT_EQ(view->MixerPage()->isVisible(), mixer);
    }

    // The whole window as it is on screen now, checked and saved.
    void CheckWindow(const QString& name, QWidget* page) {
        QWidget* main = app->MainFrame();
        main->grab();  // skinned controls take their sizes as they first paint
        EXPECT_TRUE(main->grab().save(screensFolder() + "/layout_" + name + ".png"));
        const QStringList cut = layoutcheck::cutTexts(main);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n" << cut.join('\n').toStdString();
        const QStringList crowded = layoutcheck::crowdedValues(main);
        EXPECT_TRUE(crowded.isEmpty()) << name.toStdString() << ":\n"
                                       << crowded.join('\n').toStdString();
        const QStringList lists = layoutcheck::cutDropLists(main);
        EXPECT_TRUE(lists.isEmpty()) << name.toStdString() << ":\n"
                                     << lists.join('\n').toStdString();
        const QStringList outside = layoutcheck::outsidePage(page);
        EXPECT_TRUE(outside.isEmpty()) << name.toStdString() << ":\n"
                                       << outside.join('\n').toStdString();
    }

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device{QStringLiteral("fake-hid:kq715-layout")};
    std::unique_ptr<sim::SimHidLink> hidLink;
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<CLTM372App> app;
    CLTM372View* view = nullptr;
    DialogInspector inspector;
};

}  // namespace

TEST_F(MainWindowLayout, EveryValueAndLabelReadsWholeOnBothPagesInBothLanguages) {
    ASSERT_TRUE(WaitOnline());
    for (const bool chinese : {false, true}) {
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        const QString language = chinese ? QStringLiteral("chinese") : QStringLiteral("english");
        ShowPage(false);
        // The five-digit frequencies arrived and are what the band fields show.
        auto* firstBand =
            qobject_cast<CNumEdit*>(view->OutputPanel()->child(COutputDlg::kBandIds.freq));
        ASSERT_NE(firstBand, nullptr);
        EXPECT_EQ(firstBand->GetWindowText(), QStringLiteral("10000"));
        CheckWindow("mainwindow_output_" + language, view->OutputPanel());
        ShowPage(true);
        CheckWindow("mainwindow_mixer_" + language, view->MixerPage());
    }
}

TEST_F(MainWindowLayout, MixerStripsAreAllReachableAndNamed) {
    ASSERT_TRUE(WaitOnline());
    ShowPage(true);
    CMixInPutCom* mixer = view->MixerPage();
    const QRect seen = layoutcheck::visibleRect(mixer);
    for (int k = 1; k <= CMixInPutCom::kInputCount; ++k) {
        QWidget* edit = mixer->child(CMixInPutCom::EditId(k));
        QWidget* slider = mixer->child(CMixInPutCom::SliderId(k));
        ASSERT_TRUE(edit && slider) << k;
        EXPECT_TRUE(edit->isVisible() && seen.contains(edit->geometry())) << "edit of input " << k;
        EXPECT_TRUE(slider->isVisible() && seen.contains(slider->geometry()))
            << "slider of input " << k;
    }
    // Every strip is named before its edit, in the language of the moment, whole and readable.
    for (const bool chinese : {false, true}) {
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        const QImage page = mixer->grab().toImage();
        const QFontMetrics fm(UiFont3);
        for (int k = 1; k <= CMixInPutCom::kInputCount; ++k) {
            const QRect name = mixer->InputNameRect(k);
            const QString text = CMixInPutCom::InputName(k, chinese);
            ASSERT_FALSE(name.isEmpty()) << k;
            EXPECT_TRUE(seen.contains(name)) << k;
            EXPECT_LE(fm.horizontalAdvance(text), name.width()) << text.toStdString();
            EXPECT_FALSE(name.intersects(mixer->child(CMixInPutCom::EditId(k))->geometry()));
            int lit = 0;
            for (int y = name.top(); y <= name.bottom(); ++y)
                for (int x = name.left(); x <= name.right(); ++x)
                    lit += qGray(page.pixel(x, y)) > 150;
            EXPECT_GT(lit, 10) << "no name written for input " << k;
        }
    }
}

// Each dialog the view opens, opened as the user opens it. Dialogs join the table as the view
// gains the commands that open them.
TEST_F(MainWindowLayout, EveryDialogTheViewOpensShowsItsTextsWhole) {
    ASSERT_TRUE(WaitOnline());
    struct Opener {
        const char* name;
        std::function<void(CLTM372View*)> open;
    };
    const std::vector<Opener> openers = {
        {"firmware_update",
         [](CLTM372View* v) {
             PopupChooser chooser([](const auto&) { return CLTM372View::ID_FIRMWARE; });
             QTest::mouseClick(v->child(CLTM372View::IDC_SYSTEM_MENU), Qt::LeftButton, {},
                               QPoint(5, 5));
         }},
        {"joint_debug", [](CLTM372View* v) { v->RoutePanel(1)->OnNewLinkGroup(); }},
        {"memory_recall",
         [](CLTM372View* v) {
             QTest::mouseClick(v->child(CLTM372View::IDC_RECALL), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"memory_store",
         [](CLTM372View* v) {
             QTest::mouseClick(v->child(CLTM372View::IDC_STORE), Qt::LeftButton, {}, QPoint(5, 5));
         }},
    };
    for (const bool chinese : {false, true}) {
        if ((ChineseUi != 0) != chinese) view->ToggleLanguage(1);
        for (const Opener& o : openers) {
            const QString name =
                QString::fromLatin1(o.name) + (chinese ? QStringLiteral("_chinese") : "_english");
            inspector.armedFor = name;
            o.open(view);
            ASSERT_TRUE(waitUntil([&] { return inspector.seen.count(name) > 0; }))
                << name.toStdString() << " did not open";
            waitUntil([] { return !QApplication::activeModalWidget(); });
            inspector.armedFor.clear();
            const QStringList& faults = inspector.seen[name];
            EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n"
                                          << faults.join('\n').toStdString();
        }
    }
}
