// The view's firmware-update operations: opening the chosen interface in firmware mode, the
// reopen attempt of the poll thread for each link type (kept trying, and the last one with its
// reports), the quiet close and the abort. The view is a fake that records what it was asked to
// do; the USB device is a fake HID device the test plugs in and out.
#include "tests/link/EngineTestSupport.h"
#include "tests/link/FirmwareTestSupport.h"

#include "link/LinkMessages.h"
#include "link/UpgradeViewOps.h"
#include "platform/FakeHidDevice.h"

#include <gtest/gtest.h>

#include <QStringList>

using enginetest::Message;
using enginetest::MessageRecorder;
using firmwaretest::LinkStateGuard;

namespace {

// The view as the operations see it.
class FakeView {
public:
    platform::FakeHidDevice device;
    QStringList log;
    int connected = 0;
    QStringList pathsInUse;
    int reachable = 0;
    int serialOpens = 0;
    int queueAtStart = -1;  // the queue's length when the worker was started

    CUpgradeViewOps::Hooks Hooks(CKTVCommand& engine) {
        CUpgradeViewOps::Hooks h;
        h.isConnected = [this] { return connected; };
        h.stopIoWorker = [this] {
            log << "stop";
            connected = 0;
        };
        h.startIoWorker = [this, &engine] {
            log << QStringLiteral("start %1").arg(FirmwareMode.load());
            queueAtStart = engine.GetCount();
            connected = 1;
        };
        h.closeByLinkType = [this] {
            log << QStringLiteral("close %1").arg(LinkType.load());
            device.close();
        };
        h.isDevicePathFree = [this](const QString& path) {
            return pathsInUse.contains(path) ? 0 : 1;
        };
        h.openUsbDevice = [this] {
            log << "open " + DevicePath.get();
            return device.open(DevicePath.get()) ? 1 : 0;
        };
        h.connectUsb = [this] {
            log << "connect usb";
            const QStringList present = device.enumerate(0x0483, 0x5750, 0x0200);
            return !present.isEmpty() && device.open(present.front()) ? 1 : 0;
        };
        h.forgetDevicePath = [this] { log << "forget"; };
        h.isNetReachable = [this] { return reachable; };
        // The connect itself runs elsewhere; its end is handed to OnNetConnectDone.
        h.beginNetConnect = [this] {
            log << "connect net";
            return 1;
        };
        h.cancelNetConnect = [this] { log << "cancel net"; };
        h.showLinkLostMessage = [this] { log << "link lost"; };
        h.openSerialLink = [this] {
            log << "open serial " + SerialPortName.get();
            return serialOpens-- > 0 ? 1 : 0;
        };
        return h;
    }
};

class UpgradeViewOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops = std::make_unique<CUpgradeViewOps>(engine, progress, view.Hooks(engine));
        ops->SetView(recorder.ref());
        progress.Attach({});
        engine.Enqueue(enginetest::Request(1));
    }

    QStringList Boxes() {
        QStringList texts;
        for (const auto& box : guard.Boxes())
            texts << QStringLiteral("%1 [%2]").arg(box.text).arg(box.code);
        return texts;
    }

    LinkStateGuard guard;
    CKTVCommand engine;
    CUpgradeProgress progress;
    FakeView view;
    MessageRecorder recorder;
    std::unique_ptr<CUpgradeViewOps> ops;
};

}  // namespace

TEST_F(UpgradeViewOpsTest, OpenUsbForUpdate) {
    // A path another copy has open is not touched.
    view.pathsInUse << view.device.path();
    EXPECT_EQ(ops->OpenUsbForUpdate(view.device.path()), 0);
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_EQ(FirmwareMode, 0);

    // A free path that does not open.
    view.pathsInUse.clear();
    view.device.setPresent(false);
    EXPECT_EQ(ops->OpenUsbForUpdate(view.device.path()), 0);
    EXPECT_EQ(DevicePath.get(), view.device.path());
    EXPECT_EQ(view.log, QStringList{"open " + view.device.path()});
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(engine.GetCount(), 1);

    // Opened: the queue is cleared before the worker starts in firmware mode.
    view.log.clear();
    view.device.setPresent(true);
    EXPECT_EQ(ops->OpenUsbForUpdate(view.device.path()), 1);
    EXPECT_EQ(view.log, (QStringList{"open " + view.device.path(), "start 1"}));
    EXPECT_EQ(view.queueAtStart, 0);
    EXPECT_EQ(FirmwareMode, 1);
    EXPECT_TRUE(view.device.isOpen());
}

TEST_F(UpgradeViewOpsTest, OpenNetForUpdateBeginsAConnectAndItsEndStartsTheUpdate) {
    EXPECT_EQ(ops->OpenNetForUpdate(), 0);  // the watchdog has not seen the module
    EXPECT_TRUE(view.log.isEmpty());

    // Reachable: the connect is begun, and the update waits for it like for a restarting device.
    view.reachable = 1;
    EXPECT_EQ(ops->OpenNetForUpdate(), 0);
    EXPECT_EQ(view.log, QStringList{"connect net"});
    EXPECT_EQ(NetLinkUp, 0);
    EXPECT_EQ(FirmwareMode, 0);
    UpgradeWaiting = 1;
    LinkType = 2;

    // Ends that start nothing: a failed connect, one the update stopped waiting for, one that
    // finds another link open.
    view.log.clear();
    EXPECT_EQ(ops->OnNetConnectDone(0), 0);
    UpgradeWaiting = 0;
    EXPECT_EQ(ops->OnNetConnectDone(1), 0);
    UpgradeWaiting = 1;
    view.connected = 1;
    EXPECT_EQ(ops->OnNetConnectDone(1), 0);
    view.connected = 0;
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_EQ(engine.GetCount(), 1);

    // Connected while waited for: the update starts.
    EXPECT_EQ(ops->OnNetConnectDone(1), 1);
    EXPECT_EQ(view.log, QStringList{"start 1"});
    EXPECT_EQ(view.queueAtStart, 0);
    EXPECT_EQ(NetLinkUp, 1);
    EXPECT_EQ(FirmwareMode, 1);
    // The poll thread's next attempt finds it open.
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 1);
    UpgradeWaiting = 0;
}

TEST_F(UpgradeViewOpsTest, UsbReopenWhileTheProcessorRestarts) {
    LinkType = 1;
    view.device.setPresent(false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 0);
    EXPECT_EQ(progress.GetTip(), "Connected Usb");
    EXPECT_EQ(view.log.count("forget"), 3);
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(engine.GetCount(), 1);

    // The processor is back.
    view.log.clear();
    view.device.setPresent(true);
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 1);
    EXPECT_EQ(view.log, (QStringList{"connect usb", "start 1"}));
    EXPECT_EQ(view.queueAtStart, 0);
    EXPECT_EQ(FirmwareMode, 1);
    EXPECT_TRUE(view.device.isOpen());
}

TEST_F(UpgradeViewOpsTest, UsbLastAttempt) {
    LinkType = 1;
    view.device.setPresent(false);
    FirmwareMode = 1;
    ChineseUi = 1;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(view.log, (QStringList{"connect usb", "link lost"}));
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("固件更新失败! [2001]")});

    // Without the dialog's tip line there is no second message.
    progress.Detach();
    engine.Enqueue(enginetest::Request(2));
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_EQ(engine.GetCount(), 0);

    // The device came back just in time for the last attempt.
    view.device.setPresent(true);
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 1);
    EXPECT_EQ(FirmwareMode, 1);
}

TEST_F(UpgradeViewOpsTest, NetworkAttempts) {
    LinkType = 2;
    view.reachable = 0;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 0);
    EXPECT_EQ(progress.GetTip(), "Connected NetWork");
    EXPECT_TRUE(view.log.isEmpty());  // not reachable: no connect is tried

    // Each attempt begins a connect, or leaves the one under way; none waits for it.
    view.reachable = 1;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 0);
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 0);
    EXPECT_EQ(view.log, (QStringList{"connect net", "connect net"}));

    // The last attempt fails: the connect under way ends, the view hears of it, the tip says so
    // in the interface's language.
    view.log.clear();
    FirmwareMode = 1;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);
    EXPECT_EQ(view.log, QStringList{"cancel net"});
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(progress.GetTip(), "The firmware update failed");
    ChineseUi = 1;
    FirmwareMode = 1;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);
    EXPECT_EQ(progress.GetTip(), QString::fromUtf8("固件更新失败"));
    ChineseUi = 0;
    view.log.clear();
    const std::vector<Message> posted = recorder.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].msg, WM_FIRMWARE_FAILED);
    EXPECT_FALSE(posted[0].sent);
    EXPECT_TRUE(Boxes().isEmpty());

    // A connect's end opened the link meanwhile: the attempt reports it open.
    view.connected = 1;
    FirmwareMode = 1;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 1);
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 1);
}

TEST_F(UpgradeViewOpsTest, SerialAndOtherLinkTypes) {
    LinkType = 0;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 0);
    LinkType = 7;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);
    EXPECT_TRUE(view.log.isEmpty());

    LinkType = 3;
    EXPECT_EQ(ops->ReopenAfterDeviceReset(1), 1);
    EXPECT_EQ(view.log, QStringList{"start 1"});

    view.log.clear();
    FirmwareMode = 0;
    SerialPortName = QStringLiteral("ttyUSB3");
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 0);  // the port does not open
    EXPECT_EQ(view.log, (QStringList{"open serial NULL", "link lost"}));
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(engine.GetCount(), 0);

    view.serialOpens = 1;
    view.log.clear();
    EXPECT_EQ(ops->ReopenAfterDeviceReset(0), 1);
    EXPECT_EQ(view.log, (QStringList{"open serial NULL", "start 1"}));
    SerialPortName = QStringLiteral("NULL");
}

TEST_F(UpgradeViewOpsTest, CloseQuietlyAndAbort) {
    LinkType = 2;
    ops->CloseLinkQuietly();  // nothing open
    EXPECT_TRUE(view.log.isEmpty());
    view.connected = 1;
    ops->CloseLinkQuietly();
    EXPECT_EQ(view.log, (QStringList{"stop", "close 2"}));
    EXPECT_TRUE(Boxes().isEmpty());

    for (const int chinese : {0, 1}) {
        ChineseUi = chinese;
        view.log.clear();
        view.connected = 1;
        FirmwareMode = 1;
        ops->AbortFirmwareUpdate();
        EXPECT_EQ(view.log, (QStringList{"stop", "close 2"}));
        EXPECT_EQ(FirmwareMode, 0);
    }
    EXPECT_EQ(Boxes(), (QStringList{"The firmware update failed! [2001]",
                                    QString::fromUtf8("固件更新失败! [2001]")}));

    // Without a link only the state and the message.
    view.log.clear();
    view.connected = 0;
    FirmwareMode = 1;
    ops->AbortFirmwareUpdate();
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_EQ(FirmwareMode, 0);
    EXPECT_EQ(Boxes().size(), 3);
}
