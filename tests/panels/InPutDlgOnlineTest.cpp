// The input equaliser page online: a user's band edit, source choice and mode choice travel from
// the page through the data objects, the change scan, the view's queue operations and the I/O
// worker over USB to the simulated processor, where the frames are taken apart: unit, channel and
// payload.
#include "tests/link/EngineTestSupport.h"
#include "tests/panels/InPutDlgFixture.h"

#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/ViewQueueOps.h"
#include "platform/FakeHidDevice.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"

#include <atomic>
#include <cstring>
#include <optional>

using namespace inputtest;

namespace {

constexpr std::uint8_t kWrite = 0xA1;

// The view's side of a USB link to the simulated processor: the engine with its queue, the
// view's queue operations and the worker, whose change scan is the data set's.
class OnlineHost : public CInPutDlgHost {
public:
    explicit OnlineHost(CKTV_Data& data)
        : link(simulator, device), queueOps(engine.Queue(), connected, {}) {
        device.setVirtualClock(true);
        // The processor's own history keeps only its latest exchanges, and the idle status polls
        // fill it: the writes are kept here.
        simulator.setLogger([this](const sim::SimExchange& e) {
            if (e.request.command != kWrite) return;
            std::lock_guard lock(m_mutex);
            m_writes.push_back(e.request);
        });
        engine.SetOwner(view.ref());
        CIoWorker::Services s;
        s.hid = &device;
        s.changeScan = [&data] { return data.SendNextChange(); };
        s.openUsbDevice = [this] { return device.open(device.path()) ? 1 : 0; };
        s.cycleClockMs = [this] { return static_cast<double>(device.nowMs()); };
        worker = std::make_unique<CIoWorker>(engine, connected, std::move(s));
        worker->SetView(view.ref());
    }
    ~OnlineHost() {
        worker.reset();
        simulator.setLogger({});
        LinkType = 0;
        TransferEnabled = 0;
    }

    void Start() {
        ASSERT_TRUE(device.open(device.path()));
        LinkType = 1;
        DeviceOnline = 1;
        worker->Start();
    }

    // The write requests the processor has seen since `from`.
    std::vector<sim::SimRequest> WritesSince(std::size_t from) const {
        std::lock_guard lock(m_mutex);
        if (from >= m_writes.size()) return {};
        return {m_writes.begin() + static_cast<std::ptrdiff_t>(from), m_writes.end()};
    }
    // Waits (servicing the user-interface thread) for a write that matches.
    std::optional<sim::SimRequest> WaitForWrite(std::size_t from, int block, int channel,
                                                int unit = -1) {
        std::optional<sim::SimRequest> found;
        QTest::qWaitFor(
            [&] {
                for (const sim::SimRequest& r : WritesSince(from))
                    if (r.blockType == block && r.channel == channel &&
                        (unit < 0 || r.unit == unit))
                        found = r;
                return found.has_value();
            },
            10000);
        return found;
    }
    std::size_t Mark() const {
        std::lock_guard lock(m_mutex);
        return m_writes.size();
    }

    platform::Window* ViewWindow() override { return &view; }
    platform::Window* LevelDelayWindow() override { return nullptr; }
    void SendSystemCommand(int command, int argument) override {
        queueOps.SendSystemCommand(command, argument);
    }
    void SendMusicInputBlock(int, int) override {}
    void ResetInputEqFrequencies(int) override {}
    void SendCommand98() override {}

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device;
    sim::SimHidLink link;
    enginetest::MessageRecorder view;
    CKTVCommand engine;
    std::atomic<int> connected{0};
    CViewQueueOps queueOps;
    std::unique_ptr<CIoWorker> worker;

private:
    mutable std::mutex m_mutex;
    std::vector<sim::SimRequest> m_writes;
};

std::uint16_t Le16(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint16_t>(p.at(at) | (p.at(at + 1) << 8));
}

class InputPageOnlineTest : public InputPageTest {
protected:
    void TearDown() override {
        page.reset();
        online.reset();
        InputPageTest::TearDown();
    }
    CInPutDlg& OpenOnline() {
        online = std::make_unique<OnlineHost>(*data);
        online->Start();
        CInPutDlg& p = Open();
        p.m_pView = online.get();
        return p;
    }
    std::unique_ptr<OnlineHost> online;
};

}  // namespace

TEST_F(InputPageOnlineTest, ABandEditReachesTheProcessorAsItsInputUnit) {
    CInPutDlg& p = OpenOnline();
    const std::size_t mark = online->Mark();
    Type(p.GainEdit(3), "4.5");  // gain code 245
    const auto frame = online->WaitForWrite(mark, BlockMusicInput, 1, 3);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->slot, 0);
    ASSERT_EQ(frame->payload.size(), 8u);
    EXPECT_EQ(Le16(frame->payload, 2), 245 + 400);  // the device's gain field: 600 = 0 dB
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(Le16(frame->payload, 0), BandOf(1, 3).GetDeviceFreq());
        EXPECT_EQ(Le16(frame->payload, 4), BandOf(1, 3).GetQCode());
    }
    // The slider of another band: its own unit.
    const std::size_t mark2 = online->Mark();
    CBitmapSlider* s = p.Slider(10);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() - 10, s->height() - 4));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() - 10, s->height() - 4));
    const auto low = online->WaitForWrite(mark2, BlockMusicInput, 1, 10);
    ASSERT_TRUE(low.has_value());
    EXPECT_LT(Le16(low->payload, 2), 600);  // below 0 dB
    // The processor keeps what it was sent.
    const sim::SimDeviceState state = online->simulator.state();
    EXPECT_EQ(std::memcmp(&state.current.inputs[1].bands[10], low->payload.data(), 8), 0);
}

TEST_F(InputPageOnlineTest, ASourceAndAModeChoiceReachTheProcessorAsSystemUnit2) {
    CInPutDlg& p = OpenOnline();
    std::size_t mark = online->Mark();
    Click(p.ModeBar().Button(CInMode_Dlg::IDC_AUX2_2CH));
    auto frame = online->WaitForWrite(mark, BlockSystem, 2);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->payload.size(), 8u);
    EXPECT_EQ(frame->payload[0], 4);  // AUX2
    EXPECT_EQ(frame->payload[1], 0);
    EXPECT_EQ(frame->payload[2], 3);  // the optional inputs as they are

    mark = online->Mark();
    ClickButton(CInPutDlg::IDC_MODE + 2);  // 6 CH: AUX2 gives way to AUX1
    frame = online->WaitForWrite(mark, BlockSystem, 2);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->payload[0], 3);
    EXPECT_EQ(frame->payload[1], 2);
    EXPECT_EQ(online->simulator.state().unit2.inputPage, 2);
    // One frame for the one change.
    int unit2Writes = 0;
    for (const sim::SimRequest& r : online->WritesSince(mark))
        unit2Writes += r.blockType == BlockSystem && r.channel == 2;
    EXPECT_EQ(unit2Writes, 1);
}
