// The preset-file commands as the main view runs them against the simulated processor: a single
// preset saved and loaded again (its settings reach the processor), all presets read from the
// processor's memories into a file, and the preset name a file's title gives.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "model/ChangeScanFlags.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

class ViewPresetFiles : public SimViewFixture {
protected:
    // Runs a command of the preset menu as the user chooses it.
    void ChoosePresetMenuCommand(int command) {
        PopupChooser chooser([command](const auto&) { return command; });
        QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_EQ(chooser.shown.size(), 1u);
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(ViewPresetFiles, SavedPresetLoadedAgainReachesTheProcessor) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    const QString path = folder.filePath("Road Trip.jssh");

    // Save: the file holds the data objects as they are now.
    view->GetData()->GetOutput(4)->SetLevel(250);
    ASSERT_TRUE(waitUntil([&] { return simulator.state().current.outputs[4].level.get() == 250; }));
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
    ChoosePresetMenuCommand(CLTM372View::ID_FILE_SAVE);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(PresetEdited.load(), 0);
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText(), "Road Trip");

    // The processor moves on; loading the file puts the saved preset back on it.
    view->GetData()->GetOutput(4)->SetLevel(500);
    ASSERT_TRUE(waitUntil([&] { return simulator.state().current.outputs[4].level.get() == 500; }));
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, path);
    ChoosePresetMenuCommand(CLTM372View::ID_FILE_LOAD);
    EXPECT_EQ(view->GetData()->GetOutput(4)->GetLevel(), 250);
    EXPECT_TRUE(waitUntil([&] { return simulator.state().current.outputs[4].level.get() == 250; }));
}

// Band gains go from the processor into a file and back through the menus any number of times
// without moving a step: below the gain code's zero (-30.0 dB, word 300), just outside what the
// processor takes (-12.1 dB, word 479) and far outside it (-60.0 dB, word 0).
TEST_F(ViewPresetFiles, BandGainsHoldOverLoadAndSaveCycles) {
    struct Word {
        bool output;
        int channel;
        int band;
        int word;
    };
    const Word words[] = {
        {true, 0, 0, 300},  {true, 1, 5, 479}, {true, 2, 12, 0},
        {false, 0, 2, 300}, {false, 3, 10, 0},
    };
    auto gain = [](PresetImage& image, const Word& w) -> U16Le& {
        return (w.output ? image.outputs[w.channel].bands[w.band]
                         : image.inputs[w.channel].bands[w.band])
            .gain;
    };
    simulator.edit([&](sim::SimDeviceState& s) {
        for (const Word& w : words) gain(s.current, w).set(static_cast<std::uint16_t>(w.word));
    });
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    const QString path = folder.filePath("Gains.jssh");
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
        ChoosePresetMenuCommand(CLTM372View::ID_FILE_SAVE);
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, path);
        ChoosePresetMenuCommand(CLTM372View::ID_FILE_LOAD);
        {
            std::lock_guard lock(ModelMutex());
            for (const Word& w : words) EXPECT_EQ(gain(CurrentImage, w).get(), w.word);
        }
        EXPECT_TRUE(waitUntil([&] {
            sim::SimDeviceState s = simulator.state();
            for (const Word& w : words)
                if (gain(s.current, w).get() != w.word) return false;
            return TransferBusy == 0;
        }));
    }
}

TEST_F(ViewPresetFiles, AllPresetsReadFromTheProcessorIntoAFile) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    const QString chosen = folder.filePath("everything");
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, chosen);
    ChoosePresetMenuCommand(CLTM372View::ID_ALL_SAVE);
    // The memories are read first; the file follows their last reply.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(chosen + ".jsah"); }));
    EXPECT_TRUE(waitUntil([] { return TransferBusy == 0; }));
}

TEST_F(ViewPresetFiles, AllPresetsWithoutALinkShowTheLinkLostMessage) {
    StartView(false, false);
    MessageBoxWatcher boxes;
    LinkType = 1;  // the message names the link that is not there
    // The menu greys the command without a link; the read itself still refuses.
    view->Bulk().ReadAllMemoriesFromDevice();
    EXPECT_EQ(boxes.texts(), QStringList{"Connection failure!"});
    EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindSaveFile), 0);
}

TEST_F(ViewPresetFiles, FileTitleAsPresetName) {
    StartView(false, false);
    struct Case {
        QString title;
        QString shown;
        QString sent;
    };
    const Case cases[] = {
        {"Road Trip", "Road Trip", "Road Trip"},
        {QStringLiteral("夏天"), QStringLiteral("夏天"), "Custom"},
        {QStringLiteral("A夏B"), QStringLiteral("A夏B"), "AB"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", "ABCDEFGHIJKLM"},
    };
    for (const Case& c : cases) {
        view->SetPresetNameFromTitle(c.title);
        EXPECT_EQ(view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText(), c.shown);
        EXPECT_EQ(LastCustomName.get(), c.shown);
        EXPECT_EQ(NameWritePending.load(), 1);
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(QString::fromLatin1(reinterpret_cast<const char*>(CurrentImage.name)), c.sent)
            << c.title.toStdString();
    }
}
