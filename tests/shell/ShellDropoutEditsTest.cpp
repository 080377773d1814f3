// Edits made while the network module goes silent are not dropped with the link. Typed into the
// output panel while the module is silent (the window still shows the processor online), just
// after "Connection failure!", and later while the program looks for the module again: when the
// module returns with the processor as it was, every one of them reaches the processor; when the
// processor was restarted with other settings meanwhile, its settings stand and the user is told
// how many changes were not applied. Nothing disappears without a word.
#include "tests/shell/ShellTestSupport.h"

#include "controls/value/NumEdit.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <iostream>

using namespace shelltest;

namespace {

constexpr int kWrite = 0xA1;

enum Phase { BeforeFailure, AfterFailure, Offline, PhaseCount };

class DropoutEdits : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    QLineEdit* GainField(int band) {
        auto* edit =
            qobject_cast<CNumEdit*>(view->OutputPanel()->child(COutputDlg::kBandIds.gain + band));
        return edit ? edit->editControl() : nullptr;
    }
    // Types a gain into band `band` of output 1 and commits it with Return.
    void TypeGain(int band, const QString& typed) {
        QLineEdit* line = GainField(band);
        ASSERT_NE(line, nullptr) << band;
        QApplication::setActiveWindow(view->window());
        line->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); }));
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static bool SameUnit(const BandRecord& a, const BandRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

// The number in the box that says how many changes were not applied; -1 when there is none.
int CountTold(const MessageBoxWatcher& boxes) {
    static const QRegularExpression told(
        QStringLiteral("(\\d+) (?:of your changes were not applied|项修改未能应用)"));
    for (const QString& text : boxes.texts())
        if (const auto m = told.match(text); m.hasMatch()) return m.captured(1).toInt();
    return -1;
}

}  // namespace

TEST_F(DropoutEdits, EveryEditOfASilentModuleReachesTheProcessorOrIsCountedToTheUser) {
    struct Row {
        int silentSeconds;
        bool restarted;  // the processor comes back restarted with other settings
        int chinese;
    };
    const Row rows[] = {{3, false, 0}, {3, true, 0},   {8, false, 0},
                        {8, true, 0},  {30, false, 0}, {30, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.silentSeconds << " s, restarted " << row.restarted);
        TearDown();
        SetUp();
        // The same processor, as it left the factory, for every row.
        simulator.clearFaults();
        simulator.setState(sim::SimDeviceState::Factory());
        // The seconds of the outage run at a tenth: the link's own limits (the default ones, which
        // end a silent link after about 8 s) keep their proportions.
        platform::Clock::setScale(0.1);
        ChineseUi = row.chinese;
        StartView(false, true, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        const sim::SimDeviceState before = simulator.state();
        MessageBoxWatcher boxes;
        const auto failed = [&] {
            return boxes.count(ChineseUi ? ConnectFailWifiCn : ConnectFailWifi) > 0;
        };

        // Each edit a band of its own (a unit of its own), gains the processor has nowhere.
        struct Edit {
            int band;
            Phase phase;
        };
        std::vector<Edit> edits;
        int nextBand = 0;
        const QString gains[] = {"4", "-5", "6", "-7", "8", "-9"};
        auto edit = [&](Phase phase) {
            const int band = nextBand++;
            TypeGain(band, gains[band]);
            edits.push_back({band, phase});
        };

        simulator.addFault({sim::SimFault::NoReply, -1});
        const double silentUntil = platform::Clock::nowMs() + row.silentSeconds * 1000.0;
        const auto silenceOver = [&] { return platform::Clock::nowMs() >= silentUntil; };
        edit(BeforeFailure);
        edit(BeforeFailure);
        if (!failed()) waitUntil([&] { return failed() || silenceOver(); }, 60000);
        if (failed() && !silenceOver()) {
            edit(AfterFailure);
            edit(AfterFailure);
            // Offline: the program's next look for the module has come and gone.
            const int pings = fake->pings.load();
            waitUntil([&] { return fake->pings.load() > pings + 1 || silenceOver(); }, 60000);
            if (!silenceOver()) {
                edit(Offline);
                edit(Offline);
            }
        }
        waitUntil(silenceOver, 60000);

        if (row.restarted) {
            // Restarted: the connection goes, and the processor holds other levels and delays.
            StopServer();
            simulator.edit([](sim::SimDeviceState& s) {
                for (int o = 2; o < OutputBlockCount; ++o) {
                    s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
                    s.current.outputs[o].delay.set(static_cast<std::uint16_t>(7 * o));
                }
            });
            simulator.clearFaults();
            RestartServer();
        } else {
            simulator.clearFaults();
        }
        // A drop the link's worker bridges (the restart's, when it is quick) brings no read-back:
        // the program goes on with what it had, and the edits simply go out.
        ASSERT_TRUE(waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       (!failed() || outputsLoaded());
            },
            60000));
        SettleLink();
        if (failed()) {
            ASSERT_TRUE(WaitOnline());
            SettleLink();
        }
        // A box about changes not applied is shown (and answered) inside the read-back's end,
        // before the window is online.

        const sim::SimDeviceState after = simulator.state();
        const PresetImage editor = view->GetData()->EditorImage();
        int made[PhaseCount] = {};
        int reached[PhaseCount] = {};
        for (const Edit& e : edits) {
            ++made[e.phase];
            const BandRecord& now = after.current.outputs[0].bands[e.band];
            if (SameUnit(now, editor.outputs[0].bands[e.band]) &&
                !SameUnit(now, before.current.outputs[0].bands[e.band]))
                ++reached[e.phase];
        }
        const int total = static_cast<int>(edits.size());
        const int reachedAll = reached[BeforeFailure] + reached[AfterFailure] + reached[Offline];
        const int told = std::max(0, CountTold(boxes));
        std::cout << "[dropout] silent " << row.silentSeconds << " s, "
                  << (row.restarted ? "restarted with other settings" : "back as it was")
                  << ", failure shown " << failed() << ": made before/after/offline "
                  << made[BeforeFailure] << "/" << made[AfterFailure] << "/" << made[Offline]
                  << ", reached " << reached[BeforeFailure] << "/" << reached[AfterFailure] << "/"
                  << reached[Offline] << ", told not applied " << told << std::endl;

        // Every edit reaches the processor or is counted in what the user is told.
        EXPECT_EQ(reachedAll + told, total) << boxes.texts().join(" | ").toStdString();
        // After a lost link the editor and the processor agree.
        if (failed())
            EXPECT_EQ(std::memcmp(&editor.outputs, &after.current.outputs, sizeof editor.outputs),
                      0);
        if (!row.restarted || !failed()) {
            EXPECT_EQ(reachedAll, total);
            EXPECT_EQ(CountTold(boxes), -1);
        } else {
            // The processor's other settings stand; none of the edits were applied.
            EXPECT_EQ(after.current.outputs[5].level.get(), 300 + 11 * 5);
            EXPECT_EQ(told, total);
        }
    }
}
