// The main view's read-back of the processor where it can go wrong against the simulated
// processor: a read-back the link cuts part way leaves a preset that is partly the processor's,
// which the window says and a save to a file asks about until a full read-back; and a factory
// reset is followed by a read-back, so that the window shows what the processor holds then.
#include "tests/shell/ShellTestSupport.h"

#include "dialogs/INIT.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/TextFields.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

// A processor whose preset and memories are nothing like the start-up values or the factory's.
void GiveTheProcessorSettingsOfItsOwn(sim::Kq715Simulator& simulator) {
    simulator.edit([](sim::SimDeviceState& s) {
        for (int o = 0; o < OutputBlockCount; ++o) {
            OutputBlock& out = s.current.outputs[o];
            out.level.set(static_cast<std::uint16_t>(350 + 17 * o));
            out.delay.set(static_cast<std::uint16_t>(12 * o + 3));
            out.polarity = o % 2;
        }
        for (int m = 0; m < sim::SimMemoryCount; ++m) {
            std::memset(s.memories[m].name, 0, sizeof s.memories[m].name);
            std::memcpy(s.memories[m].name, "Tuned", 5);
            s.memories[m].name[5] = static_cast<std::uint8_t>('A' + m);
        }
    });
}

class ViewReadBack : public SimViewFixture {
protected:
    // Runs a command of a pop-up menu of the view as the user chooses it.
    void ChooseMenuCommand(int button, int command) {
        PopupChooser chooser([command](const auto&) { return command; });
        QTest::mouseClick(view->child(button), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(chooser.shown.size(), 1u);
    }

    // The visible line of the window that reads `text`, if any.
    QLabel* ShownLine(const QString& text) {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return label;
        return nullptr;
    }

    // Every output of the data objects as the processor has it now.
    bool ObjectsHoldTheProcessorsOutputs() {
        const sim::SimDeviceState s = simulator.state();
        for (int o = 0; o < OutputBlockCount; ++o) {
            const CKTV_OutData* out = view->GetData()->GetOutput(o);
            if (out->GetLevel() != s.current.outputs[o].level.get() ||
                out->GetDelay() != s.current.outputs[o].delay.get() ||
                out->GetPolarity() != s.current.outputs[o].polarity)
                return false;
        }
        return true;
    }

    QTemporaryDir folder;
};

// Confirms the factory-reset question as soon as it is up.
class ConfirmFactoryReset : public QObject {
public:
    ConfirmFactoryReset() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dlg = qobject_cast<CINIT*>(QApplication::activeModalWidget());
            if (!dlg || confirmed) return;
            confirmed = true;
            dlg->item(platform::IDOK)->click();
        });
        m_timer.start();
    }
    bool confirmed = false;

private:
    QTimer m_timer;
};

}  // namespace

TEST_F(ViewReadBack, AReadBackCutPartWayIsMarkedAndItsSaveAsksFirstUntilAFullReadBack) {
    struct Case {
        int chinese;
        QString linkLost;
        QString line;
        QString question;
    };
    const Case cases[] = {
        {0, "Connection failure!", "Read-back incomplete: part of this preset is not the device's",
         "The read-back from the device did not finish: part of this preset is not the "
         "device's.\nSave it anyway?"},
        {1, QStringLiteral("连接失败  请检查USB线缆是否插好或\n该设备已经连接上了另一软件!"),
         QStringLiteral("读取未完成：当前场景部分数据不是设备中的数据"),
         QStringLiteral("设备数据读取未完成，当前场景部分数据\n不是设备中的数据。是否仍然保存?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chinese);
        TearDown();
        SetUp();
        ChineseUi = c.chinese;
        GiveTheProcessorSettingsOfItsOwn(simulator);
        // The cable is pulled as the fifth output block is read back after connecting.
        sim::FaultSpec drop;
        drop.fault = sim::SimFault::DropConnection;
        drop.count = 1;
        drop.blockType = BlockOutput;
        drop.channel = 4;
        simulator.addFault(drop);
        MessageBoxWatcher boxes;
        StartView(true, false);
        ASSERT_TRUE(waitUntil([&] { return boxes.count(c.linkLost) == 1; }));
        ASSERT_TRUE(waitUntil([&] { return !view->IsConnected() && view->isEnabled(); }));
        {
            // The first outputs are the processor's, the last ones what the window held before.
            const sim::SimDeviceState s = simulator.state();
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(
                std::memcmp(&CurrentImage.outputs[3], &s.current.outputs[3], sizeof(OutputBlock)),
                0);
            EXPECT_NE(
                std::memcmp(&CurrentImage.outputs[5], &s.current.outputs[5], sizeof(OutputBlock)),
                0);
        }
        // The window says so.
        QLabel* line = ShownLine(c.line);
        ASSERT_NE(line, nullptr);
        view->grab().save(
            screensFolder() +
            QStringLiteral("/mainview_readback_incomplete_%1.png").arg(c.chinese ? "cn" : "en"));

        // Saving it asks first; No saves nothing.
        const QString path = folder.filePath(QStringLiteral("mixed%1.jssh").arg(c.chinese));
        {
            MessageBoxWatcher no(platform::IDNO);
            platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
            ChooseMenuCommand(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_FILE_SAVE);
            EXPECT_EQ(no.texts(), QStringList{c.question});
            EXPECT_EQ(no.boxes.front().caption,
                      c.chinese ? QStringLiteral("提示") : QStringLiteral("Prompting"));
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindSaveFile),
                      1);
            platform::ScriptedAnswers::clear();
        }
        // Yes saves it as it is.
        {
            MessageBoxWatcher yes(platform::IDYES);
            platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
            ChooseMenuCommand(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_FILE_SAVE);
            EXPECT_EQ(yes.texts(), QStringList{c.question});
            EXPECT_TRUE(QFileInfo::exists(path));
        }

        // A full read-back clears the mark: the line goes and a save asks nothing.
        device.setPresent(true);
        ASSERT_TRUE(WaitOnline());
        EXPECT_TRUE(ObjectsHoldTheProcessorsOutputs());
        EXPECT_EQ(ShownLine(c.line), nullptr);
        MessageBoxWatcher none;
        const QString whole = folder.filePath(QStringLiteral("whole%1.jssh").arg(c.chinese));
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, whole);
        ChooseMenuCommand(CLTM372View::IDC_PRESET_MENU, CLTM372View::ID_FILE_SAVE);
        EXPECT_TRUE(none.boxes.empty()) << none.texts().join(" | ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(whole));
    }
}

TEST_F(ViewReadBack, AFactoryResetOnlineIsReadBackSoTheWindowShowsTheFactoryValues) {
    GiveTheProcessorSettingsOfItsOwn(simulator);
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    ASSERT_TRUE(ObjectsHoldTheProcessorsOutputs());
    const sim::SimDeviceState before = simulator.state();

    MessageBoxWatcher boxes;
    ConfirmFactoryReset confirm;
    ChooseMenuCommand(CLTM372View::IDC_SYSTEM_MENU, CLTM372View::ID_FACTORY_RESET);
    ASSERT_TRUE(confirm.confirmed);
    ASSERT_TRUE(waitUntil([&] { return simulator.state().factoryResets == 1; }));
    const sim::SimDeviceState factory = simulator.state();
    ASSERT_NE(factory.current.outputs[2].level.get(), before.current.outputs[2].level.get());

    // The window reads the processor back: the data objects, the panels and the memory names
    // are the factory's.
    ASSERT_TRUE(WaitOnline());
    EXPECT_TRUE(ObjectsHoldTheProcessorsOutputs());
    {
        std::lock_guard lock(ModelMutex());
        for (int m = 0; m < sim::SimMemoryCount; ++m)
            EXPECT_EQ(std::memcmp(PresetMemories[m].name, factory.memories[m].name,
                                  sizeof factory.memories[m].name),
                      0)
                << m;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(" | ").toStdString();
    view->grab().save(screensFolder() + "/mainview_after_factory_reset.png");
}

// A band's frequency run still under way when the link drops: none of its remaining frames goes
// out across the reconnect's read-back, so the processor and the image agree once the link is
// back, and the window shows what was read.
TEST_F(ViewReadBack, AFrequencyRunCutByALostLinkDoesNotCrossTheReconnectsReadBack) {
    simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    // From the third frame of the run on, the module drops the connection instead of answering
    // output 1, until the link is lost; then it is well again and the program finds it by itself.
    simulator.addFault({sim::SimFault::DropConnection, -1, 2, 0, BlockOutput, 0});
    CFilter* band = view->GetData()->GetOutput(0)->GetBand(4);
    {
        std::lock_guard lock(ModelMutex());
        band->SetFreq(20, 1);
        band->SetFreq(16000, 1);  // ten doublings and more from wherever the processor is
    }
    ASSERT_TRUE(waitUntil([&] { return boxes.count(QStringLiteral("Connection failure!")) == 1; }));
    simulator.clearFaults();
    ASSERT_TRUE(WaitOnline());
    SettleLink();

    const sim::SimDeviceState s = simulator.state();
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(std::memcmp(&CurrentImage.outputs[0], &s.current.outputs[0], sizeof(OutputBlock)), 0)
        << "the image and the processor differ";
    EXPECT_EQ(band->GetFreq(), CurrentImage.outputs[0].bands[4].frequency.get());
    EXPECT_EQ(band->GetDeviceFreq(), band->GetFreq());
    EXPECT_EQ(band->IsChanged(), 0);
}
