// A store into a memory that a drop cut, the I/O worker bridging the drop by its own reconnect,
// leaves the memory whole on the processor: also when the processor restarted meanwhile and so
// lost what the store had written before the drop (the worker sends again only what the drop
// cut). The memory dialog, still open, shows the name the processor holds.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/SaveDlg.h"
#include "link/KTVCommand.h"
#include "shell/LoadSaveDlg.h"

#include <QLineEdit>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

using namespace shelltest;

namespace {

constexpr int kStored = 2;  // the memory stored into (not the one playing)

// The memory before the store: another name, and every block other than the preset playing.
PresetImage OldMemory() {
    PresetImage m = sim::SimDeviceState::Factory().memories[kStored - 1];
    std::memset(m.name, 0, sizeof m.name);
    std::memcpy(m.name, "Old one", 7);
    for (int o = 0; o < OutputBlockCount; ++o) {
        m.outputs[o].level.set(static_cast<std::uint16_t>(200 + 5 * o));
        m.outputs[o].delay.set(static_cast<std::uint16_t>(30 + o));
    }
    for (int n = 0; n < InputSlotCount; ++n)
        for (std::uint8_t& b : ImageBlockBytes(m, BlockMusicInput, n).first(8)) b ^= 0x5A;
    return m;
}

std::string BlocksNotStored(const PresetImage& memory, const PresetImage& stored) {
    std::string out;
    const auto look = [&](int type, int count, const char* what) {
        for (int c = 0; c < count; ++c) {
            const auto a = ImageBlockBytes(memory, type, c);
            const auto b = ImageBlockBytes(stored, type, c);
            if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size()) != 0)
                out += std::string(what) + " " + std::to_string(c + 1) + "; ";
        }
    };
    look(BlockMusicInput, InputSlotCount, "input");
    look(BlockOutput, OutputBlockCount, "output");
    return out;
}

class CutStore : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        simulator.clearFaults();
        sim::SimDeviceState state = sim::SimDeviceState::Factory();
        state.memories[kStored - 1] = OldMemory();
        simulator.setState(state);
        simulator.setLogger([this](const sim::SimExchange& e) {
            NoteStatusPoll(e);
            for (const sim::SimFault f : e.faults)
                if (f == sim::SimFault::DropConnection) {
                    ++m_drops;
                    // The processor restarts while its link is away: the memory is again what
                    // its own store last left, and what this store wrote so far is gone.
                    if (m_restart)
                        simulator.edit(
                            [](sim::SimDeviceState& s) { s.memories[kStored - 1] = OldMemory(); });
                }
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    // Read by the simulator's logger on the thread that serves the link.
    std::atomic<bool> m_restart{false};
    std::atomic<int> m_drops{0};
};

}  // namespace

TEST_F(CutStore, AStoreABridgedDropCutLeavesTheWholeStoreInTheMemory) {
    struct Row {
        const char* name;
        sim::FaultSpec cut;
        bool restarted;
    };
    // Where the drop falls: the store writes its slot mark, the memory's name, the speaker units,
    // the preset's own name and slot, the inputs' blocks, then the outputs'.
    const sim::FaultSpec afterName{
        sim::SimFault::DropConnection, 1, 1, 0, BlockSystem, 0, FrameCommandWrite};
    const sim::FaultSpec atInput2{sim::SimFault::DropConnection, 1, 0, 0, BlockMusicInput, 1};
    const sim::FaultSpec atOutput1{sim::SimFault::DropConnection, 1, 0, 0, BlockOutput, 0};
    const Row rows[] = {
        {"just after the memory's name, restarted", afterName, true},
        {"at input 2's block, restarted", atInput2, true},
        {"at output 1's block, restarted", atOutput1, true},
        {"just after the memory's name, back as it was", afterName, false},
        {"at output 1's block, back as it was", atOutput1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        StartView(false, true);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        MessageBoxWatcher boxes(platform::IDYES);
        m_drops = 0;
        m_restart = row.restarted;
        simulator.addFault(row.cut);

        QString caption;
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            QTest::mouseClick(dlg->MemoryButton(kStored), Qt::LeftButton, {}, QPoint(20, 20));
            // The way back has settled with the dialog open.
            QPointer<CLoadSaveDlg> alive(dlg);
            EXPECT_TRUE(waitUntil(
                [&] {
                    return !alive || (m_drops.load() >= 1 && view->IsConnected() && DeviceOnline &&
                                      !TransferHolds() && alive->isEnabled() &&
                                      view->Engine().GetCount() == 0);
                },
                60000))
                << "not settled; drops " << m_drops.load() << " conn " << view->IsConnected()
                << " online " << DeviceOnline.load() << " holds " << TransferHolds() << " enabled "
                << (alive && alive->isEnabled()) << " queued " << view->Engine().GetCount() << "; "
                << LastRequests(24);
            if (!alive) return;
            caption = alive->MemoryButton(kStored)->GetWindowText();
            QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        steps.on<CSaveDlg>([](CSaveDlg* d) {
            d->NameEdit()->setText(QStringLiteral("Stored"));
            d->item(platform::IDOK)->click();
        });
        QTest::mouseClick(view->child(CLTM372View::IDC_STORE), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(steps.done());
        ASSERT_EQ(m_drops.load(), 1) << "the drop never fell inside the store";
        SettleLink();

        const sim::SimDeviceState after = simulator.state();
        const PresetImage& memory = after.memories[kStored - 1];
        PresetImage stored;
        {
            std::lock_guard lock(ModelMutex());
            stored = CurrentImage;
        }
        EXPECT_STREQ(reinterpret_cast<const char*>(memory.name), "Stored");
        EXPECT_EQ(BlocksNotStored(memory, stored), "") << "blocks the memory does not hold";
        // The stored preset is not the memory's old one: the blocks had to be written.
        EXPECT_NE(BlocksNotStored(OldMemory(), stored), "");
        // The dialog shows the name the processor holds.
        EXPECT_EQ(caption, QString::fromLatin1(reinterpret_cast<const char*>(memory.name)));
        std::lock_guard lock(ModelMutex());
        EXPECT_STREQ(reinterpret_cast<const char*>(PresetMemories[kStored - 1].name),
                     reinterpret_cast<const char*>(memory.name));
    }
}
