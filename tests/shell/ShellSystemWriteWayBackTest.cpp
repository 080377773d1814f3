// A speaker position or a master volume the user gave, by whichever control, survives every way
// back to the processor: the route panel's speaker menu, the output panel's own entry, the output
// map and an all-presets file each write system units 6 (or 5) through the view's one door, so
// the edit ledger knows them as the user's; so does a whole output block a click sends (the
// output panel's EQ reset, the L/R link's copy of output 1 onto output 2). Whether the link was
// bridged by the I/O worker or lost to a silent module until "Connection failure!", whether the
// change was acknowledged before the loss or made while the link was away, and whether the
// processor came back as it was or restarted with other settings: afterwards the editor equals the
// processor, and a restarted processor's box counted the user's change.
#include "tests/shell/ShellWayBackSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/All_Link_Dlg.h"
#include "model/KTV_Data.h"
#include "model/SpeakerTypeTable.h"
#include "model/Tables.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "platform/ScriptedAnswers.h"
#include "shell/JsonPresetFile.h"
#include "shell/ReMap_Dlg.h"
#include "shell/ViewGlobals.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

using namespace shelltest;

namespace {

// The processor's positions: output 6 at 18 (rear left), as the testers had it.
constexpr std::array<std::uint8_t, 8> kPositions{6, 12, 15, 23, 22, 18, 0, 0};
// The output map's default positions.
constexpr std::array<std::uint8_t, 8> kDefaultPositions{6, 12, 15, 18, 22, 23, 0, 0};
constexpr int kOutput = 5;       // output 6
constexpr int kChosen = 21;      // the position the user gives it (centre, full range)
constexpr int kMaster = 30;      // the processor's master volume
constexpr int kFileMaster = 50;  // the all-presets file's
constexpr int kRestartMaster = 45;
constexpr std::uint8_t kRestartMix = 37;  // every mix level of the processor after a restart

// How the user writes the system unit.
enum class Path {
    RouteMenu,   // output 6's route panel: its position button clicked, the position chosen
    Panel,       // the output panel's own entry for a position (no control of the window calls it)
    OutputMap,   // the output-map button, its Default
    AllPresets,  // an all-presets file loaded from the preset menu: its master volume
    EqReset,     // output 1's EQ reset on the output panel, answered Yes: its whole block
    LrLink,      // the L/R link button, confirmed: output 1's block copied onto output 2
};
enum class Way { Bridge, Silent };
enum class Back { AsItWas, Restarted };
// When the user writes: acknowledged before the link goes, while it is away, or while the way
// back's read-back runs (the window the user's, the read held on output 1's block meanwhile).
enum class When { Acknowledged, Away, InReadBack };

struct Row {
    Path path;
    Way way;
    Back back;
    When when;
    int answer;  // to the box about the processor's other settings
};

const char* PathName(Path p) {
    switch (p) {
        case Path::RouteMenu:
            return "route panel's speaker menu";
        case Path::Panel:
            return "output panel's position entry";
        case Path::OutputMap:
            return "output map";
        case Path::AllPresets:
            return "all-presets file's master volume";
        case Path::EqReset:
            return "output panel's EQ reset";
        case Path::LrLink:
            return "L/R link";
    }
    return "";
}

// The processor's bands off the grid, and output 1's gains apart from output 2's, so that the
// EQ reset and the L/R link change whole blocks.
void OffGrid(sim::SimDeviceState& s) {
    for (int o = 0; o < OutputBlockCount; ++o)
        for (int n = 0; n < 31; ++n) {
            s.current.outputs[o].bands[n].frequency.set(
                static_cast<std::uint16_t>(IsoBandFrequencies[n] + (n < 30 ? 1 : -1) * (3 + o)));
            s.current.outputs[o].bands[n].gain.set(static_cast<std::uint16_t>(600 + (o % 2) * 7));
        }
}

// Restarted with other settings: the positions, the bands and the master as they were before the
// user's change, and other levels on outputs 2-4 that nobody in the window changed.
void Restart(sim::SimDeviceState& s) {
    for (int o = 0; o < OutputBlockCount; ++o) {
        s.unit6.speakerType[o] = kPositions[o];
        s.current.outputs[o].speakerType = kPositions[o];
    }
    OffGrid(s);
    for (int o = 1; o < 4; ++o) s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + o));
    s.unit5.masterVolume.set(kRestartMaster);
}

class SystemWriteWayBack : public WayBackFixture {
protected:
    void OnSimExchange(const sim::SimExchange& e) override {
        NoteStatusPoll(e);
        const sim::SimRequest& r = e.request;
        if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput &&
            r.channel == 0)
            ++m_output1Read;
        if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput &&
            r.channel == 7)
            ++m_output8Read;
        if (!r.intact || r.command != FrameCommandRead || r.blockType != BlockSystem) return;
        if (r.channel == 5) ++m_unit5Read;
        if (r.channel == 6) ++m_unit6Read;
    }

    void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WaitInput());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // A fresh program online and settled, over the network, with a processor that holds the
    // testers' positions and master volume; for the all-presets path `file` then holds the
    // processor's own settings with another master volume.
    void StartOnline(Path path, const QString& file, const LinkTiming& timing = LinkTiming{}) {
        TearDown();
        SetUp();
        simulator.clearFaults();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        for (int o = 0; o < OutputBlockCount; ++o) {
            factory.unit6.speakerType[o] = kPositions[o];
            factory.current.outputs[o].speakerType = kPositions[o];
        }
        factory.unit5.masterOn = 1;
        factory.unit5.masterVolume.set(kMaster);
        OffGrid(factory);
        simulator.setState(factory);
        ASSERT_NO_FATAL_FAILURE(StartOnlineAtATenth(timing));
        ASSERT_EQ(GetChannelSpeakerType(kOutput), kPositions[kOutput]);
        if (path == Path::AllPresets) {
            std::lock_guard lock(ModelMutex());
            SystemUnit5.masterVolume.set(kFileMaster);
            ASSERT_EQ(CJsonPresetFile().SaveComplete(file), 1);
            SystemUnit5.masterVolume.set(kMaster);
        }
    }

    // The user's write, with the real controls where the window has one.
    void Write(Path path, const QString& allPresetsFile) {
        switch (path) {
            case Path::RouteMenu: {
                // A box that comes up while the menu is open (the link lost for good on a slow
                // machine) closes the menu unchosen: the user opens it again.
                bool chosen = false;
                for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
                    MouseMenuChooser choose(COutRoute_Dlg::IdFirstPosition + kChosen);
                    Click(view->RoutePanel(kOutput)->PositionButton());
                    if (HasFatalFailure()) return;
                    chosen = choose.chosen;
                }
                ASSERT_TRUE(chosen) << "the position menu never took the choice";
                ASSERT_TRUE(waitUntil([] { return GetChannelSpeakerType(kOutput) == kChosen; }));
                break;
            }
            case Path::Panel:
                ASSERT_TRUE(WaitInput());
                view->OutputPanel()->AssignSpeakerPosition(kOutput, kChosen);
                break;
            case Path::OutputMap: {
                ModalSteps steps;
                steps.on<CReMap_Dlg>([](CReMap_Dlg* d) {
                    if (platform::DialogItem* b = d->item(CReMap_Dlg::IdDefault)) b->click();
                });
                Click(view->child(CLTM372View::IDC_OUTPUT_MAP));
                ASSERT_TRUE(waitUntil([&] { return steps.done(); }));
                break;
            }
            case Path::AllPresets: {
                platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile,
                                                allPresetsFile);
                MouseMenuChooser choose(CLTM372View::ID_ALL_LOAD);
                Click(view->child(CLTM372View::IDC_PRESET_MENU));
                ASSERT_TRUE(choose.chosen) << "the preset menu never took the choice";
                break;
            }
            case Path::EqReset: {
                platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox,
                                                platform::IDYES);
                Click(view->OutputPanel()->child(COutputDlg::IDC_RESET_EQ));
                ASSERT_TRUE(waitUntil([&] {
                    return view->GetData()->EditorImage().outputs[0].bands[0].frequency.get() ==
                           IsoBandFrequencies[0];
                })) << "the reset did not take";
                break;
            }
            case Path::LrLink: {
                ModalSteps steps;
                steps.on<CAll_Link_Dlg>([](CAll_Link_Dlg* d) {
                    if (platform::DialogItem* ok = d->item(platform::IDOK)) ok->click();
                });
                Click(view->child(CLTM372View::IDC_LR_LINK));
                ASSERT_TRUE(waitUntil([&] { return steps.done(); })) << "no link confirmation";
                ASSERT_TRUE(waitUntil([] { return LrLinkMode == 1; })) << "the link did not take";
                break;
            }
        }
        ASSERT_TRUE(WaitInput());
    }

    // The system units the user's write set, on the processor.
    static bool Holds(const sim::SimDeviceState& s, Path path) {
        switch (path) {
            case Path::RouteMenu:
            case Path::Panel:
                return s.unit6.speakerType[kOutput] == kChosen;
            case Path::OutputMap:
                return std::memcmp(s.unit6.speakerType, kDefaultPositions.data(), 8) == 0;
            case Path::AllPresets:
                return s.unit5.masterVolume.get() == kFileMaster;
            case Path::EqReset:
                for (int n = 0; n < 31; ++n)
                    if (s.current.outputs[0].bands[n].frequency.get() != IsoBandFrequencies[n])
                        return false;
                return true;
            case Path::LrLink:
                return std::memcmp(&s.current.outputs[0].bands, &s.current.outputs[1].bands,
                                   sizeof s.current.outputs[0].bands) == 0;
        }
        return false;
    }

    // The editor (its image, the system units, the positions the route panels and the output
    // panel show) and the processor hold the same.
    std::string Difference() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        std::string out;
        for (int o = 0; o < OutputBlockCount; ++o)
            if (std::memcmp(&e.outputs[o], &s.current.outputs[o], sizeof e.outputs[o]) != 0)
                out += "output " + std::to_string(o + 1) + " block; ";
        for (int n = 0; n < InputSlotCount; ++n)
            if (std::memcmp(&e.inputs[n], &s.current.inputs[n], offsetof(InputSlot, name)) != 0)
                out += "input " + std::to_string(n + 1) + " block; ";
        for (int o = 0; o < 6; ++o) {
            if (GetChannelSpeakerType(o) != s.unit6.speakerType[o])
                out += "output " + std::to_string(o + 1) + " has position " +
                       std::to_string(GetChannelSpeakerType(o)) + " vs " +
                       std::to_string(s.unit6.speakerType[o]) + "; ";
            const QString shown = view->RoutePanel(o)->PositionButton()->GetWindowText();
            if (shown != COutRoute_Dlg::PositionName(s.unit6.speakerType[o],
                                                     platform::languageFor(ChineseUi != 0)))
                out +=
                    "route panel " + std::to_string(o + 1) + " shows " + shown.toStdString() + "; ";
        }
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o)
            if (SystemUnit6.speakerType[o] != s.unit6.speakerType[o])
                out += "unit 6 output " + std::to_string(o + 1) + " " +
                       std::to_string(SystemUnit6.speakerType[o]) + " vs " +
                       std::to_string(s.unit6.speakerType[o]) + "; ";
        if (SystemUnit5.masterVolume.get() != s.unit5.masterVolume.get() ||
            SystemUnit5.masterOn != s.unit5.masterOn)
            out += "master " + std::to_string(SystemUnit5.masterVolume.get()) + " vs " +
                   std::to_string(s.unit5.masterVolume.get()) + "; ";
        if (SystemUnit2.inputMode != s.unit2.inputMode ||
            SystemUnit2.inputSource != s.unit2.inputSource)
            out += "unit 2; ";
        return out;
    }

    // The processor's answers to reads of system units 5 and 6 so far.
    std::atomic<int> m_unit5Read{0};
    std::atomic<int> m_unit6Read{0};
    // The processor's reads of output 1's and output 8's blocks so far.
    std::atomic<int> m_output1Read{0};
    std::atomic<int> m_output8Read{0};
};

}  // namespace

TEST_F(SystemWriteWayBack, EveryWritePathIsTheUsersChangeOnEveryWayBack) {
    const Row rows[] = {
        // The testers' case, and the route menu across the table.
        {Path::RouteMenu, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::RouteMenu, Way::Bridge, Back::AsItWas, When::Away, platform::IDNO},
        {Path::RouteMenu, Way::Bridge, Back::Restarted, When::Acknowledged, platform::IDYES},
        {Path::RouteMenu, Way::Bridge, Back::Restarted, When::Away, platform::IDNO},
        {Path::RouteMenu, Way::Silent, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::RouteMenu, Way::Silent, Back::AsItWas, When::Away, platform::IDNO},
        {Path::RouteMenu, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDNO},
        {Path::RouteMenu, Way::Silent, Back::Restarted, When::Away, platform::IDYES},
        {Path::Panel, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::Panel, Way::Silent, Back::Restarted, When::Away, platform::IDYES},
        {Path::OutputMap, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::OutputMap, Way::Bridge, Back::Restarted, When::Away, platform::IDYES},
        {Path::OutputMap, Way::Silent, Back::AsItWas, When::Away, platform::IDNO},
        {Path::OutputMap, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDNO},
        // The file's load needs an open link: the preset menu greys it otherwise.
        {Path::AllPresets, Way::Bridge, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::AllPresets, Way::Bridge, Back::Restarted, When::Acknowledged, platform::IDNO},
        {Path::AllPresets, Way::Silent, Back::AsItWas, When::Acknowledged, platform::IDNO},
        {Path::AllPresets, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDYES},
        // Whole output blocks a click sends.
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
        // Chosen while the way back's read-back runs: the write waits for the weighing, so No
        // withdraws it and Yes (or the processor as it was) puts it on the processor.
        {Path::RouteMenu, Way::Bridge, Back::Restarted, When::InReadBack, platform::IDNO},
        {Path::RouteMenu, Way::Bridge, Back::Restarted, When::InReadBack, platform::IDYES},
        {Path::RouteMenu, Way::Bridge, Back::AsItWas, When::InReadBack, platform::IDNO},
        {Path::OutputMap, Way::Silent, Back::Restarted, When::InReadBack, platform::IDNO},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("all.jsah"));
    int number = 0;
    for (const Row& row : rows) {
        ++number;
        SCOPED_TRACE(testing::Message()
                     << "row " << number << ": " << PathName(row.path) << ", "
                     << (row.way == Way::Bridge ? "bridged 2 s" : "silent module") << ", "
                     << (row.back == Back::AsItWas ? "as it was" : "restarted") << ", "
                     << (row.when == When::Away         ? "made while away"
                         : row.when == When::InReadBack ? "made during the read-back"
                                                        : "acknowledged"));
        StartOnline(row.path, file);
        if (HasFatalFailure()) return;
        MessageBoxWatcher boxes(row.answer);

        if (row.when == When::Acknowledged) {
            Write(row.path, file);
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
            Write(row.path, file);
            if (HasFatalFailure()) return;
        }
        if (row.way == Way::Bridge) {
            const double until = platform::Clock::nowMs() + 2000;
            waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
        }
        // ... and comes back, restarted meanwhile or not (a silent module restarts too).
        const int stalledAsked = m_output1Read.load();
        if (row.when == When::InReadBack) {
            simulator.clearFault(sim::SimFault::NoReply);
            sim::FaultSpec held;
            held.fault = sim::SimFault::HeldReply;
            held.count = 1;
            held.blockType = BlockOutput;
            held.channel = 0;
            held.command = FrameCommandRead;
            simulator.addFault(held);
        }
        if (row.way == Way::Silent && row.back == Back::Restarted) StopServer();
        if (row.back == Back::Restarted) simulator.edit(Restart);
        if (row.way == Way::Bridge || row.back == Back::Restarted) RestartServer();
        if (row.when == When::InReadBack) {
            const auto release = qScopeGuard([this] {
                simulator.clearFault(sim::SimFault::HeldReply);
                simulator.releaseHeld();
            });
            ASSERT_TRUE(waitUntil([&] { return m_output1Read.load() > stalledAsked; }, 60000))
                << "the way back's read-back never reached output 1";
            Write(row.path, file);
            if (HasFatalFailure()) return;
        } else {
            simulator.clearFaults();
        }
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
            EXPECT_TRUE(Holds(after, row.path)) << "the user's write is gone from the processor";
        } else {
            // The user's write is one of the changes the restarted processor no longer holds:
            // the box counts it (the file's master volume is its only one), and the answer did
            // what the box says.
            EXPECT_GE(told, 1) << boxes.texts().join(" | ").toStdString();
            if (row.path == Path::AllPresets) {
                EXPECT_EQ(told, 1);
            }
            EXPECT_EQ(Holds(after, row.path), row.answer == platform::IDYES);
            if (row.answer == platform::IDNO) {
                EXPECT_EQ(after.current.outputs[2].level.get(),
                          restarted.current.outputs[2].level.get());
            }
        }
    }
}

namespace {

// Answers the box about the processor's other settings only once the link has dropped and come
// back while it was up, and the processor has answered the way back's reads of system units 5
// and 6 into the window behind it; the fixture's watcher answers the other boxes.
class BoxUpWhileAnswersCome : public QObject {
public:
    BoxUpWhileAnswersCome(int answer, std::function<void()> race)
        : m_answer(answer), m_race(std::move(race)) {
        qApp->installEventFilter(this);
    }
    ~BoxUpWhileAnswersCome() override { qApp->removeEventFilter(this); }

    QStringList texts;
    bool raced = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = event->type() == QEvent::Show ? qobject_cast<CMessageBox*>(watched) : nullptr;
        if (!box) return false;
        const platform::DialogItem* label = box->item(CMessageBox::TextControlId);
        const QString text = label ? label->text() : QString();
        texts << text;
        if (CountToldOtherSettings({text}) <= 0 || raced) return false;
        // The race runs here, as the box shows and before the fixture's own watcher sees it
        // (that one would answer No from the event loop the race turns); this answer is posted
        // ahead of the watcher's.
        raced = true;
        m_race();
        QPointer<CMessageBox> alive(box);
        QTimer::singleShot(0, box, [alive, answer = m_answer] {
            if (alive) alive->endDialog(answer);
        });
        return false;
    }

private:
    int m_answer;
    std::function<void()> m_race;
};

}  // namespace

// The box asking whether to put the user's changes back stays up while the link drops and comes
// back, and the processor's answers to the new way back's system reads reach the window behind
// it: the answer still does what the box said, and the editor ends equal to the processor.
TEST_F(SystemWriteWayBack, ThePutBackBoxHoldsWhileTheProcessorsSystemAnswersCome) {
    const Row rows[] = {
        {Path::RouteMenu, Way::Silent, Back::Restarted, When::Away, platform::IDYES},
        {Path::RouteMenu, Way::Silent, Back::Restarted, When::Away, platform::IDNO},
        {Path::AllPresets, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDYES},
        {Path::AllPresets, Way::Silent, Back::Restarted, When::Acknowledged, platform::IDNO},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("all.jsah"));
    int number = 0;
    for (const Row& row : rows) {
        ++number;
        SCOPED_TRACE(testing::Message()
                     << "row " << number << ": " << PathName(row.path) << ", answered "
                     << (row.answer == platform::IDYES ? "Yes" : "No"));
        StartOnline(row.path, file);
        if (HasFatalFailure()) return;

        // While the box is up: the module's connection closes, the worker bridges it, and the
        // way back reads the processor's system units into the window behind the box.
        bool answersCame = false;
        BoxUpWhileAnswersCome boxes(row.answer, [&] {
            const int read5 = m_unit5Read.load();
            const int read6 = m_unit6Read.load();
            StopServer();
            const double until = platform::Clock::nowMs() + 1000;
            waitUntil([&] { return platform::Clock::nowMs() >= until; }, 60000);
            RestartServer();
            answersCame = waitUntil(
                [&] { return m_unit5Read.load() > read5 && m_unit6Read.load() > read6; }, 60000);
            // The view has taken the answers in before the user answers.
            const double settle = platform::Clock::nowMs() + 500;
            waitUntil([&] { return platform::Clock::nowMs() >= settle; }, 60000);
        });

        if (row.when == When::Acknowledged) {
            Write(row.path, file);
            if (HasFatalFailure()) return;
            SettleLink();
            ASSERT_TRUE(Holds(simulator.state(), row.path)) << "the write was not acknowledged";
        }
        simulator.addFault({sim::SimFault::NoReply, -1});
        ASSERT_TRUE(waitUntil(
            [&] {
                return boxes.texts.contains(QStringLiteral("Connection failure!")) &&
                       !view->IsConnected();
            },
            60000))
            << "no Connection failure!";
        if (row.when == When::Away) {
            Write(row.path, file);
            if (HasFatalFailure()) return;
        }
        StopServer();
        simulator.edit(Restart);
        RestartServer();
        simulator.clearFaults();

        ASSERT_TRUE(waitUntil([&] { return boxes.raced; }, 60000)) << "no box asked to put back";
        EXPECT_TRUE(answersCame) << "the system reads were not answered while the box was up";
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

        EXPECT_EQ(Difference(), "") << "boxes: " << boxes.texts.join(" | ").toStdString();
        EXPECT_EQ(Holds(simulator.state(), row.path), row.answer == platform::IDYES)
            << "boxes: " << boxes.texts.join(" | ").toStdString();
    }
}

// The user picks output 6's position from its route panel's menu with the mouse while the way
// back to a restarted processor reads it back, after the read has taken the processor's positions
// and before the weighing (the read held on output 1's block, the link patient enough that the
// hold never ends it): the box counts the choice among the changes the processor lacks, and
// after No the processor keeps its own position and crossover, and the window shows them.
TEST_F(SystemWriteWayBack, APositionPickedAfterTheWayBackReadThePositionsIsWeighedWithTheRest) {
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        SCOPED_TRACE(answer == platform::IDNO ? "answered No" : "answered Yes");
        ASSERT_NO_FATAL_FAILURE(StartOnline(Path::RouteMenu, {}, viewTiming()));
        MessageBoxWatcher boxes(answer);
        const sim::SimDeviceState before = simulator.state();
        ASSERT_NE(before.unit6.speakerType[kOutput], kChosen);

        // The module goes, the processor restarts meanwhile, the worker bridges the drop.
        StopServer();
        const double until = platform::Clock::nowMs() + 2000;
        waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
        const int positionsRead = m_unit6Read.load();
        const int outputRead = m_output1Read.load();
        sim::FaultSpec held;
        held.fault = sim::SimFault::HeldReply;
        held.count = 1;
        held.blockType = BlockOutput;
        held.channel = 0;
        held.command = FrameCommandRead;
        simulator.addFault(held);
        simulator.edit(Restart);
        RestartServer();
        {
            const auto release = qScopeGuard([this] {
                simulator.clearFault(sim::SimFault::HeldReply);
                simulator.releaseHeld();
            });
            ASSERT_TRUE(waitUntil([&] { return m_output1Read.load() > outputRead; }, 60000))
                << "the way back's read-back never reached output 1";
            ASSERT_GT(m_unit6Read.load(), positionsRead) << "the positions were not read first";
            const int connections = server.clientsAccepted();
            const int positionsNow = m_unit6Read.load();
            ASSERT_NO_FATAL_FAILURE(Write(Path::RouteMenu, {}));
            // Still the read the choice came inside: nothing read the positions again.
            ASSERT_EQ(server.clientsAccepted(), connections) << "the held read ended the link";
            ASSERT_EQ(m_unit6Read.load(), positionsNow);
        }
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
        const std::string texts = boxes.texts().join(" | ").toStdString();
        // The window shows what the processor holds (the position button, output 6's block with
        // its crossover), byte for byte.
        EXPECT_EQ(Difference(), "") << "boxes: " << texts;
        EXPECT_GE(CountToldOtherSettings(boxes.texts()), 1) << texts;
        const int position = answer == platform::IDYES ? kChosen : kPositions[kOutput];
        EXPECT_EQ(after.unit6.speakerType[kOutput], position) << texts;
        EXPECT_EQ(after.current.outputs[kOutput].speakerType, position) << texts;
        if (answer == platform::IDNO) {
            const OutputBlock& kept = restarted.current.outputs[kOutput];
            EXPECT_EQ(std::memcmp(&after.current.outputs[kOutput], &kept, sizeof kept), 0)
                << "output 6's block (its crossover) is not the restarted processor's";
        }
    }
}

// A position given with the mouse (the route panel's menu, or the output map's Default) while the
// way back to a restarted processor reads it back, after the read has taken the blocks of the
// outputs it concerns (the read held on output 8's block): the mixer page gives those outputs
// their default mix, and those levels are the user's changes like the position itself. The box
// counts them among the changes the processor lacks, Yes puts them on the processor, No leaves
// the processor's levels, and either way the window shows what the processor then holds.
TEST_F(SystemWriteWayBack, ADefaultMixGivenAfterTheWayBackReadItsOutputIsWeighedWithTheRest) {
    struct MixRow {
        Path path;
        int answer;
    };
    for (const MixRow row :
         {MixRow{Path::RouteMenu, platform::IDYES}, MixRow{Path::RouteMenu, platform::IDNO},
          MixRow{Path::OutputMap, platform::IDYES}}) {
        SCOPED_TRACE(std::string(PathName(row.path)) +
                     (row.answer == platform::IDYES ? ", Yes" : ", No"));
        ASSERT_NO_FATAL_FAILURE(StartOnline(row.path, {}, viewTiming()));
        MessageBoxWatcher boxes(row.answer);
        const sim::SimDeviceState before = simulator.state();

        StopServer();
        const double until = platform::Clock::nowMs() + 2000;
        waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
        const int outputRead = m_output8Read.load();
        sim::FaultSpec held;
        held.fault = sim::SimFault::HeldReply;
        held.count = 1;
        held.blockType = BlockOutput;
        held.channel = 7;
        held.command = FrameCommandRead;
        simulator.addFault(held);
        simulator.edit([](sim::SimDeviceState& s) {
            Restart(s);
            for (OutputBlock& o : s.current.outputs) {
                std::fill(std::begin(o.mix1), std::end(o.mix1), kRestartMix);
                std::fill(std::begin(o.mix2), std::end(o.mix2), kRestartMix);
            }
        });
        RestartServer();
        // The user's mix levels: those the default mix changed in the editor.
        int mixChanged = 0;
        std::array<std::array<std::uint8_t, 16>, OutputBlockCount> userMix{};
        {
            const auto release = qScopeGuard([this] {
                simulator.clearFault(sim::SimFault::HeldReply);
                simulator.releaseHeld();
            });
            ASSERT_TRUE(waitUntil([&] { return m_output8Read.load() > outputRead; }, 60000))
                << "the way back's read-back never reached output 8";
            // The read still runs (it holds no window): the user's gesture comes inside it.
            const int connections = server.clientsAccepted();
            ASSERT_TRUE(waitUntil([&] {
                return view->isEnabled() && !WindowsHeld() &&
                       QApplication::activeModalWidget() == nullptr;
            }));
            ASSERT_EQ(TransferBusy.load(), 1) << "the read-back ended before the gesture";
            if (row.path == Path::RouteMenu) {
                MouseMenuChooser choose(COutRoute_Dlg::IdFirstPosition + kChosen);
                QTest::mouseClick(view->RoutePanel(kOutput)->PositionButton(), Qt::LeftButton, {},
                                  QPoint(5, 5));
                ASSERT_TRUE(choose.chosen) << "the position menu never took the choice";
                ASSERT_TRUE(waitUntil([] { return GetChannelSpeakerType(kOutput) == kChosen; }));
            } else {
                ModalSteps steps;
                steps.on<CReMap_Dlg>([](CReMap_Dlg* d) {
                    if (platform::DialogItem* b = d->item(CReMap_Dlg::IdDefault)) b->click();
                });
                QTest::mouseClick(view->child(CLTM372View::IDC_OUTPUT_MAP), Qt::LeftButton, {},
                                  QPoint(5, 5));
                ASSERT_TRUE(waitUntil([&] { return steps.done(); }));
            }
            ASSERT_EQ(server.clientsAccepted(), connections) << "the held read ended the link";
            ASSERT_EQ(TransferBusy.load(), 1) << "the read-back ended before the gesture";
            const PresetImage editor = view->GetData()->EditorImage();
            for (int o = 0; o < OutputBlockCount; ++o)
                for (int k = 0; k < 16; ++k) {
                    const OutputBlock& e = editor.outputs[o];
                    const OutputBlock& was = before.current.outputs[o];
                    userMix[o][k] = k < 8 ? e.mix1[k] : e.mix2[k - 8];
                    if (userMix[o][k] != (k < 8 ? was.mix1[k] : was.mix2[k - 8])) ++mixChanged;
                }
        }
        ASSERT_GT(mixChanged, 0) << "the position gave no output another mix";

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
        const std::string texts = boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(Difference(), "") << "boxes: " << texts;
        // The restarted processor lacks every one of the user's levels, and the position too.
        EXPECT_GT(CountToldOtherSettings(boxes.texts()), mixChanged) << texts;
        for (int o = 0; o < OutputBlockCount; ++o)
            for (int k = 0; k < 16; ++k) {
                const OutputBlock& was = before.current.outputs[o];
                const OutputBlock& now = after.current.outputs[o];
                const std::uint8_t old = k < 8 ? was.mix1[k] : was.mix2[k - 8];
                const std::uint8_t on = k < 8 ? now.mix1[k] : now.mix2[k - 8];
                const bool users = userMix[o][k] != old;
                const int expected =
                    users && row.answer == platform::IDYES ? userMix[o][k] : kRestartMix;
                EXPECT_EQ(on, expected) << "output " << o + 1 << " input " << k + 1;
            }
    }
}
