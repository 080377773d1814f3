// A store into a memory that a drop cut, the I/O worker bridging the drop by its own reconnect,
// leaves the memory whole on the processor: also when the processor restarted meanwhile and so
// lost what the store had written before the drop (the worker sends again only what the drop
// cut). The store sent again is watched as its first pass was: a drop it bridges sends it again
// whole, and a link lost during it leaves the memory marked and the user told. The memory
// dialog, still open, shows the name the processor holds.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/SaveDlg.h"
#include "link/KTVCommand.h"
#include "shell/LoadSaveDlg.h"

#include <QLineEdit>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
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
                    // The processor restarts while its link is away: the memory is again what
                    // its own store last left, and what this store wrote so far is gone.
                    if (++m_drops <= m_restartDrops)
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
    std::atomic<int> m_restartDrops{0};  // the first drops, up to this many, restart it
    std::atomic<int> m_drops{0};
};

}  // namespace

TEST_F(CutStore, AStoreIsWatchedToItsEndHoweverOftenItIsSent) {
    struct Row {
        const char* name;
        sim::FaultSpec cut;  // the drop inside the store's first pass
        int restartDrops;    // how many of the drops, the first ones, restart the processor
        // What falls on the store sent again after the first pass (nothing when unset).
        std::optional<sim::FaultSpec> resendCut;
        int drops;  // the drops the row makes
        // The memory ends marked and the user told (the link went while it was stored); else it
        // ends whole under its new name.
        bool marked;
    };
    // Where the drop falls: the store writes its slot mark, the memory's name, the speaker units,
    // the preset's own name and slot, the inputs' blocks, then the outputs'.
    const sim::FaultSpec afterName{
        sim::SimFault::DropConnection, 1, 1, 0, BlockSystem, 0, FrameCommandWrite};
    const sim::FaultSpec atInput2{sim::SimFault::DropConnection, 1, 0, 0, BlockMusicInput, 1};
    const sim::FaultSpec atOutput1{sim::SimFault::DropConnection, 1, 0, 0, BlockOutput, 0};
    // The memory's input 2 as the store sends it again (its first pass wrote it once): dropped
    // once, or at every attempt until the link's send attempts end the link.
    const auto resendAtInput2 = [](int count) {
        return sim::FaultSpec{.fault = sim::SimFault::DropConnection,
                              .count = count,
                              .skip = 1,
                              .blockType = BlockMusicInput,
                              .channel = 1,
                              .command = FrameCommandWrite,
                              .slot = kStored};
    };
    const Row rows[] = {
        {"just after the memory's name, restarted", afterName, 1, {}, 1, false},
        {"at input 2's block, restarted", atInput2, 1, {}, 1, false},
        {"at output 1's block, restarted", atOutput1, 1, {}, 1, false},
        {"just after the memory's name, back as it was", afterName, 0, {}, 1, false},
        {"at output 1's block, back as it was", atOutput1, 0, {}, 1, false},
        {"restarted, then the store sent again is cut by a drop and another restart", atOutput1, 2,
         resendAtInput2(1), 2, false},
        {"restarted, then the link is lost while the store is sent again", atOutput1, 1,
         resendAtInput2(-1), 3, true},
    };
    const QString unfinished =
        QStringLiteral("No.%1 preset \"Stored\" was not stored completely! Please store it again.")
            .arg(kStored);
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
        m_restartDrops = row.restartDrops;
        simulator.addFault(row.cut);
        if (row.resendCut) simulator.addFault(*row.resendCut);

        QString caption;
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            QTest::mouseClick(dlg->MemoryButton(kStored), Qt::LeftButton, {}, QPoint(20, 20));
            // The way back has settled with the dialog open (a lost link comes back by itself).
            QPointer<CLoadSaveDlg> alive(dlg);
            EXPECT_TRUE(waitUntil(
                [&] {
                    return !alive || (m_drops.load() >= row.drops && view->IsConnected() &&
                                      DeviceOnline && !TransferHolds() && alive->isEnabled() &&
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
        ASSERT_EQ(m_drops.load(), row.drops) << "the drops did not fall inside the store";
        SettleLink();

        const sim::SimDeviceState after = simulator.state();
        const PresetImage& memory = after.memories[kStored - 1];
        PresetImage stored;
        {
            std::lock_guard lock(ModelMutex());
            stored = CurrentImage;
        }
        // The processor holds the new name in every case: whole under it, or half.
        EXPECT_STREQ(reinterpret_cast<const char*>(memory.name), "Stored");
        // The stored preset is not the memory's old one: the blocks had to be written.
        EXPECT_NE(BlocksNotStored(OldMemory(), stored), "");
        if (row.marked) {
            EXPECT_NE(BlocksNotStored(memory, stored), "") << "the link never cut the store";
            EXPECT_TRUE(view->IsMemoryUnfinished(kStored));
            EXPECT_EQ(caption, QStringLiteral("Stored\n(incomplete)"));
            EXPECT_EQ(boxes.count(QStringLiteral("Connection failure!")), 1)
                << boxes.texts().join(" | ").toStdString();
        } else {
            EXPECT_EQ(BlocksNotStored(memory, stored), "") << "blocks the memory does not hold";
            EXPECT_FALSE(view->IsMemoryUnfinished(kStored));
            // The dialog shows the name the processor holds.
            EXPECT_EQ(caption, QString::fromLatin1(reinterpret_cast<const char*>(memory.name)));
        }
        EXPECT_EQ(boxes.count(unfinished), row.marked ? 1 : 0)
            << boxes.texts().join(" | ").toStdString();
        std::lock_guard lock(ModelMutex());
        EXPECT_STREQ(reinterpret_cast<const char*>(PresetMemories[kStored - 1].name),
                     reinterpret_cast<const char*>(memory.name));
    }
}
