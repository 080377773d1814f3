// Whole firmware updates driven from the update dialog against the simulated processor behind a
// fake HID device: the file is chosen, "Update" pressed, and the I/O worker runs the transfer to
// its end while the dialog follows it. Then the device that is not there when the update opens
// it (the poll thread reopens it once the test plugs it in again), a device that never comes
// back, a transfer that fails half way and an update the user quits.
//
// The view is a stand-in built from the link's real parts (engine, worker, firmware transfer, the
// view's update operations); only its device handling and its link-failure handler are written
// here, as small as the update needs them.
#include "tests/link/FirmwareTestSupport.h"
#include "tests/shell/UpgradeTestSupport.h"

#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/TransparentStatic.h"
#include "link/FirmwareTransfer.h"
#include "link/IoWorker.h"
#include "link/LinkMessages.h"
#include "link/UpgradeViewOps.h"
#include "model/DeviceFrame.h"
#include "platform/FakeHidDevice.h"
#include "shell/FirmwareFileChoice.h"
#include "shell/UpgradeDlg.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

using namespace upgradetest;

namespace {

constexpr std::uint16_t kVendor = 0x0483;
constexpr std::uint16_t kProduct = 0x5750;
constexpr std::uint16_t kRelease = 0x0200;

// The main view, as far as a firmware update needs it.
class UpdateView : public platform::Window {
public:
    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink hidLink{simulator, device};
    CKTVCommand engine;
    CUpgradeProgress progress;
    std::atomic<int> connected{0};
    std::unique_ptr<CFirmwareTransfer> transfer;
    std::unique_ptr<CIoWorker> worker;
    std::unique_ptr<CUpgradeViewOps> ops;

    // Called on every enumeration and every reopen attempt of the poll thread (tests toggle the
    // device there).
    std::function<void()> onEnumerate;
    std::function<void(int attempt)> onConnectUsb;
    std::atomic<int> connectAttempts{0};

    explicit UpdateView(const LinkTiming& timing = LinkTiming{}) {
        engine.SetOwner(ref());
        CFirmwareTransfer::Services fs;
        fs.hid = &device;
        fs.reopenUsb = [this] {
            // On the worker: the processor comes back as a new device in its bootloader.
            device.close();
            return device.open(device.path()) ? 1 : 0;
        };
        transfer = std::make_unique<CFirmwareTransfer>(engine, progress, fs, timing);
        transfer->SetView(ref());
        transfer->SetViewHooks({[this] { worker->Stop(1); },
                                [this] { CloseByLinkType(); },
                                [this] { ShowLinkLostMessage(); },
                                {},
                                {},
                                {}});
        CIoWorker::Services ws;
        ws.hid = &device;
        ws.firmwareCycle = transfer->WorkerCycle();
        worker = std::make_unique<CIoWorker>(engine, connected, ws, timing);
        worker->SetView(ref());

        CUpgradeViewOps::Hooks h;
        h.isConnected = [this] { return connected.load(); };
        h.stopIoWorker = [this] { worker->Stop(1); };
        h.startIoWorker = [this] { worker->Start(); };
        h.closeByLinkType = [this] { CloseByLinkType(); };
        h.isDevicePathFree = [](const QString&) { return 1; };
        h.openUsbDevice = [this] { return OpenUsbDevice(); };
        h.connectUsb = [this] {
            const int attempt = ++connectAttempts;
            if (onConnectUsb) onConnectUsb(attempt);
            const QStringList paths = device.enumerate(kVendor, kProduct, kRelease);
            if (paths.isEmpty()) return 0;
            DevicePath = paths.front();
            if (!OpenUsbDevice()) return 0;
            LinkType = 1;
            return 1;
        };
        h.forgetDevicePath = [] {};
        h.isNetReachable = [] { return 0; };
        h.beginNetConnect = [] { return 0; };
        h.showLinkLostMessage = [this] { ShowLinkLostMessage(); };
        ops = std::make_unique<CUpgradeViewOps>(engine, progress, h);
        ops->SetView(ref());
    }
    ~UpdateView() override { worker.reset(); }

    CUpgradeDlg::ViewCalls Calls() {
        CUpgradeDlg::ViewCalls c;
        c.chooseFirmwareFile = [] { return ChooseFirmwareFile(QString(), {}); };
        c.closeLinkQuietly = [this] { ops->CloseLinkQuietly(); };
        c.enumerateHidDevices = [this] {
            HidPathList = device.enumerate(kVendor, kProduct, kRelease);
            if (onEnumerate) onEnumerate();
            return HidPathList.isEmpty() ? 0 : 1;
        };
        c.isNetReachable = [] { return 0; };
        c.readFirmwareImage = [this] { return transfer->ReadFirmwareImage(); };
        c.firmwareBlockTotal = [this] { return transfer->GetFirmwareBlockTotal(); };
        c.openUsbForUpdate = [this](const QString& path) { return ops->OpenUsbForUpdate(path); };
        c.openNetForUpdate = [this] { return ops->OpenNetForUpdate(); };
        c.reopenAfterDeviceReset = [this](int keep) { return ops->ReopenAfterDeviceReset(keep); };
        c.abortFirmwareUpdate = [this] { ops->AbortFirmwareUpdate(); };
        c.serialPorts = [] { return std::vector<SystemSerialPort>{}; };
        return c;
    }

    int OpenUsbDevice() {
        if (!device.open(DevicePath.get())) return 0;
        TransferEnabled = 1;
        return 1;
    }
    void CloseByLinkType() {
        if (LinkType == 1) device.close();
        connected = 0;
        TransferEnabled = 0;
        LinkType = 0;
    }
    void ShowLinkLostMessage() {
        platform::AfxMessageBox(FirmwareText({"连接失败", "Connection failure!"}), platform::MB_OK,
                                2000);
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM, platform::LPARAM l) override {
        switch (msg) {
            case WM_FIRMWARE_UPDATED:
                transfer->OnFirmwareUpdated(l);
                break;
            case WM_FIRMWARE_FAILED:
                transfer->OnFirmwareFailed();
                break;
            case WM_TRANSFER_IDLE:
                transfer->OnTransferIdle();
                break;
            case WM_LINK_FAILED:
                // The view's link-failure handler, as far as an update is concerned.
                if (!connected) break;
                worker->Stop(1);
                if (FirmwareMode) {
                    platform::AfxMessageBox(FirmwareText(UpdateFailed), platform::MB_OK, 2001);
                    progress.SetTip(FirmwareText(UpdateFailed));
                }
                FirmwareMode = 0;
                ShowLinkLostMessage();
                CloseByLinkType();
                engine.ClearQueue();
                break;
            default:
                break;
        }
        return 0;
    }
};

std::vector<std::uint8_t> ControllerAsReceived(const std::vector<std::uint8_t>& part) {
    std::vector<std::uint8_t> expected = part;
    const std::size_t chunks = std::max<std::size_t>(1, (part.size() - 4 + 47) / 48);
    expected.resize(4 + 48 * chunks, 0xFF);
    return expected;
}

class UpgradeDlgSimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        dialog.reset();
        view.reset();
    }

    // Writes the image and opens the dialog with it chosen through "Browse file".
    void OpenWith(const std::vector<std::uint8_t>& file) {
        const QString path = dir.filePath("kq715_update.bin");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
        f.close();
        dialog = std::make_unique<CUpgradeDlg>(view->progress, view->Calls());
        ASSERT_TRUE(dialog->create());
        dialog->show();
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, path);
        dialog->item(CUpgradeDlg::IDC_BROWSE)->click();
        ASSERT_EQ(dialog->FilePathText(), path);
    }
    void Click(int id) { dialog->item(id)->click(); }
    bool BoxShown(const QString& text, int ms = 30000) {
        return QTest::qWaitFor([&] { return boxes.Texts().contains(text); }, ms);
    }
    QString Tip() { return dialog->TipLine()->windowTitle(); }

    ShellState state;
    BoxWatcher boxes;
    QTemporaryDir dir;
    std::unique_ptr<UpdateView> view = std::make_unique<UpdateView>();
    std::unique_ptr<CUpgradeDlg> dialog;
};

}  // namespace

TEST_F(UpgradeDlgSimTest, AWholeUpdateOverUsb) {
    // Both programs: the processor part (5958 frames) and the controller part.
    const std::vector<std::uint8_t> processor = firmwaretest::ProcessorPart(0x3C);
    const std::vector<std::uint8_t> part = firmwaretest::Bytes(4 + 48 * 40 + 7, 0x3C);
    OpenWith(firmwaretest::FullImage(processor, part));
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_EQ(FirmwareMode, 1);
    EXPECT_EQ(LinkType, 1);
    const int total = view->transfer->GetFirmwareBlockTotal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ProgressBar()->GetUpper() == total; }, 5000));

    // Half way the bar has moved on and the tip says what is going on.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->ProgressBar()->GetPos() >= total / 2; }, 30000));
    SaveScreen(dialog.get(), "upgrade_running_en");

    ASSERT_TRUE(BoxShown("Update successfully"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tip() == "Update successfully"; }, 5000));
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(view->connected, 0);  // the worker stopped and the link closed
    EXPECT_EQ(dialog->ProgressBar()->GetPos(), dialog->ProgressBar()->GetUpper());
    EXPECT_EQ(dialog->ProgressBar()->PercentText(), QStringLiteral("100 %"));
    const sim::SimFirmwareState fw = view->simulator.state().firmware;
    EXPECT_EQ(fw.updatesCompleted, 1);
    EXPECT_EQ(fw.processorImage, processor);
    EXPECT_EQ(fw.controllerImage, ControllerAsReceived(part));
    EXPECT_EQ(fw.checkByteReceived, CFirmwareImage::ComputeCheckByte(part));
    SaveScreen(dialog.get(), "upgrade_done_en");

    // Finished: the quit button closes without a question.
    const std::size_t shown = boxes.Boxes().size();
    Click(CUpgradeDlg::IDC_QUIT);
    EXPECT_TRUE(dialog->isEnded());
    EXPECT_EQ(boxes.Boxes().size(), shown);
}

TEST_F(UpgradeDlgSimTest, TheDeviceIsReopenedOnceItIsBack) {
    ChineseUi = 1;
    // The processor drops off the bus right after it was found; the test plugs it in again
    // before the poll thread's third attempt.
    view->onEnumerate = [this] { view->device.setPresent(false); };
    QStringList tipsWhileAway;
    view->onConnectUsb = [this, &tipsWhileAway](int attempt) {
        tipsWhileAway << view->progress.GetTip();
        if (attempt == 3) view->device.setPresent(true);
    };
    const std::vector<std::uint8_t> part = firmwaretest::Bytes(4 + 100, 0x21);
    OpenWith(firmwaretest::ControllerImage(part));
    Click(CUpgradeDlg::IDC_UPDATE);
    EXPECT_EQ(UpgradeWaiting, 1);
    EXPECT_EQ(FirmwareMode, 0);

    ASSERT_TRUE(BoxShown(QString::fromUtf8("更新完成")));
    EXPECT_EQ(view->connectAttempts, 3);
    EXPECT_EQ(tipsWhileAway.value(2), QString::fromUtf8("连接Usb"));
    EXPECT_EQ(UpgradeWaiting, 0);
    EXPECT_EQ(dialog->PollThread()->IsRunning(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tip() == QString::fromUtf8("更新完成"); }, 5000));
    EXPECT_EQ(view->simulator.state().firmware.controllerImage, ControllerAsReceived(part));
    SaveScreen(dialog.get(), "upgrade_done_cn");
}

TEST_F(UpgradeDlgSimTest, ADeviceThatNeverComesBack) {
    // The boxes and the tip line that follows them speak the interface's language.
    const struct {
        int chinese;
        QStringList boxes;
        QString tip;
        const char* screen;
    } cases[] = {
        {0,
         {"Connection failure!", "The firmware update failed!"},
         "The firmware update failed",
         "upgrade_failed_en"},
        {1,
         {QString::fromUtf8("连接失败"), QString::fromUtf8("固件更新失败!")},
         QString::fromUtf8("固件更新失败"),
         "upgrade_failed_cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chinese);
        ChineseUi = c.chinese;
        dialog.reset();
        view = std::make_unique<UpdateView>();
        const std::size_t before = boxes.Boxes().size();
        view->onEnumerate = [this] { view->device.setPresent(false); };
        OpenWith(firmwaretest::ControllerImage(firmwaretest::Bytes(4 + 20, 0x11)));
        Click(CUpgradeDlg::IDC_UPDATE);
        ASSERT_TRUE(BoxShown(c.boxes.back()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return UpgradeWaiting == 0; }, 5000));
        EXPECT_EQ(view->connectAttempts, CUpData_Thread::MaxTicks + 1);
        // The link-lost message first, then the failure.
        EXPECT_EQ(boxes.Texts().mid(static_cast<int>(before)), c.boxes);
        EXPECT_EQ(FirmwareMode, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Tip() == c.tip; }, 5000)) << Tip().toStdString();
        EXPECT_EQ(view->simulator.requestCount(), 0);
        SaveScreen(dialog.get(), c.screen);
    }
}

TEST_F(UpgradeDlgSimTest, ATransferThatFailsHalfWay) {
    view->simulator.addFault({sim::SimFault::NoReply, 1, 10, 0, BlockSystem, 0x38});
    OpenWith(firmwaretest::ControllerImage(firmwaretest::Bytes(4 + 48 * 30, 0x44)));
    Click(CUpgradeDlg::IDC_UPDATE);
    ASSERT_TRUE(BoxShown("The firmware update failed"));
    ASSERT_TRUE(BoxShown("Connection failure!"));
    EXPECT_EQ(FirmwareMode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tip() == "The firmware update failed"; }, 5000));
    EXPECT_GT(dialog->ProgressBar()->GetPos(), 0);
    EXPECT_LT(dialog->ProgressBar()->GetPos(), dialog->ProgressBar()->GetUpper());
    EXPECT_EQ(view->simulator.state().firmware.updatesCompleted, 0);
    // It can be tried again at once.
    view->simulator.clearFaults();
    view->device.setPresent(true);
    Click(CUpgradeDlg::IDC_UPDATE);
    ASSERT_TRUE(BoxShown("Update successfully"));
    EXPECT_EQ(view->simulator.state().firmware.updatesCompleted, 1);
}

TEST_F(UpgradeDlgSimTest, QuittingHalfWayAbortsTheUpdate) {
    // Only the user's Quit ends this update: a late answer on a loaded machine must not.
    LinkTiming patient;
    patient.replyWaitMs = 300000;
    firmwaretest::PatientFirmwareWaits(patient);
    view = std::make_unique<UpdateView>(patient);
    OpenWith(firmwaretest::FullImage(firmwaretest::ProcessorPart(0x55), firmwaretest::Bytes(8, 1)));
    Click(CUpgradeDlg::IDC_UPDATE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ProgressBar()->GetPos() > 5; }, 30000));
    boxes.Answer(platform::IDOK);  // YES
    Click(CUpgradeDlg::IDC_QUIT);
    EXPECT_TRUE(dialog->isEnded());
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(view->connected, 0);
    EXPECT_FALSE(view->worker->HasWorker());
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes.Boxes()[1].text, "The firmware update failed!");
    EXPECT_EQ(view->simulator.state().firmware.updatesCompleted, 0);
    const int requests = view->simulator.requestCount();
    QTest::qWait(50);
    EXPECT_EQ(view->simulator.requestCount(), requests);
}
