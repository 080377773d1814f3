// The firmware update dialog against a fake main view: its texts in both languages, the file
// choice, the choice of the interface (at once, or from the pop-up), the progress it follows, the
// wait for a device that does not open at once, and leaving it (asked during a transfer, the close
// box, the keys). Message boxes are the program's own, read as they show.
#include "tests/shell/UpgradeTestSupport.h"

#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/SxGroupBox.h"
#include "controls/skin/TransparentStatic.h"
#include "link/FirmwareTexts.h"
#include "link/LinkState.h"
#include "platform/ModalLoops.h"
#include "platform/Theme.h"
#include "shell/FirmwareFileChoice.h"
#include "shell/UpgradeDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace upgradetest;

namespace {

// The main view as the dialog sees it: every call is noted, the answers are the test's.
class FakeView {
public:
    QStringList log;
    QStringList devices;  // what an enumeration finds
    int reachable = 0;
    int imageOk = 1;
    int blockTotal = 120;
    int usbOpens = 1;
    int netOpens = 1;
    QString firmwareFolder = QStringLiteral("/nowhere");
    int updatePausedAtAbort = -1;

    // The poll thread's attempts: answers in order (the last repeats), and where they ran.
    std::vector<int> reopenAnswers{0};
    std::mutex mutex;
    std::vector<int> reopenCalls;
    bool reopenOffUiThread = false;

    CUpgradeDlg::ViewCalls Calls() {
        CUpgradeDlg::ViewCalls c;
        c.chooseFirmwareFile = [this] {
            log << "choose";
            return ChooseFirmwareFile(firmwareFolder,
                                      [this](const QString& folder) { firmwareFolder = folder; });
        };
        c.closeLinkQuietly = [this] { log << "close"; };
        c.enumerateHidDevices = [this] {
            log << "enumerate";
            HidPathList = devices;
            return devices.isEmpty() ? 0 : 1;
        };
        c.isNetReachable = [this] { return reachable; };
        c.readFirmwareImage = [this] {
            log << "read " + FirmwareFileName.get();
            return imageOk;
        };
        c.firmwareBlockTotal = [this] { return blockTotal; };
        c.openUsbForUpdate = [this](const QString& path) {
            log << QStringLiteral("open usb %1 (link %2)").arg(path).arg(LinkType.load());
            if (usbOpens) FirmwareMode = 1;
            return usbOpens;
        };
        c.openNetForUpdate = [this] {
            log << QStringLiteral("open net (link %1)").arg(LinkType.load());
            if (netOpens) FirmwareMode = 1;
            return netOpens;
        };
        c.reopenAfterDeviceReset = [this](int keepTrying) {
            std::lock_guard lock(mutex);
            if (QThread::currentThread() != qApp->thread()) reopenOffUiThread = true;
            reopenCalls.push_back(keepTrying);
            const std::size_t i = std::min(reopenCalls.size(), reopenAnswers.size()) - 1;
            return reopenAnswers[i];
        };
        c.abortFirmwareUpdate = [this] {
            log << "abort";
            updatePausedAtAbort = UpdatePaused;
            FirmwareMode = 0;
        };
        c.serialPorts = [] { return std::vector<SystemSerialPort>{}; };
        return c;
    }

    std::vector<int> ReopenCalls() {
        std::lock_guard lock(mutex);
        return reopenCalls;
    }
};

class UpgradeDlgTest : public ::testing::Test {
protected:
    void Open() {
        dialog = std::make_unique<CUpgradeDlg>(progress, view.Calls());
        ASSERT_TRUE(dialog->create());
        dialog->show();
    }
    void Click(int id) {
        platform::DialogItem* button = dialog->item(id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    QString ItemText(int id) { return dialog->item(id) ? dialog->item(id)->text() : QString(); }
    // Lets posted messages (bar and tip changes, poll results) arrive.
    void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
    // The poll thread's end. Its attempts come one after another, each through the user-interface
    // thread, and a busy machine may take long over all of them: the wait lasts while they keep
    // coming, and fails once none has come for a while or more have come than the thread makes.
    bool WaitForPollEnd() {
        std::size_t seen = view.ReopenCalls().size();
        while (WaitFor([&] { return UpgradeWaiting == 0 || view.ReopenCalls().size() != seen; })) {
            if (UpgradeWaiting == 0) return true;
            seen = view.ReopenCalls().size();
            if (seen > CUpData_Thread::MaxTicks + 1) return false;
        }
        return false;
    }

    ShellState state;
    BoxWatcher boxes;
    CUpgradeProgress progress;
    FakeView view;
    std::unique_ptr<CUpgradeDlg> dialog;
};

}  // namespace

TEST_F(UpgradeDlgTest, OpensWithTheTextsOfItsLanguage) {
    const struct {
        int chinese;
        const char* title;
        const char* fileGroup;
        const char* interfaceGroup;
        const char* fileLabel;
        const char* browse;
        const char* update;
        const char* quit;
        const char* screen;
    } cases[] = {
        {0, "Device Firmware Update", "Update File", "Communication interface", "Hex File",
         "Browse file", "Update", "Quit", "upgrade_dialog_en"},
        {1, "设备固件更新", "Hex文件", "通信接口", "Hex文件", "浏览文件", "更新", "退出",
         "upgrade_dialog_cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chinese);
        ChineseUi = c.chinese;
        FirmwareFileName = QStringLiteral("/images/kq715.bin");
        UpgradeWaiting = 1;
        Open();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        auto* fileGroup = qobject_cast<CSxGroupBox*>(dialog->child(CUpgradeDlg::IDC_FILE_GROUP));
        auto* ifGroup = qobject_cast<CSxGroupBox*>(dialog->child(CUpgradeDlg::IDC_INTERFACE_GROUP));
        auto* fileLabel =
            qobject_cast<CTransparentStatic*>(dialog->child(CUpgradeDlg::IDC_FILE_LABEL));
        auto* toolLabel =
            qobject_cast<CTransparentStatic*>(dialog->child(CUpgradeDlg::IDC_TOOL_LABEL));
        ASSERT_TRUE(fileGroup && ifGroup && fileLabel && toolLabel);
        EXPECT_EQ(fileGroup->GetCaption(), QString::fromUtf8(c.fileGroup));
        EXPECT_EQ(ifGroup->GetCaption(), QString::fromUtf8(c.interfaceGroup));
        EXPECT_EQ(fileLabel->windowTitle(), QString::fromUtf8(c.fileLabel));
        EXPECT_EQ(toolLabel->windowTitle(), QString::fromUtf8(c.interfaceGroup));
        EXPECT_EQ(ItemText(CUpgradeDlg::IDC_BROWSE), QString::fromUtf8(c.browse));
        EXPECT_EQ(ItemText(CUpgradeDlg::IDC_UPDATE), QString::fromUtf8(c.update));
        EXPECT_EQ(ItemText(CUpgradeDlg::IDC_QUIT), QString::fromUtf8(c.quit));

        // The file of the last update, an empty red tip line, a bar that shows its percentage.
        EXPECT_EQ(dialog->FilePathText(), "/images/kq715.bin");
        ASSERT_NE(dialog->TipLine(), nullptr);
        EXPECT_EQ(dialog->TipLine()->windowTitle(), "");
        EXPECT_EQ(dialog->TipLine()->GetTextColor(), CUpgradeDlg::TipColor);
        ASSERT_NE(dialog->ProgressBar(), nullptr);
        EXPECT_TRUE(dialog->ProgressBar()->GetShowPercent());
        EXPECT_TRUE(progress.IsAttached());
        EXPECT_EQ(UpgradeWaiting, 0);
        ASSERT_NE(dialog->PollThread(), nullptr);
        EXPECT_TRUE(dialog->PollThread()->HasStarted());
        EXPECT_EQ(dialog->PollThread()->IsRunning(), 0);
        EXPECT_TRUE(dialog->DeviceMenu().isValid());

        // Cut to its shown area: the hidden parts and the file group lie below it.
        EXPECT_EQ(dialog->size(), QSize(CUpgradeDlg::ShownWidth, CUpgradeDlg::ShownHeight));
        EXPECT_GE(fileGroup->geometry().top(), CUpgradeDlg::ShownHeight);
        for (int id :
             {CUpgradeDlg::IDC_FILE_PATH, CUpgradeDlg::IDC_BROWSE, CUpgradeDlg::IDC_PROGRESS,
              CUpgradeDlg::IDC_TIP, CUpgradeDlg::IDC_UPDATE, CUpgradeDlg::IDC_QUIT}) {
            SCOPED_TRACE(id);
            platform::Window* control = dialog->child(id);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisible());
            EXPECT_LE(control->geometry().bottom(), CUpgradeDlg::ShownHeight);
        }
        for (int id : {CUpgradeDlg::IDC_INTERFACE_GROUP, CUpgradeDlg::IDC_TOOL_LABEL,
                       CUpgradeDlg::IDC_FILE_LABEL, CUpgradeDlg::IDC_USB, CUpgradeDlg::IDC_NETWORK,
                       CUpgradeDlg::IDC_COM, CUpgradeDlg::IDC_COM_LIST})
            EXPECT_FALSE(dialog->child(id)->isVisible()) << id;
        SaveScreen(dialog.get(), c.screen);
        dialog.reset();
        EXPECT_FALSE(progress.IsAttached());
    }
}

TEST_F(UpgradeDlgTest, TheHiddenComListAndItsSelection) {
    Open();
    EXPECT_EQ(dialog->ComPortEntries(), QStringList{"NULL"});
    EXPECT_EQ(dialog->SelectedComPort(), "NULL");
    dialog.reset();

    // Ports known only by a friendly name have no port name and are not listed; the first USB
    // port is chosen.
    std::vector<SystemSerialPort> ports{
        {"/dev/ttyS0", "ttyS0", "", "", false},
        {"\\\\?\\usb", "", "USB Serial Port (COM7)", "USB Serial Port", false},
        {"/dev/ttyUSB0", "ttyUSB0", "", "FT232R USB UART", true},
        {"/dev/ttyUSB1", "ttyUSB1", "", "", true},
    };
    CUpgradeDlg::ViewCalls calls = view.Calls();
    calls.serialPorts = [&] { return ports; };
    dialog = std::make_unique<CUpgradeDlg>(progress, calls);
    ASSERT_TRUE(dialog->create());
    EXPECT_EQ(dialog->ComPortEntries(), (QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(dialog->SelectedComPort(), "ttyUSB0");
    // Filled again, the remembered port stays chosen even when another USB port comes first.
    std::swap(ports[2], ports[3]);
    dialog->FillComPortList();
    EXPECT_EQ(dialog->SelectedComPort(), "ttyUSB0");
    dialog.reset();

    // Without a USB port: the first entry.
    ports = {{"/dev/ttyS3", "ttyS3", "", "", false}, {"/dev/ttyS4", "ttyS4", "", "", false}};
    dialog = std::make_unique<CUpgradeDlg>(progress, calls);
    ASSERT_TRUE(dialog->create());
    EXPECT_EQ(dialog->SelectedComPort(), "ttyS3");
}

TEST_F(UpgradeDlgTest, BrowseShowsTheChosenFile) {
    QTemporaryDir dir;
    Open();
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile,
                                    dir.filePath("kq715_v2.bin"));
    Click(CUpgradeDlg::IDC_BROWSE);
    EXPECT_EQ(dialog->FilePathText(), dir.filePath("kq715_v2.bin"));
    EXPECT_EQ(view.firmwareFolder, dir.path());

    // Another extension (letter case counts): shown and used, but the folder is not kept.
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile,
                                    QStringLiteral("/other/KQ715.BIN"));
    Click(CUpgradeDlg::IDC_BROWSE);
    EXPECT_EQ(dialog->FilePathText(), "/other/KQ715.BIN");
    EXPECT_EQ(view.firmwareFolder, dir.path());

    // Cancelled: nothing changes.
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, QString());
    Click(CUpgradeDlg::IDC_BROWSE);
    EXPECT_EQ(dialog->FilePathText(), "/other/KQ715.BIN");
    EXPECT_EQ(view.log, (QStringList{"choose", "choose", "choose"}));
}

TEST_F(UpgradeDlgTest, OneDeviceAndNoModuleStartsAtOnce) {
    view.devices = {"hid:1"};
    Open();
    // The path typed into the edit is the file used.
    dialog->setItemText(CUpgradeDlg::IDC_FILE_PATH, QStringLiteral("/typed/fw.bin"));
    HandshakePending = 1;
    PopupHand hand([](const auto&) { return 0; });
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_TRUE(hand.shown.empty());
    EXPECT_EQ(view.log, (QStringList{"close", "enumerate", "read /typed/fw.bin", "close",
                                     "open usb hid:1 (link 1)"}));
    EXPECT_EQ(HandshakePending, 0);
    EXPECT_EQ(LinkType, 1);
    EXPECT_EQ(UpdatePaused, 0);
    EXPECT_EQ(ConnectPathList, QStringList{"hid:1"});
    EXPECT_EQ(progress.GetUpper(), view.blockTotal);
    EXPECT_EQ(progress.GetPos(), 0);
    EXPECT_EQ(UpgradeWaiting, 0);
    EXPECT_EQ(dialog->PollThread()->IsRunning(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Pressed again while the update runs: nothing.
    view.log.clear();
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_TRUE(view.log.isEmpty());
}

TEST_F(UpgradeDlgTest, ThePopUpOffersTheInterfaces) {
    DeviceAddress = QStringLiteral("10.10.100.254");
    const struct {
        const char* name;
        QStringList devices;
        int reachable;
        QStringList offered;
        int choose;
        QString opened;
    } cases[] = {
        {"one device, module", {"hid:a"}, 1, {"USB", "10.10.100.254"}, 733, "open net (link 2)"},
        {"one device, module, USB",
         {"hid:a"},
         1,
         {"USB", "10.10.100.254"},
         732,
         "open usb hid:a (link 1)"},
        {"three devices, module",
         {"hid:a", "hid:b", "hid:c"},
         1,
         {"USB1", "USB2", "USB3", "10.10.100.254"},
         6601,
         "open usb hid:b (link 1)"},
        {"two devices", {"hid:a", "hid:b"}, 0, {"USB1", "USB2"}, 6600, "open usb hid:a (link 1)"},
        {"two devices, nothing chosen", {"hid:a", "hid:b"}, 0, {"USB1", "USB2"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.devices = c.devices;
        view.reachable = c.reachable;
        view.log.clear();
        FirmwareMode = 0;
        LinkType = 0;
        Open();
        QPoint menuAt;
        PopupHand hand([&](const std::vector<PopupHand::Entry>&) {
            menuAt = QApplication::activePopupWidget()->pos();
            return c.choose;
        });
        Click(CUpgradeDlg::IDC_UPDATE);
        ASSERT_EQ(hand.shown.size(), 1u);
        EXPECT_EQ(PopupHand::TextsOf(hand.shown[0]), c.offered);
        // Below the update button, at its left edge.
        platform::Window* button = dialog->child(CUpgradeDlg::IDC_UPDATE);
        EXPECT_EQ(menuAt, button->mapToGlobal(QPoint(0, button->height() + 2)));
        QStringList expected{"close", "enumerate"};
        if (!c.opened.isEmpty())
            expected << "read "
                     << "close" << c.opened;
        EXPECT_EQ(view.log, expected);
        dialog.reset();
    }
}

TEST_F(UpgradeDlgTest, NothingToOpen) {
    for (const int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        Click(CUpgradeDlg::IDC_UPDATE);
        dialog.reset();
    }
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No connection can be opened");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Prompting");
    EXPECT_EQ(boxes.Boxes()[1].text, QString::fromUtf8("没有连接可以打开"));
    EXPECT_EQ(boxes.Boxes()[1].caption, QString::fromUtf8("提示"));
    EXPECT_EQ(view.log, (QStringList{"close", "enumerate", "close", "enumerate"}));

    // No device, but the module answers: straight to the network.
    view.reachable = 1;
    view.log.clear();
    Open();
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_EQ(view.log, (QStringList{"close", "enumerate", "read ", "close", "open net (link 2)"}));
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(UpgradeDlgTest, ARefusedImageOpensNothing) {
    view.devices = {"hid:1"};
    view.imageOk = 0;
    Open();
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_EQ(view.log, (QStringList{"close", "enumerate", "read "}));
    EXPECT_EQ(LinkType, 0);
    EXPECT_EQ(UpgradeWaiting, 0);
}

TEST_F(UpgradeDlgTest, TheBarAndTipFollowTheTransfer) {
    for (const int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        // The reply hook writes from the I/O worker.
        std::thread worker([&] {
            progress.SetRange(240);
            for (int pos = 1; pos <= 90; ++pos) progress.SetPos(pos);
            progress.SetTip(QString::fromUtf8(chinese ? "数据传输中 请勿中断"
                                                      : "Programming Do not interrupt"));
        });
        worker.join();
        const QString tip =
            QString::fromUtf8(chinese ? "数据传输中 请勿中断" : "Programming Do not interrupt");
        ASSERT_TRUE(WaitFor([&] { return dialog->TipLine()->windowTitle() == tip; }));
        EXPECT_EQ(dialog->ProgressBar()->GetPos(), 90);
        EXPECT_EQ(dialog->ProgressBar()->GetUpper(), 240);
        SaveScreen(dialog.get(), chinese ? "upgrade_progress_cn" : "upgrade_progress_en");
        dialog.reset();
    }
}

namespace {

// The text drawn into `with` over what `without` shows in the same place: its ink (the colour
// of its fully covered pixels, which stand out most from what is behind them) and the least
// contrast between that ink and the pixels behind any pixel of the text. No pixels differ: 0
// pixels and a contrast of 21.
struct TextOnGround {
    int pixels = 0;
    QColor colour;
    double worst = 21.0;
};
TextOnGround MeasureText(const QImage& with, const QImage& without) {
    TextOnGround t;
    std::vector<QPoint> drawn;
    double best = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            drawn.emplace_back(x, y);
            const double c =
                platform::contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y));
            if (c > best) {
                best = c;
                t.colour = with.pixelColor(x, y);
            }
        }
    t.pixels = static_cast<int>(drawn.size());
    for (const QPoint& p : drawn)
        t.worst = std::min(t.worst, platform::contrastRatio(t.colour, without.pixelColor(p)));
    return t;
}

QImage Grab(QWidget* w, const QRect& place) {
    QCoreApplication::processEvents();
    return w->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The tip line and the bar's percentage read over what lies behind them (4.5:1 at least) all the
// way: at the start, half way and done, in both languages.
TEST_F(UpgradeDlgTest, TheTipAndThePercentageReadOverWhatLiesBehindThem) {
    for (const int chinese : {0, 1}) {
        ChineseUi = chinese;
        Open();
        CGradientProgressCtrl* bar = dialog->ProgressBar();
        QWidget* tip = dialog->TipLine();
        ASSERT_TRUE(bar && tip);
        for (const int percent : {0, 50, 100}) {
            SCOPED_TRACE(testing::Message() << chinese << " at " << percent << " %");
            const QString text = FirmwareText(percent == 100 ? TipUpdateDone : TipProgramming);
            progress.SetRange(240);
            progress.SetPos(240 * percent / 100);
            progress.SetTip(QString());
            ASSERT_TRUE(WaitFor([&] { return bar->GetPos() == 240 * percent / 100; }));
            const QRect line = tip->geometry();
            const QImage noTip = Grab(dialog.get(), line);
            progress.SetTip(text);
            ASSERT_TRUE(WaitFor([&] { return dialog->TipLine()->windowTitle() == text; }));
            const TextOnGround tipText = MeasureText(Grab(dialog.get(), line), noTip);
            EXPECT_GT(tipText.pixels, 20);
            EXPECT_GE(tipText.worst, 4.5) << tipText.colour.name().toStdString();

            bar->SetShowPercent(false);
            const QImage bare = Grab(bar, bar->rect());
            bar->SetShowPercent(true);
            const TextOnGround percentText = MeasureText(Grab(bar, bar->rect()), bare);
            // An empty bar shows no percentage.
            if (percent == 0)
                EXPECT_EQ(percentText.pixels, 0);
            else
                EXPECT_GT(percentText.pixels, 20);
            EXPECT_GE(percentText.worst, 4.5) << percentText.colour.name().toStdString();
            if (percent == 100)
                SaveScreen(dialog.get(), chinese ? "upgrade_at_100_cn" : "upgrade_at_100_en");
        }
        dialog.reset();
    }
}

TEST_F(UpgradeDlgTest, WaitsForTheDeviceToOpen) {
    view.devices = {"hid:1"};
    view.usbOpens = 0;
    view.reopenAnswers = {0, 0, 1};
    Open();
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_EQ(UpgradeWaiting, 1);
    EXPECT_EQ(dialog->PollThread()->IsRunning(), 1);

    // Pressed again while waiting: nothing.
    view.log.clear();
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_TRUE(view.log.isEmpty());

    ASSERT_TRUE(WaitForPollEnd());
    EXPECT_EQ(view.ReopenCalls(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(view.reopenOffUiThread);
    EXPECT_EQ(dialog->PollThread()->IsRunning(), 0);
    EXPECT_EQ(progress.GetUpper(), view.blockTotal);
    EXPECT_EQ(progress.GetTip(), "");
}

TEST_F(UpgradeDlgTest, GivesUpAfterTheLastAttempt) {
    // The tip line says so in the interface's language.
    for (const auto& [chinese, tip] :
         {std::pair{0, "The firmware update failed"}, std::pair{1, "固件更新失败"}}) {
        SCOPED_TRACE(chinese);
        ChineseUi = chinese;
        {
            std::lock_guard lock(view.mutex);
            view.reopenCalls.clear();
        }
        view.devices = {"hid:1"};
        view.usbOpens = 0;
        Open();
        Click(CUpgradeDlg::IDC_UPDATE);
        ASSERT_TRUE(WaitForPollEnd());
        std::vector<int> expected(CUpData_Thread::MaxTicks, 1);
        expected.push_back(0);
        EXPECT_EQ(view.ReopenCalls(), expected);
        Settle();
        EXPECT_EQ(dialog->TipLine()->windowTitle(), QString::fromUtf8(tip));
        // A new try is possible.
        view.log.clear();
        Click(CUpgradeDlg::IDC_UPDATE);
        EXPECT_FALSE(view.log.isEmpty());
        dialog.reset();
        UpgradeWaiting = 0;
    }
}

TEST_F(UpgradeDlgTest, QuittingATransferAsksFirst) {
    const struct {
        int chinese;
        const char* caption;
        const char* question;
    } cases[] = {
        {0, "Warning",
         "Update is not completed, will be forced to exit the damaged equipment, whether to "
         "exit?"},
        {1, "警告", "更新未完成，强行退出会损坏设备，是否退出?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chinese);
        ChineseUi = c.chinese;
        view.log.clear();
        Open();
        FirmwareMode = 1;
        const std::size_t before = boxes.Boxes().size();
        boxes.Answer(platform::IDCANCEL);  // NO
        Click(CUpgradeDlg::IDC_QUIT);
        EXPECT_FALSE(dialog->isEnded());
        EXPECT_TRUE(view.log.isEmpty());
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes.Boxes().back().text, QString::fromUtf8(c.question));

        boxes.Answer(platform::IDOK);  // YES
        Click(CUpgradeDlg::IDC_QUIT);
        EXPECT_TRUE(dialog->isEnded());
        EXPECT_EQ(view.log, QStringList{"abort"});
        EXPECT_EQ(view.updatePausedAtAbort, 1);
        EXPECT_EQ(UpdatePaused, 0);
        dialog.reset();
    }
}

// The program's exit ends the question with no answer: that is no YES, so nothing is aborted in
// the user's name (the exit's own clean-up stops the transfer).
TEST_F(UpgradeDlgTest, AQuestionEndedByTheExitIsNoYes) {
    Open();
    FirmwareMode = 1;
    boxes.Answer(0);  // nobody answers
    QTimer exit;
    QObject::connect(&exit, &QTimer::timeout, [] {
        if (qobject_cast<CMessageBox*>(QApplication::activeModalWidget()))
            platform::ModalLoops::endAll(platform::IDCANCEL);
    });
    exit.start(5);
    Click(CUpgradeDlg::IDC_QUIT);
    exit.stop();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_EQ(FirmwareMode, 1);
}

TEST_F(UpgradeDlgTest, QuittingWhileWaitingEndsThePollThread) {
    view.devices = {"hid:1"};
    view.usbOpens = 0;
    Open();
    Click(CUpgradeDlg::IDC_UPDATE);
    ASSERT_TRUE(WaitFor([&] { return !view.ReopenCalls().empty(); }));
    Click(CUpgradeDlg::IDC_QUIT);
    EXPECT_TRUE(dialog->isEnded());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dialog->PollThread()->IsRunning(), 0);
    ASSERT_TRUE(WaitFor([&] { return dialog->PollThread()->HasEnded(); }));
    const std::size_t made = view.ReopenCalls().size();
    QTest::qWait(30);
    EXPECT_EQ(view.ReopenCalls().size(), made);
}

TEST_F(UpgradeDlgTest, KeysAndTheCloseBox) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get();
        QTest::keyClick(target, key);
        Settle();
        EXPECT_FALSE(dialog->isEnded()) << key;
    }
    // Enter went to the dialog, not to a button.
    EXPECT_TRUE(view.log.isEmpty());

    // The close box is the quit button: during a transfer it asks.
    FirmwareMode = 1;
    boxes.Answer(platform::IDCANCEL);
    dialog->close();
    Settle();
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    FirmwareMode = 0;
    dialog->close();
    Settle();
    EXPECT_TRUE(dialog->isEnded());
}

TEST_F(UpgradeDlgTest, RunModalPutsTheUpdateStateBack) {
    view.devices = {"hid:1"};
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CUpgradeDlg*>(w)) {
                d->item(CUpgradeDlg::IDC_UPDATE)->click();
                FirmwareMode = 0;  // as after a finished update
                d->item(CUpgradeDlg::IDC_QUIT)->click();
            }
    });
    UpgradeWaiting = 1;
    EXPECT_EQ(CUpgradeDlg::RunModal(progress, view.Calls()), platform::IDCANCEL);
    EXPECT_EQ(view.log.count("open usb hid:1 (link 1)"), 1);
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(UpgradeWaiting, 0);
    EXPECT_FALSE(progress.IsAttached());
}
