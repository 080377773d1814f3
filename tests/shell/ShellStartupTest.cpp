// The application's start and stop, and the main view as it stands after start: one frameless
// 1284 x 733 window centred on the desktop, the view laid out from template 101, the hidden and
// shown controls, the menus, the window drag, the keys the view keeps to itself, and a stop that
// ends the worker and the watchdog before the window goes and never asks to save.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/Show_Link.h"
#include "controls/skin/SplashWnd.h"
#include "controls/skin/XPButton.h"
#include "link/Ping_Net_Thread.h"
#include "link/TransferProgress.h"
#include "shell/ChildFrm.h"
#include "shell/LTM372App.h"
#include "shell/MainFrm.h"
#include "shell/ViewGlobals.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

using namespace shelltest;

namespace {

// The application over fake transports: an unplugged HID device and a module that never answers.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        device.setPresent(false);
        // The application installs the message box itself.
        fake->answer = platform::PingResult::NotAnswered;
    }
    void TearDown() override {
        app.reset();
        resetProcessState();
    }

    CLinkServices Services() {
        CLinkServices s;
        s.hid = &device;
        s.net = fake->services(fake);
        s.timing = viewTiming();
        s.devicePollMs = 20;
        return s;
    }

    bool Start(const QStringList& arguments = {QStringLiteral("kq715-tuner")}) {
        app = std::make_unique<CLTM372App>(Services());
        return app->InitInstance(arguments);
    }

    platform::FakeHidDevice device;
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<CLTM372App> app;
};

QRect TemplateRect(const CLTM372View& view, int id) {
    return view.controlRect(id);
}

}  // namespace

TEST(ShellStart, RegistrationSwitchesEndTheProgramOnlyAsTheLastWord) {
    struct Case {
        QStringList arguments;
        bool starts;
    };
    const Case cases[] = {
        {{"kq715-tuner"}, true},
        {{"kq715-tuner", "/RegServer"}, false},
        {{"kq715-tuner", "-unregserver"}, false},
        {{"kq715-tuner", "file.jssh", "-REGSERVER"}, false},
        {{"kq715-tuner", "/RegServer", "x"}, true},  // something after the word: not the switch
        {{"kq715-tuner", "RegServer"}, true},        // no "-" or "/" before it
        {{"kq715-tuner", "/Register"}, true},
        {{"kq715-tuner", "C:/presets/a.jssh"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLTM372App::InitATL(c.arguments), c.starts)
            << c.arguments.join(' ').toStdString();
}

TEST_F(AppFixture, RegistrationSwitchShowsNoWindow) {
    EXPECT_FALSE(Start({"kq715-tuner", "-RegServer"}));
    EXPECT_EQ(app->MainFrame(), nullptr);
    EXPECT_EQ(MainView, nullptr);
}

TEST_F(AppFixture, StartsAsOneFramelessWindowWithTheViewLaidOutFromItsTemplate) {
    ASSERT_TRUE(Start({"kq715-tuner", "some-file.jssh"}));  // a file name opens nothing
    CMainFrame* main = app->MainFrame();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->size(), QSize(1284, 733));
    EXPECT_TRUE(main->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(main->windowTitle(), "KQ715");
    // The window shows 2 pixels less on its left, right and bottom edges.
    EXPECT_EQ(main->mask(), QRegion(2, 0, 1280, 731));
    // Centred on the desktop.
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(main->geometry().center().x() - desk.center().x()), 1);
    EXPECT_LE(std::abs(main->geometry().center().y() - desk.center().y()), 1);

    // One child frame filling the window, holding the view; one empty document.
    CChildFrame* child = app->ChildFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentWidget(), main);
    EXPECT_EQ(child->geometry(), main->rect());
    CLTM372View* view = app->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), child);
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    EXPECT_EQ(view->width(), 1284);  // 856 x 418 dialog units of Arial 8
    EXPECT_NEAR(view->height(), 731, 1);
    EXPECT_EQ(MainView, view);
    EXPECT_EQ(LinkView, view);
    EXPECT_EQ(TheCommandEngine, &view->Engine());
    EXPECT_TRUE(app->Document()->GetTitle().isEmpty());
    EXPECT_EQ(view->GetData(), &app->Document()->m_KTVData);

    // The template's controls at their places (dialog units of the template's font).
    EXPECT_EQ(TemplateRect(*view, CLTM372View::IDC_CONNECT), QRect(1196, 33, 45, 21));
    EXPECT_EQ(view->child(CLTM372View::IDC_CONNECT)->pos(), QPoint(1196, 33));
    EXPECT_EQ(view->child(CLTM372View::IDC_EXIT)->pos(), QPoint(1254, 4));
    EXPECT_EQ(view->child(CLTM372View::IDC_INPUT_MODE)->pos(), TemplateRect(*view, 4705).topLeft());
    EXPECT_EQ(view->PageRect(), TemplateRect(*view, CLTM372View::IDC_TAB));

    // Six of eight route panel places lie in the window; the route strip and the master strip.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view->RoutePanelRect(i), QRect(20 + 228 * i, 66, 102, 48));
    EXPECT_TRUE(view->rect().contains(view->RoutePanelRect(5)));
    EXPECT_FALSE(view->rect().intersects(view->RoutePanelRect(6)));
    EXPECT_EQ(view->RouteStripRect(), QRect(QPoint(8, 66), QPoint(1285, 113)));
    EXPECT_EQ(view->MasterStripRect(), QRect(800, 27, 380, 28));

    main->grab();  // the skinned buttons take their faces' sizes as they first paint
    const QImage screen = main->grab().toImage();
    EXPECT_FALSE(screen.isNull());
    screen.save(screensFolder() + "/mainview_start_english.png");
}

TEST_F(AppFixture, HiddenAndShownControlsAfterStart) {
    ASSERT_TRUE(Start());
    CLTM372View* view = app->View();
    // The self-closing message box's window is made at start, under the view, and stays hidden;
    // a plain start enables splashes (none is shown).
    ASSERT_NE(view->MsgBox().GetHiddenWindow(), nullptr);
    EXPECT_EQ(view->MsgBox().GetHiddenWindow()->parentWidget(), view);
    EXPECT_FALSE(view->MsgBox().GetHiddenWindow()->isVisible());
    EXPECT_TRUE(CSplashWnd::IsEnabled());
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Shown by the template and hidden by the language routine: the page buttons and the lamp.
    for (int id : {CLTM372View::IDC_PAGE_0, CLTM372View::IDC_PAGE_1, CLTM372View::IDC_PAGE_2,
                   CLTM372View::IDC_LINK_LAMP})
        EXPECT_FALSE(view->child(id)->isVisible()) << id;
    // Hidden in the template and never shown.
    for (int id :
         {CLTM372View::IDC_INPUT_SOURCE, CLTM372View::IDC_DATA_LOCK, CLTM372View::IDC_MIXER,
          CLTM372View::IDC_PRESET_NAME, CLTM372View::IDC_SYSTEM_DIALOG, CLTM372View::IDC_REPORT,
          CLTM372View::IDC_TRANSFER_BAR, CLTM372View::IDC_HIDDEN_EDIT, 2066, 2069})
        EXPECT_FALSE(view->child(id)->isVisible()) << id;
    // The view's working controls.
    for (int id :
         {CLTM372View::IDC_CONNECT, CLTM372View::IDC_PRESET_MENU, CLTM372View::IDC_SYSTEM_MENU,
          CLTM372View::IDC_MINIMIZE, CLTM372View::IDC_EXIT, CLTM372View::IDC_PAGE_SWITCH,
          CLTM372View::IDC_OUTPUT_MAP, CLTM372View::IDC_LR_LINK, CLTM372View::IDC_RECALL,
          CLTM372View::IDC_STORE, CLTM372View::IDC_INPUT_MODE, CLTM372View::IDC_TAB})
        EXPECT_TRUE(view->child(id)->isVisible()) << id;

    // Not linked: the connect button's "not linked" face, the lamp blinking "not connected".
    EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), 8753);
    EXPECT_TRUE(view->LinkLamp()->IsBlinking());
    EXPECT_EQ(view->LinkLamp()->GetText(), "Not connected devices");
    // The page of start-up is the output page (1), its button checked though hidden.
    EXPECT_EQ(CurrentPage, 1);
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_PAGE_1)->GetCheck(), 1);
    // The input-mode selector holds modes 1 and 2; the input-source list its five entries.
    EXPECT_EQ(view->InputModeSelector()->GetCount(), 2);
    EXPECT_EQ(view->InputSourceSelector()->GetCount(), 5);
}

TEST_F(AppFixture, MenusOfferTheirCommandsInOrder) {
    ASSERT_TRUE(Start());
    CLTM372View* view = app->View();
    auto commands = [](const platform::Menu& menu) {
        std::vector<int> ids;
        const platform::Menu popup = menu.subMenu(0);
        for (const platform::MenuItem& item : popup.items())
            ids.push_back(item.separator ? 0 : item.id);
        return ids;
    };
    EXPECT_EQ(commands(view->PresetMenu()), (std::vector<int>{723, 725, 0, 724, 726}));
    EXPECT_EQ(commands(view->SystemMenu()), (std::vector<int>{729, 727, 730, 731, 32775}));
    EXPECT_EQ(commands(view->LinkMenu()), (std::vector<int>{732, 733}));

    // The preset menu button shows exactly these.
    PopupChooser chooser([](const auto&) { return 0; });
    QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return !chooser.shown.empty(); }));
    std::vector<QString> texts;
    for (const auto& e : chooser.shown.front()) texts.push_back(e.text);
    EXPECT_EQ(texts,
              (std::vector<QString>{"Load PC Presets File(&O)", "Save As PC Presets File(&S)", "",
                                    "Load All Presets", "Save All Presets"}));
}

TEST_F(AppFixture, ExitButtonStopsTheLinkThenClosesWithoutAskingToSave) {
    ASSERT_TRUE(Start());
    CLTM372View* view = app->View();
    QPointer<CMainFrame> main = app->MainFrame();
    CPing_Net_Thread* watchdog = view->NetSocket().Watchdog();
    // The USB start ran (nothing attached) and turned the watchdog on.
    ASSERT_TRUE(waitUntil([&] { return watchdog->IsRunning(); }));

    MessageBoxWatcher boxes;
    QTest::mouseClick(view->child(CLTM372View::IDC_EXIT), Qt::LeftButton, {}, QPoint(5, 5));
    // The window goes at once; its deletion follows in the event loop.
    ASSERT_TRUE(waitUntil([&] { return main.isNull(); }));
    EXPECT_EQ(MainView, nullptr);
    EXPECT_EQ(TheCommandEngine, nullptr);
    EXPECT_EQ(ProgressWindow.load(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());  // no question about saving
    EXPECT_EQ(app->ExitInstance(0), 0);
}

TEST_F(AppFixture, SystemCloseCleansUpThroughTheView) {
    ASSERT_TRUE(Start());
    QPointer<CLTM372View> view = app->View();
    CPing_Net_Thread* watchdog = view->NetSocket().Watchdog();
    ASSERT_TRUE(waitUntil([&] { return watchdog->IsRunning(); }));
    bool cleanedBeforeGone = false;
    QObject::connect(view.data(), &QObject::destroyed, [&] { cleanedBeforeGone = true; });
    app->MainFrame()->close();  // Alt+F4
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    EXPECT_TRUE(cleanedBeforeGone);
    EXPECT_EQ(MainView, nullptr);
}

TEST_F(AppFixture, MinimiseAndDisplayChange) {
    ASSERT_TRUE(Start());
    CMainFrame* main = app->MainFrame();
    QTest::mouseClick(app->View()->child(CLTM372View::IDC_MINIMIZE), Qt::LeftButton, {},
                      QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return main->isMinimized(); }));
    main->showNormal();
    main->move(300, 200);
    main->OnDisplayChange();
    EXPECT_EQ(main->pos(), QPoint(0, 0));
    EXPECT_EQ(main->size(), QSize(1284, 733));
    EXPECT_TRUE(main->isVisible());
}

TEST_F(AppFixture, DraggingTheBackgroundMovesTheWindowButNotFromAControl) {
    ASSERT_TRUE(Start());
    CMainFrame* main = app->MainFrame();
    CLTM372View* view = app->View();
    main->move(100, 100);
    const QPoint start = main->pos();

    // A press on a control does not drag.
    QWidget* connect = view->child(CLTM372View::IDC_CONNECT);
    QTest::mousePress(connect, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(view->IsDragging());
    QTest::mouseRelease(connect, Qt::LeftButton, {}, QPoint(3, 3));

    // A press on the bare background does; the window follows with the grab point fixed.
    const QPoint grab(700, 10);  // in the top bar, clear of every control
    ASSERT_EQ(view->childAt(grab), nullptr);
    QTest::mousePress(view, Qt::LeftButton, {}, grab);
    EXPECT_TRUE(view->IsDragging());
    const QPoint target = view->mapToGlobal(grab) + QPoint(37, 21);
    QMouseEvent move(QEvent::MouseMove, view->mapFromGlobal(target), target, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(main->pos(), start + QPoint(37, 21));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(target));
    EXPECT_FALSE(view->IsDragging());
}

TEST_F(AppFixture, EnterAndEscapeOnlyMoveTheFocusToTheView) {
    ASSERT_TRUE(Start());
    CLTM372View* view = app->View();
    app->MainFrame()->activateWindow();
    QApplication::setActiveWindow(app->MainFrame());
    QWidget* button = view->child(CLTM372View::IDC_PRESET_MENU);
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        button->setFocus();
        QTest::keyClick(button, static_cast<Qt::Key>(key));
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), view) << key;
    }
    // Tab leaves the focus where it is.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(AppFixture, ChineseInterfaceShowsChineseFacesAndTexts) {
    ASSERT_TRUE(Start());
    CLTM372View* view = app->View();
    view->ToggleLanguage(1);
    EXPECT_EQ(ChineseUi.load(), 1);
    EXPECT_EQ(LanguageSetting.get(), "Chinese");
    EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), 8751);
    EXPECT_EQ(view->LinkLamp()->GetText(), QStringLiteral("未连接设备"));
    view->InputSourceSelector()->SetCurSel(4);
    EXPECT_EQ(view->InputSourceSelector()->GetWindowText(), QStringLiteral("关闭"));
    app->MainFrame()->grab();
    app->MainFrame()->grab().save(screensFolder() + "/mainview_start_chinese.png");
    view->ToggleLanguage(1);
    EXPECT_EQ(LanguageSetting.get(), "English");
    EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), 8753);
}

TEST_F(AppFixture, MasterVolumeBeyondTheStripIsKeptAt60) {
    ASSERT_TRUE(Start());
    for (const auto& [stored, kept] : {std::pair{67, 60}, {300, 60}, {66, 66}, {0, 0}}) {
        {
            std::lock_guard lock(ModelMutex());
            SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(stored));
        }
        app->View()->RefreshPanels();
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit5.masterVolume.get(), kept) << stored;
    }
}
