// A whole output block the user's click sends (the output panel's EQ reset, the left/right link
// copying each left output onto its right partner) survives every way back to the processor as
// the user's change: bridged by the I/O worker or lost to a silent module until "Connection
// failure!", acknowledged before the loss or made while the link was away, the processor back as
// it was or restarted with other settings. Afterwards the editor equals the processor, and a
// restarted processor's box counted the user's change and did what the answer said.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/All_Link_Dlg.h"
#include "model/KTV_Data.h"
#include "model/LinkGroupTable.h"
#include "model/Tables.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "platform/ScriptedAnswers.h"
#include "shell/ViewGlobals.h"

#include <array>
#include <cstring>
#include <string>

using namespace shelltest;

namespace {

enum class Path {
    EqReset,  // output 1's EQ reset on the output panel, answered Yes
    LrLink,   // the L/R link button, confirmed: outputs 1, 3, 5 copied onto 2, 4, 6
};
enum class Way { Bridge, Silent };
enum class Back { AsItWas, Restarted };
enum class When { Acknowledged, Away };

struct Row {
    Path path;
    Way way;
    Back back;
    When when;
    int answer;  // to the box about the processor's other settings
};

// Left/right pairs on outputs 1/2, 3/4 and 5/6; the processor's bands off the grid, and each
// left output's gains apart from its right one's, so that both paths change whole blocks.
void OffGrid(sim::SimDeviceState& s) {
    const std::array<std::uint8_t, 8> positions{6, 12, 15, 18, 22, 23, 0, 0};
    for (int o = 0; o < OutputBlockCount; ++o) {
        s.unit6.speakerType[o] = positions[o];
        s.current.outputs[o].speakerType = positions[o];
    }
    for (int o = 0; o < OutputBlockCount; ++o)
        for (int n = 0; n < 31; ++n) {
            s.current.outputs[o].bands[n].frequency.set(static_cast<std::uint16_t>(
                IsoBandFrequencies[n] + (n < 30 ? 1 : -1) * (3 + o)));
            s.current.outputs[o].bands[n].gain.set(static_cast<std::uint16_t>(600 + (o % 2) * 7));
        }
}

// Restarted with other settings: the bands as they were before the user's change, and other
// levels on outputs 7 and 8 that nobody in the window changed.
void Restart(sim::SimDeviceState& s) {
    OffGrid(s);
    for (int o = 6; o < 8; ++o) s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + o));
}

class BlockWriteWayBack : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
    }

    bool WaitInput() {
        return waitUntil([&] {
            return view->isEnabled() && !TransferHolds() &&
                   QApplication::activeModalWidget() == nullptr;
        });
    }

    void StartOnline() {
        TearDown();
        SetUp();
        simulator.clearFaults();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        OffGrid(factory);
        simulator.setState(factory);
        platform::Clock::setScale(0.1);
        StartView(false, true, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
    }

    // The user's click on the real control.
    void Write(Path path) {
        ASSERT_TRUE(WaitInput());
        if (path == Path::EqReset) {
            platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox,
                                            platform::IDYES);
            QWidget* reset = view->OutputPanel()->child(COutputDlg::IDC_RESET_EQ);
            ASSERT_NE(reset, nullptr);
            QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
            ASSERT_TRUE(waitUntil([&] {
                return view->GetData()->EditorImage().outputs[0].bands[0].frequency.get() ==
                       IsoBandFrequencies[0];
            })) << "the reset did not take";
        } else {
            ModalSteps steps;
            steps.on<CAll_Link_Dlg>([](CAll_Link_Dlg* d) {
                if (platform::DialogItem* ok = d->item(platform::IDOK)) ok->click();
            });
            QTest::mouseClick(view->child(CLTM372View::IDC_LR_LINK), Qt::LeftButton, {},
                              QPoint(5, 5));
            ASSERT_TRUE(waitUntil([&] { return steps.done(); })) << "no link confirmation";
            ASSERT_TRUE(waitUntil([] { return LrLinkMode == 1; })) << "the link did not take";
        }
        ASSERT_TRUE(WaitInput());
    }

    // The processor holds what the user's click made.
    static bool Holds(const sim::SimDeviceState& s, Path path) {
        const auto& out = s.current.outputs;
        if (path == Path::EqReset) {
            for (int n = 0; n < 31; ++n)
                if (out[0].bands[n].frequency.get() != IsoBandFrequencies[n]) return false;
            return true;
        }
        for (int left : {0, 2, 4})
            if (std::memcmp(&out[left].bands, &out[left + 1].bands, sizeof out[left].bands) != 0)
                return false;
        return true;
    }

    std::string Difference() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        std::string out;
        for (int o = 0; o < OutputBlockCount; ++o)
            if (std::memcmp(&e.outputs[o], &s.current.outputs[o], sizeof e.outputs[o]) != 0)
                out += "output " + std::to_string(o + 1) + " block; ";
        return out;
    }
};

const char* PathName(Path p) { return p == Path::EqReset ? "EQ reset" : "L/R link"; }

}  // namespace

TEST_F(BlockWriteWayBack, EveryBlockTheUsersClickSendsIsTheUsersChangeOnEveryWayBack) {
    const Row rows[] = {
        {Path::EqReset, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::EqReset, Way::Bridge, Back::AsItWas, When::Away, platform::IDNO},
        {Path::EqReset, Way::Bridge, Back::Restarted, When::Acknowledged, platform::IDYES},
        {Path::EqReset, Way::Bridge, Back::Restarted, When::Away, platform::IDNO},
        {Path::EqReset, Way::Silent, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::EqReset, Way::Silent, Back::AsItWas, When::Away, platform::IDNO},
        {Path::EqReset, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDNO},
        {Path::EqReset, Way::Silent, Back::Restarted, When::Away, platform::IDYES},
        {Path::LrLink, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::LrLink, Way::Bridge, Back::Restarted, When::Away, platform::IDYES},
        {Path::LrLink, Way::Silent, Back::AsItWas, When::Away, platform::IDNO},
        {Path::LrLink, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDNO},
    };
    int number = 0;
    for (const Row& row : rows) {
        ++number;
        SCOPED_TRACE(testing::Message()
                     << "row " << number << ": " << PathName(row.path) << ", "
                     << (row.way == Way::Bridge ? "bridged 2 s" : "silent module") << ", "
                     << (row.back == Back::AsItWas ? "as it was" : "restarted") << ", "
                     << (row.when == When::Away ? "made while away" : "acknowledged"));
        StartOnline();
        if (HasFatalFailure()) return;
        MessageBoxWatcher boxes(row.answer);

        if (row.when == When::Acknowledged) {
            Write(row.path);
            if (HasFatalFailure()) return;
            SettleLink();
            ASSERT_TRUE(Holds(simulator.state(), row.path)) << "the write was not acknowledged";
        }
        // The link goes ...
        if (row.way == Way::Silent) {
            simulator.addFault({sim::SimFault::NoReply, -1});
            ASSERT_TRUE(waitUntil(
                [&] {
                    return boxes.count(QStringLiteral("Connection failure!")) > 0 &&
                           !view->IsConnected();
                },
                60000))
                << "no Connection failure!";
        } else {
            StopServer();
        }
        if (row.when == When::Away) {
            Write(row.path);
            if (HasFatalFailure()) return;
        }
        if (row.way == Way::Bridge) {
            const double until = platform::Clock::nowMs() + 2000;
            waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
        }
        // ... and comes back, restarted meanwhile or not (a silent module restarts too).
        if (row.way == Way::Silent && row.back == Back::Restarted) StopServer();
        if (row.back == Back::Restarted) simulator.edit(Restart);
        if (row.way == Way::Bridge || row.back == Back::Restarted) RestartServer();
        simulator.clearFaults();
        const sim::SimDeviceState restarted = simulator.state();

        ASSERT_TRUE(waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       !TransferHolds() && QApplication::activeModalWidget() == nullptr;
            },
            60000))
            << "never back online";
        waitUntil([&] { return Difference().empty(); }, 20000);
        SettleLink();
        WaitInput();

        const sim::SimDeviceState after = simulator.state();
        const int told = CountToldOtherSettings(boxes.texts());
        EXPECT_EQ(Difference(), "") << "boxes: " << boxes.texts().join(" | ").toStdString();
        if (row.back == Back::AsItWas) {
            EXPECT_EQ(told, -1) << boxes.texts().join(" | ").toStdString();
            EXPECT_TRUE(Holds(after, row.path)) << "the user's click is gone from the processor";
        } else {
            EXPECT_GE(told, 1) << boxes.texts().join(" | ").toStdString();
            EXPECT_EQ(Holds(after, row.path), row.answer == platform::IDYES);
            if (row.answer == platform::IDNO) {
                // No keeps what the restarted processor holds, the levels nobody changed too.
                EXPECT_EQ(after.current.outputs[6].level.get(),
                          restarted.current.outputs[6].level.get());
            }
        }
    }
}
