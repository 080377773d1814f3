// A drop the I/O worker bridges by its own reconnect is reconciled whatever it interrupted: a store
// to a memory, a recall or a read-back goes on to its end, and the processor is then read back and
// weighed, so a processor that restarted meanwhile with other settings is never left unseen. A
// processor back as it was leaves the window as the user had it (the left/right link stays on),
// and a memory's deletion whose request the drop lost still reaches the processor.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/value/NumEdit.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/SaveDlg.h"
#include "link/KTVCommand.h"
#include "link/QueueLock.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/LoadSaveDlg.h"
#include "shell/ViewGlobals.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

using namespace shelltest;

namespace {

int CountTold(const MessageBoxWatcher& boxes) {
    return CountToldOtherSettings(boxes.texts());
}

// The memories the rows store to, recall and delete (none of them the one playing).
constexpr int kStored = 2;
constexpr int kRecalled = 5;
constexpr int kDeleted = 4;
constexpr int kBand = 5;

class BridgedDrop : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
        // The same processor for every row: left/right pairs on outputs 1/2, 3/4 and 5/6, the
        // recalled memory other than the preset playing.
        simulator.clearFaults();
        simulator.setState(sim::SimDeviceState::Factory());
        simulator.edit([](sim::SimDeviceState& s) {
            const std::array<std::uint8_t, 8> positions{6, 12, 15, 18, 22, 23, 0, 0};
            for (int o = 0; o < OutputBlockCount; ++o) {
                s.unit6.speakerType[o] = positions[o];
                s.current.outputs[o].speakerType = positions[o];
                s.memories[kRecalled - 1].outputs[o].speakerType = positions[o];
                s.memories[kRecalled - 1].outputs[o].level.set(
                    static_cast<std::uint16_t>(200 + 5 * o));
            }
        });
        simulator.setLogger([this](const sim::SimExchange& e) {
            NoteStatusPoll(e);
            if (std::find(e.faults.begin(), e.faults.end(), sim::SimFault::DropConnection) ==
                e.faults.end())
                return;
            // The processor restarts with other settings while its link is away.
            if (++m_drops != m_restartAtDrop) return;
            switch (m_restart.load()) {
                case RestartKind::Whole:
                    simulator.edit(Restart);
                    break;
                case RestartKind::FirstOutput:
                    simulator.edit(RestartFirstOutput);
                    break;
                case RestartKind::OtherPositions:
                    simulator.edit(RestartWithOtherPositions);
                    break;
            }
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
    }

    static void Restart(sim::SimDeviceState& s) {
        for (int o = 0; o < OutputBlockCount; ++o) {
            s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
            s.current.outputs[o].delay.set(static_cast<std::uint16_t>(7 * o));
        }
        s.unit2.inputSource = 3;
        s.unit5.masterVolume.set(40);
    }

    // A restart that changes output 1 alone: a read-back cut after it has read output 1 brings
    // the processor's other outputs as they are, and only output 1 as it was.
    static void RestartFirstOutput(sim::SimDeviceState& s) {
        s.current.outputs[0].level.set(333);
        s.current.outputs[0].delay.set(44);
    }

    // A restart that changes output 1's level and swaps the left and right positions of each
    // pair: a settings read moves the window's positions to these by itself.
    static void RestartWithOtherPositions(sim::SimDeviceState& s) {
        s.current.outputs[0].level.set(333);
        for (int o = 0; o + 1 < 6; o += 2) {
            std::swap(s.unit6.speakerType[o], s.unit6.speakerType[o + 1]);
            std::swap(s.current.outputs[o].speakerType, s.current.outputs[o + 1].speakerType);
        }
    }
    std::array<std::uint8_t, 8> SimPositions() {
        const sim::SimDeviceState s = simulator.state();
        std::array<std::uint8_t, 8> positions{};
        for (int o = 0; o < OutputBlockCount; ++o) positions[o] = s.current.outputs[o].speakerType;
        return positions;
    }

    // Runs a command of the preset menu as the user chooses it.
    void ChoosePresetMenuCommand(int command) {
        PopupChooser chooser([command](const auto&) { return command; });
        QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_EQ(chooser.shown.size(), 1u);
    }

    // The link drops at the next request of this block type and channel.
    void DropAt(int blockType, int channel) {
        simulator.addFault({sim::SimFault::DropConnection, 1, 0, 0, blockType, channel});
    }

    void ClickView(int id) {
        QWidget* button = view->child(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    }
    static void CloseWhenFree(CLoadSaveDlg* dlg) {
        QPointer<CLoadSaveDlg> alive(dlg);
        waitUntil([alive] { return !alive || (!TransferHolds() && alive->isEnabled()); });
        if (alive) QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The memory dialog of the Store (or Recall) button, `act` done on it, then closed.
    void WithMemoryDialog(int button, const std::function<void(CLoadSaveDlg*)>& act,
                          const std::function<void(ModalSteps&)>& more = {}) {
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            act(dlg);
            CloseWhenFree(dlg);
        });
        if (more) more(steps);
        ClickView(button);
        EXPECT_TRUE(steps.done());
    }
    void Store(int memory) {
        // A store asked for while a transfer runs is refused with a box: the row's store comes
        // once the link is free.
        ASSERT_TRUE(waitUntil([] { return TransferBusy == 0 && !TransferHolds(); }));
        bool named = false;
        WithMemoryDialog(
            CLTM372View::IDC_STORE,
            [&](CLoadSaveDlg* dlg) {
                // A way back the load of the machine brought may be reading the processor back
                // by the time the memory is clicked: the program then refuses the store with its
                // busy message, and the user tries again once the transfer has ended.
                for (int attempt = 0; attempt < 3 && !named; ++attempt) {
                    waitUntil([&] { return TransferBusy == 0 && dlg->isEnabled(); }, 30000);
                    QTest::mouseClick(dlg->MemoryButton(memory), Qt::LeftButton, {},
                                      QPoint(20, 20));
                }
            },
            [&named](ModalSteps& steps) {
                steps.on<CSaveDlg>([&named](CSaveDlg* d) {
                    named = true;
                    d->NameEdit()->setText(QStringLiteral("Stored"));
                    d->item(platform::IDOK)->click();
                });
            });
    }
    void Recall(int memory) {
        WithMemoryDialog(CLTM372View::IDC_RECALL, [&](CLoadSaveDlg* dlg) {
            QTest::mouseClick(dlg->MemoryButton(memory), Qt::LeftButton, {}, QPoint(20, 20));
        });
    }
    // A right click on the memory's button, the question answered by the row's box watcher.
    void Delete(int memory) {
        WithMemoryDialog(CLTM372View::IDC_RECALL, [&](CLoadSaveDlg* dlg) {
            QTest::mousePress(dlg->MemoryButton(memory), Qt::RightButton, {}, QPoint(20, 20));
            QTest::mouseRelease(dlg->MemoryButton(memory), Qt::RightButton, {}, QPoint(20, 20));
            // Asked, answered and done: the memory shows its default caption.
            EXPECT_TRUE(waitUntil([&] {
                return dlg->MemoryButton(memory)->GetWindowText() ==
                       QStringLiteral("Memory%1").arg(memory);
            }));
        });
    }
    // The left/right link switched on with its button, left copied onto right.
    void LinkLeftAndRight() {
        ModalSteps steps;
        steps.on<CAll_Link_Dlg>([](CAll_Link_Dlg* d) { d->item(platform::IDOK)->click(); });
        ClickView(CLTM372View::IDC_LR_LINK);
        EXPECT_TRUE(steps.done());
    }
    // Types a gain into band `band` of the output panel and commits it with Return.
    void TypeGain(int band, const QString& typed) {
        auto* edit =
            qobject_cast<CNumEdit*>(view->OutputPanel()->child(COutputDlg::kBandIds.gain + band));
        ASSERT_NE(edit, nullptr);
        QLineEdit* line = edit->editControl();
        ASSERT_TRUE(waitUntil([&] {
            if (!line->hasFocus() && view->isEnabled() && !TransferHolds()) {
                QApplication::setActiveWindow(view->window());
                line->setFocus(Qt::MouseFocusReason);
            }
            return line->hasFocus();
        }));
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    int LrChecked() { return view->BitButton(CLTM372View::IDC_LR_LINK)->GetCheck(); }

    // The editor and the processor hold the same settings.
    bool Agree() {
        if (!PresetAgrees()) return false;
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        return SystemUnit2.inputSource == s.unit2.inputSource &&
               SystemUnit5.masterVolume.get() == s.unit5.masterVolume.get();
    }
    std::string Difference() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        std::string out;
        for (int o = 0; o < OutputBlockCount; ++o)
            out += "output " + std::to_string(o) + " level " +
                   std::to_string(e.outputs[o].level.get()) + " vs " +
                   std::to_string(s.current.outputs[o].level.get()) + "; ";
        std::lock_guard lock(ModelMutex());
        return out + "source " + std::to_string(SystemUnit2.inputSource) + " vs " +
               std::to_string(s.unit2.inputSource);
    }

    // Both are read by the simulator's logger, on the thread that serves the link, while the test
    // sets them.
    std::atomic<int> m_restartAtDrop{0};  // the drop at which the processor restarts (0: never)
    std::atomic<int> m_drops{0};
    enum class RestartKind { Whole, FirstOutput, OtherPositions };
    std::atomic<RestartKind> m_restart{RestartKind::Whole};
};

}  // namespace

TEST_F(BridgedDrop,
       EveryBridgedDropIsReconciledAndABackAsItWasKeepsTheWindowAndQueuedMemoryWrites) {
    enum class Inside { Idle, Store, Recall, ReadBack };
    struct Row {
        const char* name;
        Inside inside;
        bool restarted;
        bool linkLeftAndRight;  // the L/R link is on before the drop
        bool deleteLost;        // the drop takes a memory's deletion
        bool awayLong = false;  // the module is away until the worker has sent the deletion again
        // The restart changes output 1 alone and the read-back's drop falls at output 5: what the
        // read-back brought before the drop holds no other change, so only a read-back made again
        // from its start shows the processor's output 1. The editor must then be the processor's.
        bool firstOutputOnly = false;
    };
    const Row rows[] = {
        {"inside a store, back as it was", Inside::Store, false, true, false},
        {"inside a store, restarted", Inside::Store, true, false, false},
        {"inside a recall, back as it was", Inside::Recall, false, false, false},
        {"inside a recall, restarted", Inside::Recall, true, false, false},
        {"inside a read-back, back as it was", Inside::ReadBack, false, true, false},
        {"inside a read-back, restarted", Inside::ReadBack, true, false, false},
        {"inside a read-back at output 5, restarted with output 1 changed", Inside::ReadBack, true,
         false, false, false, true},
        {"idle, back as it was, L/R link on", Inside::Idle, false, true, false},
        {"a memory's deletion, back as it was", Inside::Idle, false, false, true},
        {"a memory's deletion, the module away until it was sent again", Inside::Idle, false, false,
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        LinkTiming timing = viewTiming();
        // Two seconds of real time between the worker's connects: the module comes back between
        // its first and its second, however busy the machine.
        if (row.awayLong) timing.netReconnectWaitMs = 200000;
        StartView(false, true, timing);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        if (row.linkLeftAndRight) {
            LinkLeftAndRight();
            ASSERT_EQ(LrLinkMode, 1);
            SettleLink();
        }
        MessageBoxWatcher boxes(platform::IDYES);

        // The drop, and whatever it comes inside. A read-back comes after a first bridged drop.
        m_drops = 0;
        int drops = 1;
        m_restartAtDrop = 0;
        m_restart = row.firstOutputOnly ? RestartKind::FirstOutput : RestartKind::Whole;
        // The restart's drop is chosen before the fault is armed: the status poll's drop can come
        // at once.
        switch (row.inside) {
            case Inside::Store:
                if (row.restarted) m_restartAtDrop = 1;
                // The store's own write of output 4, not a read-back's read of it.
                simulator.addFault(
                    {sim::SimFault::DropConnection, 1, 0, 0, BlockOutput, 3, FrameCommandWrite});
                Store(kStored);
                break;
            case Inside::Recall:
                if (row.restarted) m_restartAtDrop = 1;
                DropAt(BlockOutput, 3);
                Recall(kRecalled);
                break;
            case Inside::ReadBack:
                drops = 2;
                if (row.restarted) m_restartAtDrop = 2;
                DropAt(BlockSystem, StatusPollCommand);
                DropAt(BlockOutput, row.firstOutputOnly ? 4 : 3);
                break;
            case Inside::Idle:
                if (row.deleteLost && row.awayLong) {
                    // The deletion goes unanswered and the module goes away; it is back only once
                    // the worker, finding no connection, has sent the deletion a second time.
                    simulator.addFault({sim::SimFault::NoReply, 1, 0, 0, BlockSystem, 0});
                    Delete(kDeleted);
                    StopServer();
                    ASSERT_TRUE(waitUntil([&] {
                        std::lock_guard lock(QueueLock());
                        const CSendData* head = view->Engine().GetHead();
                        return head != nullptr && head->GetAttempts() >= 2;
                    }));
                    RestartServer();
                    drops = 0;
                } else if (row.deleteLost) {
                    DropAt(BlockSystem, 0);  // the memory's empty name
                    Delete(kDeleted);
                } else {
                    DropAt(BlockSystem, StatusPollCommand);
                }
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return m_drops.load() >= drops; }))
            << m_drops.load() << " of " << drops << " drops; "
            << boxes.texts().join(" | ").toStdString();

        // Back: the way back has settled.
        ASSERT_TRUE(waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() && !TransferHolds();
            },
            60000))
            << "not settled: connected " << view->IsConnected() << ", online "
            << DeviceOnline.load() << ", view enabled " << view->isEnabled()
            << ", a transfer holds " << TransferHolds() << ", queued " << view->Engine().GetCount()
            << "; " << LastRequests(24);
        SettleLink();
        waitUntil([&] { return Agree(); }, 5000);
        const int told = CountTold(boxes);
        EXPECT_TRUE(Agree() || told >= 0)
            << Difference() << " | " << boxes.texts().join(" | ").toStdString();
        if (row.firstOutputOnly) {
            EXPECT_TRUE(Agree()) << "the editor is not the processor's: " << Difference() << " | "
                                 << boxes.texts().join(" | ").toStdString();
            EXPECT_EQ(simulator.state().current.outputs[0].level.get(), 333);
        }
        if (row.restarted && !row.firstOutputOnly) {
            // Nothing of the editor's overwrote the restarted processor without a word.
            const sim::SimDeviceState s = simulator.state();
            EXPECT_TRUE(s.current.outputs[0].level.get() == 300 || told >= 0);
            EXPECT_TRUE(s.unit2.inputSource == 3 || told >= 0);
        }
        if (row.linkLeftAndRight && !row.restarted) {
            // The installer goes on tuning left and right together.
            EXPECT_EQ(LrLinkMode, 1);
            EXPECT_EQ(LrChecked(), 1);
            const int before = simulator.state().current.outputs[0].bands[kBand].gain.get();
            TypeGain(kBand, QStringLiteral("6"));
            SettleLink();
            const sim::SimDeviceState s = simulator.state();
            EXPECT_NE(s.current.outputs[0].bands[kBand].gain.get(), before);
            EXPECT_EQ(s.current.outputs[1].bands[kBand].gain.get(),
                      s.current.outputs[0].bands[kBand].gain.get());
            EXPECT_EQ(view->RoutePanel(1)->GetChecked(), 1);
        }
        if (row.deleteLost) {
            EXPECT_EQ(simulator.state().memories[kDeleted - 1].name[0], 0);
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(PresetMemories[kDeleted - 1].name[0], 0);
        }
        if (row.inside == Inside::Store) {
            std::lock_guard lock(ModelMutex());
            EXPECT_STREQ(reinterpret_cast<const char*>(PresetMemories[kStored - 1].name), "Stored")
                << "the processor's memory is named "
                << reinterpret_cast<const char*>(simulator.state().memories[kStored - 1].name)
                << " | " << boxes.texts().join(" | ").toStdString() << " | " << LastRequests(40);
        }
        EXPECT_EQ(m_drops.load(), drops);
    }
}

TEST_F(BridgedDrop, ASecondDropInsideTheWayBacksReadBackKeepsWhatTheProcessorAcknowledgedBetween) {
    // A preset file is loaded, and the link drops while it is written, before its outputs: the
    // write goes on to its end and the processor acknowledges every output of the file. The
    // read-back that follows waits at its first output while the user sets the output's level
    // again, then a second drop cuts it. The processor came back as it was: it holds the file's
    // outputs, which it acknowledged between the two drops, so no box may say otherwise, and the
    // level the user set last goes to it.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("Between.jssh");
    StartView(false, true);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    // The file's levels, then the processor's own.
    for (int o = 0; o < OutputBlockCount; ++o)
        view->GetData()->GetOutput(o)->SetLevel(static_cast<std::uint16_t>(200 + 7 * o));
    SettleLink();
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, file);
    ChoosePresetMenuCommand(CLTM372View::ID_FILE_SAVE);
    ASSERT_TRUE(QFileInfo::exists(file));
    for (int o = 0; o < OutputBlockCount; ++o)
        view->GetData()->GetOutput(o)->SetLevel(static_cast<std::uint16_t>(150 + 3 * o));
    SettleLink();
    ASSERT_TRUE(Agree()) << Difference();

    MessageBoxWatcher boxes(platform::IDNO);
    m_drops = 0;
    simulator.addFault(
        {sim::SimFault::DropConnection, 1, 0, 0, BlockMusicInput, 1, FrameCommandWrite});
    simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, 0, FrameCommandRead});
    simulator.addFault({sim::SimFault::DropConnection, 1, 0, 0, BlockOutput, 3, FrameCommandRead});
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, file);
    ChoosePresetMenuCommand(CLTM372View::ID_FILE_LOAD);
    ASSERT_TRUE(waitUntil([&] { return simulator.heldCount() == 1; }))
        << "the way back's read-back never asked for its first output; " << LastRequests(24);
    ASSERT_EQ(m_drops.load(), 1);
    const int output = CurrentOutputIndex;
    TypeIntoOutputPanel(COutputDlg::IDC_LEVEL, QStringLiteral("-23"));
    const std::uint16_t typed = view->GetData()->GetOutput(output)->GetLevel();
    simulator.releaseHeld();
    ASSERT_NE(typed, 200 + 7 * output) << "the typed level is the file's";

    ASSERT_TRUE(waitUntil([&] { return m_drops.load() >= 2; })) << LastRequests(24);
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    EXPECT_EQ(CountTold(boxes), -1) << boxes.texts().join(" | ").toStdString();
    const sim::SimDeviceState s = simulator.state();
    for (int o = 0; o < OutputBlockCount; ++o)
        EXPECT_EQ(s.current.outputs[o].level.get(), o == output ? typed : 200 + 7 * o)
            << "output " << o + 1;
    EXPECT_TRUE(Agree()) << Difference();
}

TEST_F(BridgedDrop, WhatTheViewWroteItselfIsNobodysChangeAfterARestart) {
    // Input 2 has no name on the processor: the window shows its default name, the view's own
    // doing. The user sets output 1's level; the link drops and the processor restarts meanwhile
    // with another level there and the left and right positions of each pair swapped, which the
    // way back's settings read brings into the window by itself. The box counts the one change
    // of the user's that the processor lost, and Yes puts back that one alone: the input keeps no
    // name on the processor, the positions stay the processor's.
    simulator.edit([](sim::SimDeviceState& s) { s.current.inputs[1].name[0] = 0; });
    StartView(false, true);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    TypeIntoOutputPanel(COutputDlg::IDC_LEVEL, QStringLiteral("-23"));
    SettleLink();
    const std::uint16_t typed = view->GetData()->GetOutput(0)->GetLevel();
    ASSERT_EQ(simulator.state().current.outputs[0].level.get(), typed);
    ASSERT_NE(typed, 333);
    std::array<std::uint8_t, 8> restarted = SimPositions();
    for (int o = 0; o + 1 < 6; o += 2) std::swap(restarted[o], restarted[o + 1]);

    MessageBoxWatcher boxes(platform::IDYES);
    m_drops = 0;
    m_restart = RestartKind::OtherPositions;
    m_restartAtDrop = 1;
    DropAt(BlockSystem, StatusPollCommand);
    ASSERT_TRUE(waitUntil([&] { return m_drops.load() >= 1 && CountTold(boxes) >= 0; }))
        << boxes.texts().join(" | ").toStdString() << "; " << LastRequests(24);
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    EXPECT_EQ(CountTold(boxes), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(simulator.state().current.outputs[0].level.get(), typed) << "put back";
    EXPECT_EQ(SimPositions(), restarted) << "the processor's positions were overwritten";
    EXPECT_EQ(simulator.state().current.inputs[1].name[0], 0)
        << "the default name the window showed was sent as the user's";
    const sim::SimDeviceState s = simulator.state();
    for (int o = 0; o < OutputBlockCount; ++o)
        EXPECT_EQ(s.unit6.speakerType[o], restarted[o]) << "output " << o + 1;
    EXPECT_TRUE(Agree()) << Difference();
}
