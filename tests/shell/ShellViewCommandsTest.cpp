// Every visible button and every menu item of the main view, and the hidden buttons and removed
// menu items as commands sent to it, in both languages, with the processor online (simulated) and
// with no link: each row does what the user meets and the table says what opens, what reaches
// the processor or what changes.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/CurSYSDlg.h"
#include "dialogs/INIT.h"
#include "dialogs/InputNoise.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkState.h"
#include "model/DataLock.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "panels/OutputDlg.h"
#include "platform/DialogItem.h"
#include "shell/ChildFrm.h"
#include "shell/DisplayDlg.h"
#include "shell/MainFrm.h"
#include "shell/UpgradeDlg.h"
#include "shell/VersionDlg.h"
#include "shell/ViewGlobals.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <map>
#include <memory>

using namespace shelltest;

namespace {

// A modal window the program opened: its class, its title and the texts of its items.
struct Opened {
    QString className;
    QString title;
    // Keyed by control id. A control found neither as an item nor as a child window gets no entry,
    // so at() on its id throws and fails the test.
    std::map<int, QString> texts;
    // Geometry is relative to the parent widget, which lets a place be looked up in the picture
    // grabbed from the dialog.
    std::map<int, QRect> places;  // where its items are
};

// Whether a screen of a dialog follows the dark skin: a dark ground, and light text in the
// place given (the dialog's ground ahead of the fix was a light grey with black text).
bool DarkWithLightTextAt(const QString& file, const QRect& place) {
    // A file that is missing or can't be read gives a null image and the answer false, so callers
    // can poll this until the watcher has saved the picture.
    const QImage image(screensFolder() + "/" + file);
    // The pixel at (2, 2) stands for the ground of the whole dialog. Lightness runs from 0 to 255,
    // so 80 still passes as dark and 81 does not.
    if (image.isNull() || image.pixelColor(2, 2).lightness() > 80) return false;
    // Clipping keeps pixelColor within the image. If the place lies wholly outside, the rectangle
    // is empty, the loops run zero times and the result is false.
    const QRect inside = place.intersected(image.rect());
    // One pixel lighter than 170 is enough, since thin text covers only a small part of its place.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y).lightness() > 170) return true;
    return false;
}

// Records every modal window of the program (other than message boxes and the progress window)
// as it opens, saves a screen of it when asked, and closes it with the answer given for its
// class (IDCANCEL when none).
class DialogWatcher : public QObject {
public:
    // A filter on the application object sees the events of the other objects too, so dialogs
    // created deep inside the program are caught without the test holding a pointer to them.
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }

    // Entries are only appended, in the order of opening. The test relies on this when it uses an
    // earlier size as the start index of what a row opened.
    std::vector<Opened> opened;
    // An answer stays in force until it is overwritten, so a row that needs another one for the
    // same class has to set it itself.
    std::map<QString, int> answers;
    std::map<QString, QString> screenNames;  // class name -> file name under the screens folder

    QStringList classes() const {
        QStringList names;
        for (const Opened& o : opened) names << o.className;
        return names;
    }

protected:
    // Works on the Show event: it copies what the dialog displays, then leaves a timer to answer
    // it. The timer fires in the dialog's own modal loop, which is how a command that blocks until
    // its dialog closes can still return to the test.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<platform::Dialog*>(watched);
        // Dialogs embedded in another window are not windows of their own and are passed over. The
        // view has to be named here because it would otherwise be recorded and closed like the
        // rest.
        if (!dialog || !dialog->isWindow() || qobject_cast<CMessageBox*>(dialog) ||
            qobject_cast<CDisplayDlg*>(dialog) || qobject_cast<CLTM372View*>(dialog))
            return false;
        // Texts and places are copied now, because the checks read them after the dialog has been
        // closed.
        Opened seen;
        seen.className = QString::fromLatin1(dialog->metaObject()->className());
        seen.title = dialog->windowTitle();
        for (const platform::DialogControl& c : dialog->dialogTemplate().controls)
            if (platform::DialogItem* item = dialog->item(c.id)) {
                // Controls of the template come in two kinds: a DialogItem has its own text(),
                // while another child window is read through its window title.
                seen.texts[c.id] = item->text();
                seen.places[c.id] = item->geometry();
            } else if (platform::Window* control = dialog->child(c.id)) {
                seen.texts[c.id] = control->windowTitle();
                seen.places[c.id] = control->geometry();
            }
        opened.push_back(seen);
        // Answer and file name are looked up at the moment of showing and captured by value, so
        // later changes to the maps don't affect a dialog that is already open.
        const auto answer = answers.find(seen.className);
        const int code = answer == answers.end() ? platform::IDCANCEL : answer->second;
        const auto screen = screenNames.find(seen.className);
        const QString file = screen == screenNames.end() ? QString() : screen->second;
        // The dialog may be closed and destroyed by other means before the timer fires; the
        // pointer then turns null and the answer is dropped.
        QPointer<platform::Dialog> alive(dialog);
        // The delay takes the closing out of the Show event, which is still being delivered here,
        // and gives the dialog time to be laid out and painted before it is grabbed.
        QTimer::singleShot(20, dialog, [alive, code, file] {
            if (!alive) return;
            // The picture comes before the click, since the click may close the dialog.
            if (!file.isEmpty()) alive->grab().save(screensFolder() + "/" + file);
            // As the user would: the dialog's own button where it has one.
            if (auto* upgrade = qobject_cast<CUpgradeDlg*>(alive.data()))
                upgrade->OnQuit();
            else if (platform::DialogItem* button = alive->item(code))
                button->click();
            else
                alive->endDialog(code);
        });
        // Returning false passes the event on, so the dialog still shows as it would without the
        // watcher.
        return false;
    }
};

// One run of the test: whether the simulated processor is present, and which language the program
// starts in.
struct Case {
    bool online;
    bool chinese;
};

// Googletest needs names that are unique and made of plain characters. Case{true, false} becomes
// "OnlineEnglish".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.online ? "Online" : "Offline") +
           (info.param.chinese ? "Chinese" : "English");
}

// Adds the program's real frames and the two watchers to the simulator fixture. The watchers are
// members, so they are already in place when Start() builds the first window.
class ViewCommands : public SimViewFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        SimViewFixture::TearDown();
        // The view goes first (above); the frames it lived in after it.
        frame.reset();
    }

    // The view in the program's own frames, started offline or brought online over USB.
    bool Start() {
        // Language and device presence are set before the frames and the view exist, so their
        // start-up already meets the conditions of the case.
        ChineseUi = GetParam().chinese ? 1 : 0;
        device.setPresent(GetParam().online);
        // No address answers on the network, which leaves USB as the way to a link in the online
        // cases.
        fake->answer = platform::PingResult::NotAnswered;
        CLinkServices services;
        services.hid = &bus;
        services.net = fake->services(fake);
        services.timing = viewTiming();
        services.devicePollMs = 20;
        frame = std::make_unique<CMainFrame>();
        if (!frame->LoadFrame()) return false;
        auto* child = new CChildFrame(frame.get());
        frame->SetChildFrame(child);
        document = std::make_unique<CLTM372Doc>();
        // The services are moved into the view, so the local must not be used after this line.
        view = std::make_unique<CLTM372View>(document.get(), child, std::move(services));
        child->SetView(view.get());
        view->OnInitialUpdate();
        frame->show();
        child->ShowMaximized();
        view->show();
        if (GetParam().online) return WaitOnline();
        // Offline: the start-up look for the device has run and found nothing.
        QTest::qWait(500);
        // Both must hold: no link type chosen and no connection. A later row depends on the first,
        // as saving all presets offline is expected to show no message.
        return LinkType.load() == 0 && !view->IsConnected();
    }

    // The assertions return from this helper only, not from the row that called it; the failure is
    // recorded and the row goes on. The visibility check is what sets it apart from Send, which
    // also reaches hidden controls.
    void Click(int id) {
        QWidget* control = view->child(id);
        ASSERT_NE(control, nullptr) << id;
        ASSERT_TRUE(control->isVisible()) << id;
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // A hidden button or a command that no menu offers any more.
    void Send(int id) {
        // The id travels in the low word and the notification in the high word. BN_CLICKED is 0,
        // as is the high word of a menu command, so one message form serves for buttons and menu
        // items alike.
        view->sendMessage(platform::WM_COMMAND, platform::MAKEWPARAM(id, platform::BN_CLICKED), 0);
    }
    // Chooses a command from the pop-up of a menu button; returns what the pop-up offered.
    std::vector<int> Choose(int button, int command) {
        // The chooser has to exist before the click, because the click is what opens the pop-up it
        // answers.
        PopupChooser chooser([command](const auto&) { return command; });
        Click(button);
        waitUntil([&] { return !chooser.shown.empty(); });
        // Ids are returned in menu order. If no pop-up appeared the list stays empty, which a
        // comparison with the expected menu then reports.
        std::vector<int> ids;
        if (!chooser.shown.empty())
            for (const auto& e : chooser.shown.front()) ids.push_back(e.id);
        return ids;
    }
    QString Text(const QString& cn, const QString& en) const {
        return GetParam().chinese ? cn : en;
    }

    std::unique_ptr<CMainFrame> frame;
    DialogWatcher dialogs;
    MessageBoxWatcher boxes{platform::IDOK};
};

// The rows run in order against one view, and some build on earlier ones: the refused factory
// reset counts the confirmed one before it, and the connect row comes last because it drops the
// link. A new row must leave the view as it found it, or go where the change does no harm.
TEST_P(ViewCommands, EveryButtonAndMenuItemDoesWhatItSays) {
    ASSERT_TRUE(Start());
    const bool online = GetParam().online;
    const bool chinese = GetParam().chinese;
    ASSERT_EQ(ChineseUi.load(), chinese ? 1 : 0);
    // Screens of the version dialog and of the factory-reset confirmation for a person to look at.
    const QString suffix = QStringLiteral("_%1_%2.png")
                               .arg(online ? "online" : "offline", chinese ? "chinese" : "english");
    dialogs.screenNames["CVersionDlg"] = "version_dialog" + suffix;
    dialogs.screenNames["CINIT"] = "factory_reset" + suffix;
    dialogs.screenNames["CUpgradeDlg"] = "firmware_dialog" + suffix;
    // Pictures of an earlier run are removed first. Otherwise the checks that poll for a dark
    // screen could pass on an old file.
    for (const auto& [className, file] : dialogs.screenNames)
        QFile::remove(screensFolder() + "/" + file);

    // Doing and checking are kept apart so that the loop can note the counts before the one and
    // let events run before the other.
    struct Row {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    // Both counts are set by the loop before each row; newDialogs and newBoxes report only what
    // came after them.
    std::size_t dialogsBefore = 0;
    std::size_t boxesBefore = 0;
    constexpr int kEditedLevel = 123;
    // Starts equal to the edited level on purpose: unless the simulator hands over a different
    // factory level, the ASSERT_NE in the reset check stops the row.
    int factoryLevel = kEditedLevel;
    std::vector<int> offered;
    // Held here rather than in the row, because it is taken in one lambda and released in the
    // other.
    std::unique_ptr<ShippedHelpLock> helpLock;
    SystemUnit6Record speakerTypes{};
    auto newDialogs = [&] {
        QStringList names;
        for (std::size_t i = dialogsBefore; i < dialogs.opened.size(); ++i)
            names << dialogs.opened[i].className;
        return names;
    };
    auto newBoxes = [&] {
        QStringList texts;
        for (std::size_t i = boxesBefore; i < boxes.boxes.size(); ++i) texts << boxes.boxes[i].text;
        return texts;
    };
    // The whole list is compared, so a missing, added or reordered entry fails the About row. In
    // the preset menu the 0 counts as an entry in its place too.
    const std::vector<int> systemMenu{CLTM372View::ID_LANGUAGE, CLTM372View::ID_FIRMWARE,
                                      CLTM372View::ID_HELP, CLTM372View::ID_ABOUT,
                                      CLTM372View::ID_FACTORY_RESET};
    const std::vector<int> presetMenu{CLTM372View::ID_FILE_LOAD, CLTM372View::ID_FILE_SAVE, 0,
                                      CLTM372View::ID_ALL_LOAD, CLTM372View::ID_ALL_SAVE};
    // Without a processor there is no version to show, so the expected text is just the label,
    // "Device version " with its trailing space.
    const QString deviceVersion = online ? QStringLiteral("MDVQ-EV1.00") : QString();

    const std::vector<Row> rows = {
        {"system menu: About opens the version dialog with both versions",
         [&] { offered = Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_ABOUT); },
         [&] {
             EXPECT_EQ(offered, systemMenu);
             ASSERT_EQ(newDialogs(), QStringList{"CVersionDlg"});
             // The reference points into the watcher's vector and holds only as long as no further
             // dialog is recorded.
             const Opened& o = dialogs.opened.back();
             EXPECT_EQ(o.title, Text("关于", "About"));
             EXPECT_EQ(o.texts.at(CVersionDlg::IdDeviceVersion),
                       Text("设备版本 ", "Device version ") + deviceVersion);
             EXPECT_EQ(o.texts.at(CVersionDlg::IdSoftwareVersion),
                       Text("软件版本 PDVQ-EV1.00", "Software version PDVQ-EV1.00"));
             EXPECT_EQ(o.texts.at(CVersionDlg::IdClose), Text("退出", "Quit"));
             // Polled, since the picture is written by the watcher's timer and not by the command
             // itself.
             EXPECT_TRUE(waitUntil([&] {
                 return DarkWithLightTextAt("version_dialog" + suffix,
                                            o.places.at(CVersionDlg::IdSoftwareVersion));
             }));
         }},
        {"system menu: Help without its file says so",
         [&] {
             // No other test lays out the shipped help meanwhile.
             helpLock = std::make_unique<ShippedHelpLock>();
             ASSERT_TRUE(helpLock->locked());
             Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_HELP);
         },
         [&] {
             // Released before the assertions, because a failing ASSERT leaves the lambda at once
             // and would keep the lock for the rows that follow.
             helpLock.reset();
             EXPECT_TRUE(newDialogs().isEmpty());
             ASSERT_EQ(newBoxes(), QStringList{Text("没有发现帮助文件!", "Not find help file!")});
             EXPECT_EQ(boxes.boxes.back().caption, Text("帮助", "Help"));
         }},
        {"system menu: factory reset, confirmed",
         [&] {
             // Without this entry the watcher would cancel the confirmation, and nothing would be
             // reset.
             dialogs.answers["CINIT"] = platform::IDOK;
             if (online) {
                 // Output 1 at a level the factory never sets, in the processor and the window
                 // alike: only the reset and the read-back after it bring the factory level back.
                 simulator.edit([&](sim::SimDeviceState& s) {
                     // The factory level is read from the simulator before it is overwritten, so
                     // the test needs no fixed number for it.
                     factoryLevel = s.current.outputs[0].level.get();
                     s.current.outputs[0].level.set(kEditedLevel);
                 });
                 // The guard ends with this block, so the mutex is free again when the menu
                 // command below runs its dialog and events.
                 std::lock_guard lock(ModelMutex());
                 CurrentImage.outputs[0].level.set(kEditedLevel);
                 // Loads the window's copy of the output from the edited image, so that it too
                 // stands at 123 before the reset.
                 view->GetData()->GetOutput(0)->LoadMainUnit(CurrentImage.outputs[0]);
             }
             Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_FACTORY_RESET);
         },
         [&] {
             ASSERT_EQ(newDialogs(), QStringList{"CINIT"});
             EXPECT_EQ(dialogs.opened.back().title,
                       Text("恢复出厂设置", "Restore factory settings"));
             if (online) {
                 EXPECT_TRUE(newBoxes().isEmpty());
                 // The command crosses the link to the simulator, so its arrival is waited for.
                 // The count is exactly 1: a reset sent twice would show up here.
                 EXPECT_TRUE(waitUntil([&] { return simulator.state().factoryResets == 1; }));
                 // If the two levels were equal, the comparisons below would hold even with no
                 // reset at all.
                 ASSERT_NE(factoryLevel, kEditedLevel);
                 // The processor is read back afterwards; the progress window holds the view
                 // until it is in, and the window shows the factory's output again.
                 EXPECT_TRUE(waitUntil([&] {
                     return outputsLoaded() && view->isEnabled() &&
                            view->GetData()->GetOutput(0)->GetLevel() == factoryLevel;
                 }));
                 // Locked only after the wait is over; holding the mutex while events run could
                 // block the code that fills the image.
                 std::lock_guard lock(ModelMutex());
                 EXPECT_EQ(CurrentImage.outputs[0].level.get(), factoryLevel);
             } else {
                 // Offline the confirmation still opens and is accepted; only then does the
                 // message say that there is no connection.
                 EXPECT_EQ(newBoxes(),
                           QStringList{Text("没有连接可以打开", "No connection can be opened")});
             }
         }},
        {"system menu: factory reset, refused",
         [&] {
             // Replaces the IDOK left by the row before.
             dialogs.answers["CINIT"] = platform::IDCANCEL;
             Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_FACTORY_RESET);
         },
         [&] {
             EXPECT_EQ(newDialogs(), QStringList{"CINIT"});
             EXPECT_TRUE(newBoxes().isEmpty());
             // That something does not happen can't be polled for, so a stray command is given 50
             // ms to arrive.
             QTest::qWait(50);
             // The 1 is the reset of the row before; a refused one must leave it there. Offline no
             // reset has reached the simulator, so it stays 0.
             EXPECT_EQ(simulator.state().factoryResets, online ? 1 : 0);
         }},
        {"system menu: firmware update opens its dialog",
         [&] { Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_FIRMWARE); },
         [&] {
             ASSERT_EQ(newDialogs(), QStringList{"CUpgradeDlg"});
             EXPECT_TRUE(waitUntil([&] {
                 return DarkWithLightTextAt(
                     "firmware_dialog" + suffix,
                     dialogs.opened.back().places.at(CUpgradeDlg::IDC_UPDATE));
             }));
         }},
        {"System button (hidden) opens the System page",
         [&] { Send(CLTM372View::IDC_SYSTEM_DIALOG); },
         [&] { EXPECT_EQ(newDialogs(), QStringList{"CCurSYSDlg"}); }},
        {"advanced settings (no menu offers it) opens the input settings",
         [&] { Send(CLTM372View::ID_ADVANCED); },
         [&] { EXPECT_EQ(newDialogs(), QStringList{"CInputNoise"}); }},
        {"page switch shows the mixer, again the output panel",
         [&] { Click(CLTM372View::IDC_PAGE_SWITCH); },
         [&] {
             EXPECT_TRUE(view->MixerPage()->isVisible());
             EXPECT_FALSE(view->OutputPanel()->isVisible());
             // The second click tests the way back and also restores the output panel for the
             // later rows.
             Click(CLTM372View::IDC_PAGE_SWITCH);
             EXPECT_FALSE(view->MixerPage()->isVisible());
             EXPECT_TRUE(view->OutputPanel()->isVisible());
         }},
        {"mixer button (hidden) toggles the mixer page", [&] { Send(CLTM372View::IDC_MIXER); },
         [&] {
             EXPECT_TRUE(view->MixerPage()->isVisible());
             Send(CLTM372View::IDC_MIXER);
             EXPECT_FALSE(view->MixerPage()->isVisible());
         }},
        {"preset menu: load a preset file, the chooser cancelled",
         [&] {
             // The answer is queued before the command, because the chooser asks for it while the
             // command is running.
             platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, QString());
             offered = Choose(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_FILE_LOAD);
         },
         [&] {
             EXPECT_EQ(offered, presetMenu);
             // Nothing pending means the chooser really opened and took its answer; a command that
             // did nothing would leave 1 here.
             EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindOpenFile),
                       0);
         }},
        {"preset menu: load all presets, the chooser cancelled",
         [&] {
             platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, QString());
             // Greyed without a link: only online can it be chosen.
             if (online) Choose(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_ALL_LOAD);
         },
         [&] {
             // Offline the command isn't chosen, so the queued answer must still be there, which
             // shows that nothing else opened a chooser.
             EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindOpenFile),
                       online ? 0 : 1);
             // Drops the answer left over offline, so that it can't feed a later chooser or upset
             // a later count.
             platform::ScriptedAnswers::clear();
         }},
        {"preset menu: save a preset file, the chooser cancelled",
         [&] {
             platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, QString());
             Choose(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_FILE_SAVE);
         },
         [&] {
             EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindSaveFile),
                       0);
         }},
        {"preset menu: save all presets asks for the file only online",
         [&] {
             platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, QString());
             if (online) Choose(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_ALL_SAVE);
         },
         [&] {
             EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindSaveFile),
                       online ? 0 : 1);
             // Offline, with no link ever chosen, there is nothing to tell.
             EXPECT_TRUE(newBoxes().isEmpty());
             platform::ScriptedAnswers::clear();
         }},
        {"page buttons (hidden) leave the output panel and come back to it",
         [&] { Send(CLTM372View::IDC_PAGE_0); },
         [&] {
             EXPECT_EQ(CurrentPage, 0);
             EXPECT_FALSE(view->OutputPanel()->isVisible());
             // Returns to page 1, the one with the output panel.
             Send(CLTM372View::IDC_PAGE_1);
             EXPECT_EQ(CurrentPage, 1);
             EXPECT_TRUE(view->OutputPanel()->isVisible());
         }},
        {"Map: the output-map prompt opens; cancelled, the speaker positions stay",
         [&] {
             {
                 // The copy is taken under the mutex in a scope of its own, so the lock is gone
                 // before the click opens the dialog.
                 std::lock_guard lock(ModelMutex());
                 speakerTypes = SystemUnit6;
             }
             Click(CLTM372View::IDC_OUTPUT_MAP);
         },
         [&] {
             EXPECT_EQ(newDialogs(), QStringList{"CReMap_Dlg"});
             std::lock_guard lock(ModelMutex());
             // Compares the full record byte by byte, so a change to any speaker position is
             // noticed.
             EXPECT_EQ(std::memcmp(&speakerTypes, &SystemUnit6, sizeof speakerTypes), 0);
         }},
        {"L/R Link: the link dialog opens for the speaker pairs; cancelled, nothing is linked",
         [&] { Click(CLTM372View::IDC_LR_LINK); },
         [&] {
             EXPECT_EQ(newDialogs(), QStringList{"CAll_Link_Dlg"});
             // The button must not stay pressed after a cancelled dialog, or it would show a link
             // that LrLinkMode says is not there.
             EXPECT_EQ(view->BitButton(CLTM372View::IDC_LR_LINK)->GetCheck(), 0);
             EXPECT_EQ(LrLinkMode, 0);
         }},
        {"lock button (hidden): the code dialog opens; cancelled, the data stays unlocked",
         [&] { Send(CLTM372View::IDC_DATA_LOCK); },
         [&] {
             EXPECT_EQ(newDialogs(), QStringList{"CUnEncryption"});
             EXPECT_EQ(DataLocked.load(), 0);
         }},
        {"minimise minimises the main window", [&] { Click(CLTM372View::IDC_MINIMIZE); },
         [&] {
             // The window system may carry out the minimising later than the click, hence the
             // wait. The window is then restored because Click needs visible controls.
             EXPECT_TRUE(waitUntil([&] { return frame->isMinimized(); }));
             frame->showNormal();
         }},
        {"system menu: the language switches, is stored, and switches back",
         [&] { Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_LANGUAGE); },
         [&] {
             // In a Chinese case the flag goes from 1 to 0 and "English" is stored; the second
             // choice brings back 1 and "Chinese". Switching back matters, as the rows after this
             // one expect the language of the case.
             EXPECT_EQ(ChineseUi.load(), chinese ? 0 : 1);
             QString stored;
             platform::RegKey key;
             ASSERT_TRUE(key.open(QStringLiteral("DspMcu")));
             ASSERT_TRUE(key.queryStringValue(QStringLiteral("Language"), &stored));
             EXPECT_EQ(stored, chinese ? "English" : "Chinese");
             Choose(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_LANGUAGE);
             EXPECT_EQ(ChineseUi.load(), chinese ? 1 : 0);
             ASSERT_TRUE(key.queryStringValue(QStringLiteral("Language"), &stored));
             EXPECT_EQ(stored, chinese ? "Chinese" : "English");
         }},
        {"connect: online it disconnects; offline it says there is nothing to connect",
         [&] { Click(CLTM372View::IDC_CONNECT); },
         [&] {
             // Online the same button works as a disconnect, and the link takes a moment to go
             // down. Offline only the number of messages is checked, not the wording.
             if (online) {
                 EXPECT_TRUE(waitUntil([&] { return !view->IsConnected(); }));
             } else {
                 EXPECT_EQ(newBoxes().size(), 1);
                 EXPECT_FALSE(view->IsConnected());
             }
         }},
    };

    for (const Row& row : rows) {
        // Adds the row's name to failures reported inside the helpers and lambdas. A failed ASSERT
        // in a row ends only that lambda, so the remaining rows still run.
        SCOPED_TRACE(row.what);
        dialogsBefore = dialogs.opened.size();
        boxesBefore = boxes.boxes.size();
        row.act();
        // Lets events that the action has posted be handled before the check looks.
        QTest::qWait(10);
        row.check();
        // A view left disabled, for instance by a progress window still open, would swallow the
        // clicks of the next row, so it is caught at the row that caused it.
        EXPECT_TRUE(view->isEnabled()) << row.what;
    }
}

// The four pairs of link state and language. Each runs with a fixture of its own, so no state of
// the view carries over between them.
INSTANTIATE_TEST_SUITE_P(AllLinksAndLanguages, ViewCommands,
                         ::testing::Values(Case{false, false}, Case{false, true}, Case{true, false},
                                           Case{true, true}),
                         CaseName);

}  // namespace
