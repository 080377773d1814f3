// A preset file loaded from the preset menu is the user's change like any other when a way back
// weighs the processor, its master volume included. A file whose write a dropped connection cut
// reaches a processor that kept its settings without a word. A file loaded while the processor
// is away waits for the way back: a processor that kept its settings gets it without a word; one
// that came back with other settings is told of in the counted box, whose Yes writes the file
// and whose No keeps the processor's settings, in the window too. An all-presets file whose
// transfer a dropped connection falls inside is left to finish: what the processor acknowledged
// after the drop is the file, so a processor back as it was is told nothing.
#include "tests/shell/ShellWayBackSupport.h"

#include "model/KTV_Data.h"
#include "platform/Clock.h"
#include "shell/JsonPresetFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <string>

using namespace shelltest;

namespace {

constexpr int kMaster = 30;
constexpr int kFileMaster = 50;
constexpr int kRestartMaster = 12;
std::uint16_t FileLevel(int output) {
    return static_cast<std::uint16_t>(400 + 9 * output);
}

enum class When {
    CutByDrop,     // loaded online; the connection closes inside its write, the worker bridges it
    WhileAway,     // loaded while the program's way back waits for a silent module's version
    AllCutByDrop,  // an all-presets file loaded online; the connection closes inside its transfer
};

struct Row {
    const char* name;
    When when;
    bool restarted;  // the processor comes back with other settings
    int answer;      // to the box about them
    int chinese;
};

class FileWayBack : public WayBackFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
        sim::SimDeviceState s = sim::SimDeviceState::Factory();
        s.unit2.inputMode = 1;
        s.unit5.masterOn = 1;
        s.unit5.masterVolume.set(kMaster);
        simulator.setState(s);
        // The file: the processor's preset with other levels on every output, another master.
        {
            std::lock_guard lock(ModelMutex());
            CurrentImage = s.current;
            SystemUnit2 = s.unit2;
            SystemUnit5 = s.unit5;
            SystemUnit6 = s.unit6;
            for (int o = 0; o < OutputBlockCount; ++o)
                CurrentImage.outputs[o].level.set(FileLevel(o));
            SystemUnit5.masterVolume.set(kFileMaster);
        }
        m_file = QDir(m_folder.path()).filePath(QStringLiteral("Other.jsa"));
        ASSERT_EQ(CJsonPresetFile().SaveSingle(m_file), 1);
        m_allFile = QDir(m_folder.path()).filePath(QStringLiteral("Other.jsah"));
        ASSERT_EQ(CJsonPresetFile().SaveComplete(m_allFile), 1);
        resetProcessMemory();
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    void LoadFile(bool allPresets = false) {
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile,
                                        allPresets ? m_allFile : m_file);
        MouseMenuChooser choose(allPresets ? CLTM372View::ID_ALL_LOAD : CLTM372View::ID_FILE_LOAD);
        QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_TRUE(choose.chosen) << "the preset menu never took the choice";
        ASSERT_EQ(view->GetData()->EditorImage().outputs[0].level.get(), FileLevel(0))
            << "the file was not loaded";
    }

    // The processor's levels and master volume are the file's (or not one of them is).
    static bool HoldsFile(const sim::SimDeviceState& s) {
        for (int o = 0; o < OutputBlockCount; ++o)
            if (s.current.outputs[o].level.get() != FileLevel(o)) return false;
        return s.unit5.masterVolume.get() == kFileMaster;
    }
    bool Agree() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        return SystemUnit5.masterVolume.get() == s.unit5.masterVolume.get() &&
               SystemUnit5.masterOn == s.unit5.masterOn;
    }

    QTemporaryDir m_folder;
    QString m_file;
    QString m_allFile;
};

// Restarted: other delays on outputs 3-8 (which the file does not change) and another master.
void Restart(sim::SimDeviceState& s) {
    for (int o = 2; o < OutputBlockCount; ++o)
        s.current.outputs[o].delay.set(static_cast<std::uint16_t>(11 * o));
    s.unit5.masterVolume.set(kRestartMaster);
}

}  // namespace

TEST_P(FileWayBack, TheFileIsWeighedAsTheUsersChange) {
    const Row& row = GetParam();
    ChineseUi = row.chinese;
    ASSERT_NO_FATAL_FAILURE(StartOnlineAtATenth());
    ASSERT_FALSE(HoldsFile(simulator.state()));
    MessageBoxWatcher boxes(row.answer);

    if (row.when != When::WhileAway) {
        // The connection closes at the file's third output block, before the master-mute
        // bracket's end carries the file's master volume.
        simulator.addFault(
            {sim::SimFault::DropConnection, 1, 2, 0, BlockOutput, -1, FrameCommandWrite});
        ASSERT_NO_FATAL_FAILURE(LoadFile(row.when == When::AllCutByDrop));
    } else {
        simulator.addFault({sim::SimFault::NoReply, -1});
        ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty() && !view->IsConnected(); }, 60000))
            << "the link was never lost; boxes: " << boxes.texts().join(" | ").toStdString();
        // The program's quiet reconnect reaches the silent module: a link that waits for the
        // processor's version, its way back still to come.
        ASSERT_TRUE(waitUntil([&] { return view->IsConnected() && !DeviceOnline; }, 60000))
            << "the program never came back by itself";
        ASSERT_NO_FATAL_FAILURE(LoadFile());
        if (row.restarted) {
            StopServer();
            simulator.edit(Restart);
            RestartServer();
        }
        simulator.clearFaults();
    }
    const sim::SimDeviceState restarted = simulator.state();

    ASSERT_TRUE(WaitOnline());
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    SettleLink();
    const sim::SimDeviceState after = simulator.state();
    const int told = CountToldOtherSettings(boxes.texts());
    const std::string shown = boxes.texts().join(" | ").toStdString();
    if (!row.restarted) {
        EXPECT_EQ(told, -1) << shown;
        EXPECT_TRUE(HoldsFile(after)) << "master " << after.unit5.masterVolume.get();
    } else {
        // The eight levels and the master volume the restarted processor lacks.
        EXPECT_EQ(told, 9) << shown;
        if (row.answer == platform::IDYES) {
            EXPECT_TRUE(HoldsFile(after)) << "master " << after.unit5.masterVolume.get();
        } else {
            EXPECT_EQ(after.unit5.masterVolume.get(), kRestartMaster);
            for (int o = 0; o < OutputBlockCount; ++o)
                EXPECT_EQ(after.current.outputs[o].level.get(),
                          restarted.current.outputs[o].level.get())
                    << "output " << o + 1;
        }
        EXPECT_EQ(after.current.outputs[5].delay.get(), 55);
    }
    EXPECT_TRUE(PresetAgrees()) << shown;
    EXPECT_TRUE(Agree()) << "master " << after.unit5.masterVolume.get() << "; " << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileWayBack,
    ::testing::Values(Row{"CutByDropAsItWas", When::CutByDrop, false, platform::IDNO, 0},
                      Row{"AllPresetsCutByDropAsItWas", When::AllCutByDrop, false, platform::IDNO,
                          0},
                      Row{"WhileAwayAsItWas", When::WhileAway, false, platform::IDNO, 0},
                      Row{"WhileAwayRestartedYes", When::WhileAway, true, platform::IDYES, 1},
                      Row{"WhileAwayRestartedNo", When::WhileAway, true, platform::IDNO, 0}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
