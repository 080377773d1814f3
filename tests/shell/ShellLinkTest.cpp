// The main view's link against the simulated processor: the USB start a moment after the window
// is up and the network start through the watchdog, the version check, the read-back into the
// data objects, an edit that reaches the processor, lost links with their message and the way
// back, the connect button with its menus, device arrival and removal, and the registry list of
// device paths that keeps two copies of the program off one processor.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/Show_Link.h"
#include "controls/skin/XPButton.h"
#include "link/LinkMessages.h"
#include "link/Ping_Net_Thread.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"

using namespace shelltest;

namespace {

constexpr std::uint8_t CommandWrite = 0xA1;

// A processor whose outputs hold levels, delays, mixes and on states of its own.
void GiveTheProcessorSettingsOfItsOwn(sim::Kq715Simulator& simulator) {
    simulator.edit([](sim::SimDeviceState& s) {
        for (int o = 0; o < OutputBlockCount; ++o) {
            OutputBlock& out = s.current.outputs[o];
            out.level.set(static_cast<std::uint16_t>(350 + 17 * o));
            out.delay.set(static_cast<std::uint16_t>(12 * o + 3));
            out.on = o % 3 == 0 ? 0 : 1;
            out.polarity = o % 2;
            for (int k = 0; k < 8; ++k) out.mix1[k] = static_cast<std::uint8_t>((o * 11 + k) % 101);
        }
        s.unit5.masterVolume.set(41);
    });
}

class ViewLink : public SimViewFixture {};

}  // namespace

TEST_F(ViewLink, UsbStartConnectsChecksTheVersionAndReadsEverythingBack) {
    GiveTheProcessorSettingsOfItsOwn(simulator);
    StartView(/*usb=*/true, /*pingAnswered=*/false);
    EXPECT_EQ(view->IsConnected(), 0);  // the start waits for the window to be up
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_EQ(DevicePath.get(), device.path());

    // The data objects hold the processor's settings.
    const sim::SimDeviceState s = simulator.state();
    for (int o = 0; o < OutputBlockCount; ++o) {
        const CKTV_OutData* out = view->GetData()->GetOutput(o);
        EXPECT_EQ(out->GetLevel(), s.current.outputs[o].level.get()) << o;
        EXPECT_EQ(out->GetDelay(), s.current.outputs[o].delay.get()) << o;
        EXPECT_EQ(out->GetOn(), s.current.outputs[o].on) << o;
        EXPECT_EQ(out->GetPolarity(), s.current.outputs[o].polarity) << o;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(out->GetMixIn(k + 1), s.current.outputs[o].mix1[k]);
    }
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit5.masterVolume.get(), 41);
        EXPECT_EQ(std::memcmp(DeviceVersionText.data(), "MDVQ-EV1.00", 11), 0);
    }
    // The device is in the registry list while it is open, and the link shows.
    platform::RegKey key;
    ASSERT_TRUE(key.open(CLTM372View::UsbPathKey));
    EXPECT_TRUE(key.hasValue(device.path()));
    EXPECT_FALSE(view->LinkLamp()->IsBlinking());
    EXPECT_EQ(view->LinkLamp()->GetText(), "Connected device");
    EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), 8743);
    // The watchdog looks for the module all the same.
    EXPECT_TRUE(view->NetSocket().Watchdog()->IsRunning());
    view->grab();
    view->grab().save(screensFolder() + "/mainview_online_usb.png");
}

TEST_F(ViewLink, EditInADataObjectReachesTheProcessor) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    view->GetData()->GetOutput(2)->SetLevel(444);
    view->GetData()->GetOutput(5)->SetDelay(77);
    EXPECT_TRUE(waitUntil([&] {
        const sim::SimDeviceState s = simulator.state();
        return s.current.outputs[2].level.get() == 444 && s.current.outputs[5].delay.get() == 77;
    }));
}

TEST_F(ViewLink, NetworkStartThroughTheWatchdog) {
    GiveTheProcessorSettingsOfItsOwn(simulator);
    StartView(/*usb=*/false, /*pingAnswered=*/true);
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(NetLinkUp.load(), 1);
    EXPECT_EQ(server.clientsAccepted(), 1);
    // The network link up rests the watchdog's timer; its thread stays.
    EXPECT_TRUE(waitUntil([&] { return !view->NetSocket().Watchdog()->IsRunning(); }));
    EXPECT_FALSE(view->NetSocket().Watchdog()->HasEnded());
    // Only loopback was pinged.
    for (const QString& a : fake->pingedAddresses()) EXPECT_EQ(a, "127.0.0.1");
    EXPECT_EQ(view->GetData()->GetOutput(4)->GetLevel(), 350 + 17 * 4);

    view->GetData()->GetOutput(1)->SetLevel(123);
    EXPECT_TRUE(waitUntil([&] { return simulator.state().current.outputs[1].level.get() == 123; }));
}

TEST_F(ViewLink, LostUsbLinkShowsTheMessageAndComesBackWithTheDevice) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    device.setPresent(false);  // the cable is pulled
    ASSERT_TRUE(waitUntil([&] { return !view->IsConnected() && LinkType == 0; }));
    EXPECT_TRUE(waitUntil([&] { return boxes.count("Connection failure!") >= 1; }));
    EXPECT_EQ(boxes.count("Connection failure!"), 1);
    EXPECT_EQ(DeviceOnline.load(), 0);
    EXPECT_EQ(view->Engine().GetCount(), 0);
    EXPECT_TRUE(view->LinkLamp()->IsBlinking());
    platform::RegKey key;
    ASSERT_TRUE(key.open(CLTM372View::UsbPathKey));
    EXPECT_FALSE(key.hasValue(device.path()));

    // An edit made while the link is down reaches the processor that came back as it was, and
    // the editor keeps it; the loss is the only thing the user is told.
    view->GetData()->GetOutput(3)->SetLevel(99);
    QTest::qWait(100);        // unplugged long enough for the view to see it gone
    device.setPresent(true);  // plugged in again: the view finds it and starts over
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_TRUE(waitUntil([&] { return simulator.state().current.outputs[3].level.get() == 99; }));
    EXPECT_EQ(view->GetData()->GetOutput(3)->GetLevel(), 99);
    EXPECT_EQ(boxes.texts(), QStringList{"Connection failure!"});
}

TEST_F(ViewLink, PulledCableComesBackWhenTheArrivingDeviceCannotBeOpenedAtOnce) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    // The cable is pulled and the system's removal notice comes before the worker's failure.
    device.setPresent(false);
    view->OnDeviceChange(CLTM372View::DBT_DEVICEREMOVECOMPLETE, device.path());
    ASSERT_EQ(view->IsConnected(), 0);
    EXPECT_TRUE(view->ReconnectingQuietly());
    EXPECT_GE(view->Connections().NextAttemptAtMs(), 0);

    // Plugged in again, the device is listed a moment before it may be opened: the arrival's
    // open fails, and the way back opens it at its next attempt.
    device.refuseOpens(1);
    device.setPresent(true);
    ASSERT_TRUE(waitUntil([&] { return device.openRefusalsLeft() == 0; }));
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_EQ(DevicePath.get(), device.path());
    EXPECT_FALSE(view->ReconnectingQuietly());
    EXPECT_EQ(boxes.texts(), QStringList{"Connection failure!"});
}

TEST_F(ViewLink, LostNetworkLinkComesBackThroughTheWatchdog) {
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    const std::uint16_t port = server.port();
    MessageBoxWatcher boxes;
    // The module goes away: no connection, no answer to a ping.
    fake->answer = platform::PingResult::NotAnswered;
    server.stop();
    view->GetData()->GetOutput(0)->SetLevel(200);  // something to send
    ASSERT_TRUE(waitUntil([&] { return boxes.count("Connection failure!") == 1; }, 20000));
    EXPECT_EQ(LinkType.load(), 0);
    EXPECT_EQ(view->IsConnected(), 0);
    EXPECT_TRUE(waitUntil([&] { return view->NetSocket().Watchdog()->IsRunning(); }));

    // It returns on the same address: the watchdog finds it and the view connects again.
    QString error;
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), port, &error)) << error.toStdString();
    fake->answer = platform::PingResult::Answered;
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.count("Connection failure!"), 1);
}

TEST_F(ViewLink, VersionCheck) {
    struct Case {
        const char* version;
        bool accepted;
        QString warning;  // empty: closed silently (or accepted)
    };
    const Case cases[] = {
        {"MDVQ-EV1.99", true, {}},
        {"MDVQ-EV1.0A", true, {}},
        {"MDVQ-EV2.00", false,
         " If software version is lower than the device version, only the software at version, "
         "PWBT-MV2.01 to PWBT-MV2.99, can be connected with this device."},
        {"MDVQ-EV0.50", false,
         " If device version is lower than the software version, only the device at version, "
         "MWBT-MV1.01 to MWBT-MV1.99, can be connected with this software."},
        {"ABCD-EV1.00", false, {}},
        {"MDVQ-XV1.00", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TearDown();
        SetUp();
        simulator.setVersionText(c.version);
        MessageBoxWatcher boxes;
        StartView(true, false);
        if (c.accepted) {
            ASSERT_TRUE(WaitOnline());
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        // Refused: the link closes, the queue is empty and the version text blank.
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(ModelMutex());
            return DeviceVersionText[0] == ' ' && !view->IsConnected();
        }));
        EXPECT_EQ(LinkType.load(), 0);
        EXPECT_EQ(DeviceOnline.load(), 0);
        EXPECT_EQ(view->Engine().GetCount(), 0);
        {
            std::lock_guard lock(ModelMutex());
            for (std::uint8_t b : DeviceVersionText) EXPECT_EQ(b, ' ');
        }
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
            EXPECT_EQ(boxes.boxes.front().text, c.warning);
            EXPECT_EQ(boxes.boxes.front().caption, "Warning");
        }
    }
}

TEST_F(ViewLink, ChineseVersionWarning) {
    ChineseUi = 1;
    simulator.setVersionText("MDVQ-EV3.00");
    MessageBoxWatcher boxes;
    StartView(true, false);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(
        boxes.boxes.front().text,
        QStringLiteral("PC软件版本比设备版本号低，只有版本号为“PWBT-MV3.01到PWBT-MV3.99”之间的PC"
                       "软件才能和该版本的设备连接。"));
    EXPECT_EQ(boxes.boxes.front().caption, QStringLiteral("警告"));
}

TEST_F(ViewLink, ConnectButtonDisconnectsAndConnectsAgain) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    QWidget* button = view->child(CLTM372View::IDC_CONNECT);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->IsConnected(), 0);  // at once, without asking
    EXPECT_EQ(LinkType.load(), 0);
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(boxes.boxes.empty());
    // One free device and no module: the second press connects to it directly.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 1);
}

TEST_F(ViewLink, ConnectButtonOffersUsbAndWifiWhenBothAreThere) {
    StartView(true, true);
    ASSERT_TRUE(WaitOnline());  // over USB; the watchdog has found the module meanwhile
    ASSERT_TRUE(waitUntil([&] { return view->NetSocket().GetReachable() == 1; }));
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_EQ(server.clientsAccepted(), 0);
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(view->IsConnected(), 0);
    const int begun = view->Connections().ConnectsBegun();

    PopupChooser chooser([](const std::vector<PopupChooser::Entry>& entries) {
        return entries.size() == 2 ? CLTM372View::ID_LINK_NETWORK : 0;
    });
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(chooser.shown.size(), 1u);
    const auto& entries = chooser.shown.front();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, CLTM372View::ID_LINK_USB);
    EXPECT_EQ(entries[0].text, "USB");
    EXPECT_EQ(entries[1].id, CLTM372View::ID_LINK_NETWORK);
    EXPECT_EQ(entries[1].text, "WIFI");
    // The choice runs its work once: one connect to the module. The module may see more
    // connections: a loaded machine can hold the link silent past its cycle limit, and the I/O
    // worker then bridges the silence with a reconnect of its own.
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(view->Connections().ConnectsBegun(), begun + 1);
    EXPECT_GE(server.clientsAccepted(), 1);
}

TEST_F(ViewLink, ConnectButtonListsEveryFreeDeviceAndTheModuleAddress) {
    AddDevice(QStringLiteral("fake-hid:kq715-2"));
    platform::FakeHidDevice& third = AddDevice(QStringLiteral("fake-hid:kq715-3"));
    StartView(true, true);
    ASSERT_TRUE(WaitOnline());
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(view->IsConnected(), 0);
    ASSERT_TRUE(waitUntil([&] { return view->NetSocket().GetReachable() == 1; }));

    PopupChooser chooser([](const auto&) { return CLTM372View::ID_USB_DEVICE_FIRST + 2; });
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(chooser.shown.size(), 1u);
    std::vector<QString> texts;
    for (const auto& e : chooser.shown.front()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<QString>{"USB1", "USB2", "USB3", "127.0.0.1"}));
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(DevicePath.get(), third.path());
}

TEST_F(ViewLink, NothingToConnect) {
    StartView(false, false);
    MessageBoxWatcher boxes;
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No connection can be opened");
    EXPECT_EQ(boxes.boxes[0].caption, "Prompting");
}

TEST_F(ViewLink, ASecondCopyLeavesADeviceInUseAlone) {
    // Another copy has the processor open: its path is in the registry list.
    platform::RegKey key;
    ASSERT_TRUE(key.create(CLTM372View::UsbPathKey));
    ASSERT_TRUE(key.setStringValue(device.path(), "0"));
    StartView(true, false);
    QTest::qWait(50);
    ASSERT_TRUE(waitUntil([&] { return view->NetSocket().Watchdog()->IsRunning(); }));
    EXPECT_EQ(view->IsConnected(), 0);
    EXPECT_FALSE(device.isOpen());
    MessageBoxWatcher boxes;
    QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(boxes.texts(), QStringList{"No connection can be opened"});

    // Once no processor is attached at all, the list is emptied: the path is free again.
    device.setPresent(false);
    ASSERT_EQ(view->EnumerateHidDevices(), 0);
    EXPECT_FALSE(key.hasValue(device.path()));
    QTest::qWait(100);  // unplugged long enough to be missed
    device.setPresent(true);
    ASSERT_TRUE(WaitOnline());
}

TEST_F(ViewLink, RemovalOfTheOpenDeviceClosesTheLinkOnce) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    // The cable is pulled (a device still on the bus would be opened again by the way back), and
    // the system's removal notice comes first.
    device.setPresent(false);
    view->OnDeviceChange(CLTM372View::DBT_DEVICEREMOVECOMPLETE, device.path().toUpper());
    EXPECT_EQ(view->IsConnected(), 0);
    EXPECT_EQ(LinkType.load(), 0);
    EXPECT_TRUE(DevicePath.get().isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{"Connection failure!"});
    // The worker's own report, if any, finds the link already closed.
    view->postMessage(WM_LINK_FAILED, 0, 0);
    QTest::qWait(20);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ViewLink, RemovalAfterTheFirmwareApplyCommandOnlyStopsTransfers) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    FirmwareCommand = CFirmwareFrames::HEXApply;  // the processor restarts into its bootloader
    view->OnDeviceChange(CLTM372View::DBT_DEVICEREMOVECOMPLETE, device.path());
    EXPECT_EQ(TransferEnabled.load(), 0);
    EXPECT_EQ(view->IsConnected(), 1);
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    // Another interface going away only looks at the list again.
    FirmwareCommand = 0;
    TransferEnabled = 1;
    view->OnDeviceChange(CLTM372View::DBT_DEVICEREMOVECOMPLETE, QStringLiteral("other"));
    EXPECT_EQ(view->IsConnected(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ViewLink, FailureMessagesWhenNoLinkIsOpen) {
    StartView(false, false);
    MessageBoxWatcher boxes;
    view->sendMessage(WM_LINK_FAILED, 0, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    view->sendMessage(WM_FIRMWARE_REQUIRED, 0, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please Update the Firmware!");
    EXPECT_EQ(boxes.boxes[0].caption, "Warning");
}

TEST_F(ViewLink, FailedUsbMenuChoiceLeavesTheLinkFree) {
    StartView(false, false);
    MessageBoxWatcher boxes;
    view->OnMenuUsb();
    EXPECT_EQ(boxes.texts(), QStringList{"Connection failure!"});
    EXPECT_EQ(LinkType.load(), 0);
    // So the device's arrival can still connect.
    device.setPresent(true);
    ASSERT_TRUE(WaitOnline());
}

TEST_F(ViewLink, ProcessorInItsBootloaderAsksForFirmware) {
    simulator.enterBootloader();
    MessageBoxWatcher boxes;
    StartView(true, false);
    ASSERT_TRUE(waitUntil([&] { return boxes.count("Please Update the Firmware!") == 1; }));
    EXPECT_EQ(view->IsConnected(), 0);
    EXPECT_EQ(LinkType.load(), 0);
}
