// The serial transport over a pseudo-terminal pair: the program opens the pty's slave side as its
// COM port, and a fake processor on the master side reads the request frames and answers them.
// Requests and replies end to end through the command engine, a frame that fails its check sent
// again, a silent processor reported once as a failed serial link, the close, the port list and
// its busy test. Where the system gives no pseudo-terminals the pty tests are skipped.
#include "tests/link/EngineTestSupport.h"

#include "link/EnumSerial.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using enginetest::Message;
using enginetest::MessageRecorder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// How long a transfer may take in all (clock ms): far beyond any round trip on a loaded machine.
constexpr int kTransferWaitMs = 2000000;

// A request frame as the link sends it: 89 89 89 EE, header, payload, check byte, AA.
Bytes RequestFrame(std::uint8_t tag) {
    return enginetest::Reply(0xA0, 0, BlockSystem, tag, 0, {tag, 1, 2, 3});
}

// A pseudo-terminal pair in raw mode; the slave's path is the port name. The slave stays open
// here too, so that the master never reads a hang-up between two opens of the port.
class PtyPair {
public:
    bool Open() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        path = QString::fromLocal8Bit(name);
        return true;
    }
    ~PtyPair() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    int master = -1;
    int slave = -1;
    QString path;
};

// The processor on the master side: collects request frames and answers each with the bytes
// the test's responder returns (nothing: silence).
class FakeProcessor {
public:
    using Responder = std::function<Bytes(const Bytes& request, int index)>;

    FakeProcessor(int fd, Responder responder) : m_fd(fd), m_responder(std::move(responder)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeProcessor() {
        m_stop = true;
        m_thread.join();
    }
    std::vector<Bytes> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    Bytes Raw() {
        std::lock_guard lock(m_mutex);
        return m_raw;
    }

private:
    void Run() {
        Bytes pending;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0 || !(p.revents & POLLIN)) continue;
            std::uint8_t buffer[256];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0) continue;
            {
                std::lock_guard lock(m_mutex);
                m_raw.insert(m_raw.end(), buffer, buffer + n);
            }
            pending.insert(pending.end(), buffer, buffer + n);
            TakeFrames(pending);
        }
    }
    void TakeFrames(Bytes& pending) {
        for (;;) {
            std::size_t start = 0;
            while (start + 4 <= pending.size() &&
                   !(pending[start] == 0x89 && pending[start + 1] == 0x89 &&
                     pending[start + 2] == 0x89 && pending[start + 3] == 0xEE))
                ++start;
            if (start + 14 > pending.size()) return;
            const std::size_t length = 16u + (pending[start + 12] | (pending[start + 13] << 8));
            if (start + length > pending.size()) return;
            const Bytes frame(pending.begin() + static_cast<std::ptrdiff_t>(start),
                              pending.begin() + static_cast<std::ptrdiff_t>(start + length));
            pending.erase(pending.begin(),
                          pending.begin() + static_cast<std::ptrdiff_t>(start + length));
            int index;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(frame);
                index = static_cast<int>(m_requests.size()) - 1;
            }
            const Bytes reply = m_responder(frame, index);
            if (!reply.empty()) (void)!write(m_fd, reply.data(), reply.size());
        }
    }

    int m_fd;
    Responder m_responder;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Bytes> m_requests;
    Bytes m_raw;
    std::thread m_thread;
};

Bytes Corrupted(Bytes frame) {
    frame[frame.size() - 2] ^= 0x5A;  // the check byte
    return frame;
}

std::unique_ptr<CSendData> Item(const Bytes& frame) {
    auto item = std::make_unique<CSendData>();
    item->SetData(frame);
    return item;
}

int CountLinkFailures(MessageRecorder& view, platform::LPARAM* lParam = nullptr) {
    int n = 0;
    for (const Message& m : view.Take())
        if (m.msg == WM_LINK_FAILED) {
            ++n;
            if (lParam) *lParam = m.lParam;
        }
    return n;
}

// The view's side of a serial link over the pty.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pty.Open())
            GTEST_SKIP() << "no pseudo-terminals in this sandbox: the serial "
                            "transport is not tried against a port";
        platform::setMessageBoxHandler([this](const QString& text, unsigned, int) {
            boxes << text;
            return platform::IDOK;
        });
        MakeLink(Relaxed());
        SerialPortName = pty.path;
    }

    // The port runs in real time and the clock fast: waits for a reply that is coming must be
    // long enough for a loaded machine.
    static CSerialPort::Timing Relaxed() {
        CSerialPort::Timing t;
        t.replyWaitMs = 500000;
        t.markedReplyWaitMs = 500000;
        t.firmwareReplyWaitMs = 500000;
        t.writeLimitMs = 500000;
        return t;
    }
    void MakeLink(const CSerialPort::Timing& timing) {
        link.reset();
        link = std::make_unique<CSerialLink>(
            engine, connected,
            CSerialLink::Hooks{[this] { return Scan(); }, [this] { ++viewResets; }}, timing);
        link->SetView(view.ref());
    }
    void TearDown() override {
        link.reset();
        processor.reset();
        platform::setMessageBoxHandler(nullptr);
        SerialPortName = QStringLiteral("NULL");
        FirmwareMode = 0;
        DeviceOnline = 0;
        TransferBusy = 0;
    }

    std::unique_ptr<CSendData> Scan() {
        if (scanFrames.empty()) return nullptr;
        auto item = Item(scanFrames.front());
        scanFrames.erase(scanFrames.begin());
        return item;
    }

    void Answer(FakeProcessor::Responder responder) {
        processor = std::make_unique<FakeProcessor>(pty.master, std::move(responder));
    }

    // The frames the processor has had once everything the port wrote so far has come through.
    // The pty delivers late on a loaded machine, but in order: a marker written on the slave
    // after the port's writes reaches the processor after all of them.
    std::vector<Bytes> RequestsWhenDelivered() {
        const Bytes marker = RequestFrame(0xEE);
        if (write(pty.slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size()))
            return {};
        std::vector<Bytes> seen;
        const bool arrived = QTest::qWaitFor(
            [&] {
                seen = processor->Requests();
                return !seen.empty() && seen.back() == marker;
            },
            5000);
        if (!arrived) return {};
        seen.pop_back();
        return seen;
    }

    PtyPair pty;
    CKTVCommand engine;
    std::atomic<int> connected{0};
    MessageRecorder view;
    std::unique_ptr<CSerialLink> link;
    std::unique_ptr<FakeProcessor> processor;
    std::vector<Bytes> scanFrames;
    int viewResets = 0;
    QStringList boxes;
};

}  // namespace

// ---- the port list ----------------------------------------------------------------------------

TEST(EnumSerial, EntriesFromWhatTheSystemReports) {
    const struct {
        SystemSerialPort port;
        bool taken;
        const char* portName;
        const char* display;
        int usb;
        const char* description;
    } cases[] = {
        {{"\\\\?\\usb#vid", "", "USB Serial Port (COM7)", "USB Serial Port", false},
         true,
         "",
         "COM7",
         1,
         "USB Serial Port"},
        {{"\\\\?\\acpi#pnp0501", "", "Communications Port (COM1)", "Communications Port (COM1)",
          false},
         true,
         "",
         "COM1",
         0,
         "Communications Port"},
        // Both names are needed, and the display name is what stands in the brackets.
        {{"p", "", "Modem (COM3)", "", false}, false, "", "", 0, ""},
        {{"p", "", "Modem ()", "Modem", false}, false, "", "", 0, ""},
        {{"p", "", "Modem", "Modem", false}, false, "", "", 0, ""},
        // No friendly name: the port name, with the description as the system gave it.
        {{"/dev/ttyUSB0", "ttyUSB0", "", "FT232R USB UART", true},
         true,
         "ttyUSB0",
         "ttyUSB0",
         1,
         "FT232R USB UART"},
        {{"/dev/ttyS0", "ttyS0", "", "", false}, true, "ttyS0", "ttyS0", 0, "ttyS0"},
        // A description "(at the start" is not cut.
        {{"/dev/ttyS1", "ttyS1", "", " (x)", false}, true, "ttyS1", "ttyS1", 0, " (x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.friendlyName.toStdString() + "|" + c.port.portName.toStdString());
        SerialPortInfo entry;
        const bool taken = MakeSerialPortInfo(c.port, entry);
        ASSERT_EQ(taken, c.taken);
        if (!taken) continue;
        EXPECT_EQ(entry.portName, c.portName);
        EXPECT_EQ(entry.displayName, c.display);
        EXPECT_EQ(entry.usb, c.usb);
        EXPECT_EQ(entry.description, c.description);
        EXPECT_EQ(entry.devicePath, c.port.devicePath);
    }

    std::vector<SerialPortInfo> list{SerialPortInfo{}};
    EnumerateSerialPorts(list, false, [&] {
        std::vector<SystemSerialPort> all;
        for (const auto& c : cases) all.push_back(c.port);
        return all;
    });
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].displayName, "COM7");
    EXPECT_EQ(list[4].displayName, "ttyS1");
}

TEST(EnumSerial, LineSettings) {
    CSerialPort::Dcb dcb;
    EXPECT_TRUE(CSerialPort::BuildCommDcb("baud=57600 parity=N data=8 stop=1", dcb));
    EXPECT_EQ(dcb.baudRate, 57600);
    EXPECT_EQ(dcb.parity, 'N');
    EXPECT_EQ(dcb.byteSize, 8);
    EXPECT_EQ(dcb.stopBits, 1);
    EXPECT_TRUE(CSerialPort::BuildCommDcb("baud=9600 parity=e data=7 stop=2", dcb));
    EXPECT_EQ(dcb.parity, 'E');
    for (const char* bad :
         {"baud=0 parity=N data=8 stop=1", "baud=9600 parity=X data=8 stop=1",
          "baud=9600 parity=N data=9 stop=1", "baud=9600 parity=N data=8 stop=3", "baud=9600"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CSerialPort::BuildCommDcb(bad, dcb));
    }
}

TEST_F(SerialLinkTest, BusyPortsAreLeftOutOfTheList) {
    const SerialPortLister lister = [this] {
        return std::vector<SystemSerialPort>{{pty.path, "pty", "", "pseudo-terminal", false}};
    };
    std::vector<SerialPortInfo> list;
    EnumerateSerialPorts(list, true, lister);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicePath, pty.path);

    ASSERT_EQ(link->OpenSerialLink(), 1);
    EnumerateSerialPorts(list, true, lister);
    EXPECT_TRUE(list.empty());
    EnumerateSerialPorts(list, false, lister);
    EXPECT_EQ(list.size(), 1u);

    link->CloseSerialLink();
    EnumerateSerialPorts(list, true, lister);
    EXPECT_EQ(list.size(), 1u);
}

// ---- open and close ---------------------------------------------------------------------------

TEST_F(SerialLinkTest, OpensWithTheProcessorsSettings) {
    SerialPortName = QStringLiteral("/dev/kq715-no-such-port");
    EXPECT_EQ(link->OpenSerialLink(), 0);
    EXPECT_EQ(connected, 0);
    EXPECT_FALSE(link->Port().IsOpen());

    SerialPortName = pty.path;
    ASSERT_EQ(link->OpenSerialLink(QStringLiteral("ignored")), 1);
    EXPECT_EQ(connected, 1);
    CSerialPort& port = link->Port();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.IsMonitoring(); }, 5000));
    EXPECT_EQ(port.GetPortName(), pty.path);
    EXPECT_EQ(port.GetDCB().baudRate, 57600);
    EXPECT_EQ(port.GetDCB().parity, 'N');
    EXPECT_EQ(port.GetDCB().byteSize, 8);
    EXPECT_EQ(port.GetDCB().stopBits, 1);
    EXPECT_TRUE(port.GetDCB().rtsEnable);
    EXPECT_EQ(port.GetCommEvents(), 9u);
    EXPECT_EQ(port.GetWriteBufferSize(), 512);
    EXPECT_EQ(port.GetTimeouts().readIntervalTimeout, 1000);
    EXPECT_EQ(port.GetTimeouts().writeTotalTimeoutConstant, 1000);
    EXPECT_TRUE(boxes.isEmpty());

    DeviceOnline = 1;
    TransferBusy = 1;
    EXPECT_EQ(link->CloseSerialLink(), 1);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(DeviceOnline, 0);
    EXPECT_EQ(TransferBusy, 0);
    EXPECT_EQ(viewResets, 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.IsThreadAlive(), 0);

    // And again: the port opens afresh.
    ASSERT_EQ(link->OpenSerialLink(), 1);
    EXPECT_EQ(link->CloseSerialLink(), 1);
}

// ---- traffic ----------------------------------------------------------------------------------

TEST_F(SerialLinkTest, ARequestAndItsAcknowledgement) {
    Answer([](const Bytes&, int) { return enginetest::Ack(); });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    const Bytes frame = RequestFrame(1);
    engine.Enqueue(Item(frame));
    ASSERT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(engine.GetCount(), 0);  // the acknowledgement removed it
    EXPECT_EQ(processor->Requests(), std::vector<Bytes>{frame});
    EXPECT_FALSE(link->Port().HasCurrentRequest());
    EXPECT_FALSE(link->Port().IsSerialEventSet(CSerialPort::ReplyEvent));

    // Two more, one after the other.
    engine.Enqueue(Item(RequestFrame(2)));
    engine.Enqueue(Item(RequestFrame(3)));
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(engine.GetCount(), 0);
    ASSERT_EQ(processor->Requests().size(), 3u);
    EXPECT_EQ(processor->Requests()[2], RequestFrame(3));
    EXPECT_EQ(CountLinkFailures(view), 0);
}

TEST_F(SerialLinkTest, AFrameThatFailsItsCheckIsAskedForAgain) {
    Answer([](const Bytes&, int index) {
        return index == 0 ? Corrupted(enginetest::Ack()) : enginetest::Ack();
    });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    const Bytes frame = RequestFrame(4);
    engine.Enqueue(Item(frame));
    ASSERT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(processor->Requests(), (std::vector<Bytes>{frame, frame}));
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(CountLinkFailures(view), 0);
}

TEST_F(SerialLinkTest, AProcessorThatKeepsSendingBrokenFramesFailsTheLink) {
    Answer([](const Bytes&, int) { return Corrupted(enginetest::Ack()); });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    engine.Enqueue(Item(RequestFrame(5)));
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 0);
    EXPECT_EQ(processor->Requests().size(), 4u);  // sent at most four times in all
    platform::LPARAM lParam = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLinkFailures(view, &lParam) > 0; }, 5000));
    EXPECT_EQ(lParam, 3);
    EXPECT_EQ(link->Port().IsFailed(), 1);
}

TEST_F(SerialLinkTest, ASilentProcessorIsReportedOnce) {
    // Nothing comes, so the field's reply waits will do for the time-outs; the writes still take
    // real time. The port is purged before each write, and the pty may hold back a frame well
    // past a fast-clock reply wait, so the resend could throw the first send away before the
    // processor has it: the first wait is a firmware update's long one, and once the processor
    // has seen the frame a hold ends it, so that the monitor waits afresh with the field's wait.
    CSerialPort::Timing timing;
    timing.writeLimitMs = Relaxed().writeLimitMs;
    timing.firmwareReplyWaitMs = Relaxed().firmwareReplyWaitMs;
    MakeLink(timing);
    Answer([](const Bytes&, int) { return Bytes{}; });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    const Bytes frame = RequestFrame(6);
    engine.Enqueue(Item(frame));
    FirmwareMode = 1;
    ASSERT_EQ(link->RunSerialCycle(), 1);
    link->Port().SetSerialEvent(CSerialPort::WriteEvent);
    link->Port().SetSerialEvent(CSerialPort::ReplyEvent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->Requests().size() == 1; }, 5000));
    link->Port().StopMonitoring();
    FirmwareMode = 0;
    link->Port().RestartMonitoring();

    ASSERT_TRUE(link->Port().FailedEvent().wait(kTransferWaitMs));
    EXPECT_FALSE(link->Port().ReplyDoneEvent().isSet());
    // Written, read twice more, written again on the second time-out, failed on the fourth.
    EXPECT_EQ(RequestsWhenDelivered(), (std::vector<Bytes>{frame, frame}));
    platform::LPARAM lParam = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLinkFailures(view, &lParam) > 0; }, 5000));
    EXPECT_EQ(lParam, 3);
    EXPECT_EQ(engine.GetCount(), 1);  // the link-failure handler clears the queue
    QTest::qWait(30);
    EXPECT_EQ(CountLinkFailures(view), 0);
    // The failed link only waits to be closed.
    EXPECT_EQ(link->Port().IsThreadAlive(), 1);
    EXPECT_EQ(link->CloseSerialLink(), 1);
    EXPECT_EQ(link->Port().IsThreadAlive(), 0);
}

TEST_F(SerialLinkTest, AResendRequestSendsTheHeadAgain) {
    Answer([](const Bytes& request, int index) {
        return index == 0 ? enginetest::Reply(CKTVCommand::ReplyResend, 0, BlockSystem, 5, 0)
                          : enginetest::Ack();
    });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    const Bytes frame = RequestFrame(7);
    engine.Enqueue(Item(frame));
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(engine.GetCount(), 1);  // still there, rewound
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 1);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(processor->Requests(), (std::vector<Bytes>{frame, frame}));
}

TEST_F(SerialLinkTest, AnEmptyQueueTakesTheChangeScansFrame) {
    Answer([](const Bytes&, int) { return enginetest::Ack(); });
    scanFrames.push_back(RequestFrame(8));
    EXPECT_EQ(link->RunSerialCycle(), 0);  // not linked: nothing at all
    EXPECT_EQ(engine.GetCount(), 0);

    ASSERT_EQ(link->OpenSerialLink(), 1);
    FirmwareMode = 1;  // no change scan during an update
    EXPECT_EQ(link->RunSerialCycle(), 0);
    EXPECT_EQ(engine.GetCount(), 0);
    FirmwareMode = 0;
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 0);  // queues the frame
    EXPECT_EQ(engine.GetCount(), 1);
    EXPECT_EQ(link->TransferOnce(kTransferWaitMs), 1);  // and sends it
    EXPECT_EQ(processor->Requests(), std::vector<Bytes>{RequestFrame(8)});
}

TEST_F(SerialLinkTest, WriteToPort) {
    Answer([](const Bytes&, int) { return Bytes{}; });
    link->Port().WriteToPort("ignored");  // no port yet: nothing
    ASSERT_EQ(link->OpenSerialLink(), 1);
    link->Port().WriteToPort("AT\r");
    link->Port().SetSerialEvent(CSerialPort::ReplyEvent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->Raw().size() >= 3; }, 5000));
    EXPECT_EQ(processor->Raw(), (Bytes{'A', 'T', '\r'}));
}

TEST_F(SerialLinkTest, AHeldMonitorSendsNothingUntilItGoesOn) {
    Answer([](const Bytes&, int) { return enginetest::Ack(); });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    link->Port().StopMonitoring();
    const Bytes frame = RequestFrame(9);
    engine.Enqueue(Item(frame));
    EXPECT_EQ(link->TransferOnce(3000), 0);
    EXPECT_TRUE(processor->Requests().empty());
    link->Port().RestartMonitoring();
    EXPECT_TRUE(link->Port().ReplyDoneEvent().wait(kTransferWaitMs));
    EXPECT_EQ(processor->Requests(), std::vector<Bytes>{frame});
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(SerialLinkTest, AMonitorHeldWhileItWaitsForAReplyNeitherSendsAgainNorGivesUp) {
    // A silent processor: unheld, the second time-out sends the request again and the fourth
    // fails the link. The wait is long enough for the hold to come well inside the first one.
    CSerialPort::Timing timing = Relaxed();
    timing.replyWaitMs = 20000;
    MakeLink(timing);
    Answer([](const Bytes&, int) { return Bytes{}; });
    ASSERT_EQ(link->OpenSerialLink(), 1);
    const Bytes frame = RequestFrame(10);
    engine.Enqueue(Item(frame));
    ASSERT_EQ(link->RunSerialCycle(), 1);
    link->Port().SetSerialEvent(CSerialPort::WriteEvent);
    link->Port().SetSerialEvent(CSerialPort::ReplyEvent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->Requests().size() == 1; }, 5000));
    link->Port().StopMonitoring();

    // Held across two of its reply waits: it neither sends again nor counts them.
    platform::Clock::sleepMs(2 * timing.replyWaitMs);
    EXPECT_EQ(processor->Requests().size(), 1u);
    EXPECT_FALSE(link->Port().FailedEvent().isSet());
    EXPECT_EQ(CountLinkFailures(view), 0);
    EXPECT_EQ(link->Port().CurrentAttempts(), 1);

    // Let go on, it waits afresh and sends again on its second time-out.
    link->Port().RestartMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->Requests().size() == 2; }, 10000));
    EXPECT_EQ(processor->Requests(), (std::vector<Bytes>{frame, frame}));
    EXPECT_FALSE(link->Port().FailedEvent().isSet());
}

TEST_F(SerialLinkTest, AFailingConfigurationStepIsShownAndTheOpenGoesOn) {
    CSerialPort port;
    EXPECT_EQ(port.InitPort(0, pty.path, 57600, 'X', 8, 1), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("WARNING:  BuildCommDCB() Failed with the following error: \n"))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith("\nPort: " + pty.path + "\n")) << boxes[0].toStdString();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.ClosePortAlt(), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetWriteBufferSize(), 512);
}
