// Edits made while the link is away are not dropped with it, whichever way it comes back: the
// I/O worker's own reconnect after the connection closed, the lost link's after a silent module,
// a USB cable plugged in again. When the processor came back as it was, every edit reaches it;
// when it was restarted with other settings meanwhile, its settings are shown and the user is
// told how many changes were not applied. Either way the editor ends equal to the processor.
#include "tests/shell/ShellTestSupport.h"

#include "controls/value/NumEdit.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

using namespace shelltest;

namespace {

constexpr int kWrite = 0xA1;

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
    // Types a gain into band `band` of output 1 and commits it with Return. The link's limits run
    // at a tenth: a busy machine's simulator that misses the receive time-out (100 ms of real
    // time) has the worker bridge the silence by its own reconnect, whose read-back holds the
    // window. A field asked for the focus while its window is held never gets it, so it is asked
    // again once the window takes input.
    void TypeGain(int band, const QString& typed) {
        QLineEdit* line = GainField(band);
        ASSERT_NE(line, nullptr) << band;
        ASSERT_TRUE(waitUntil([&] {
            if (!line->hasFocus() && view->isEnabled() && !TransferHolds()) {
                QApplication::setActiveWindow(view->window());
                line->setFocus(Qt::MouseFocusReason);
            }
            return line->hasFocus();
        })) << "the gain field never took the focus: view enabled "
            << view->isEnabled() << ", field enabled " << line->isEnabled() << ", a transfer holds "
            << TransferHolds() << ", active window "
            << (QApplication::activeWindow() == view->window()) << ", connected "
            << view->IsConnected() << ", online " << DeviceOnline.load();
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static bool SameUnit(const BandRecord& a, const BandRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

int CountTold(const MessageBoxWatcher& boxes) {
    return CountToldOtherSettings(boxes.texts());
}

}  // namespace

// The ways back, the edits made while away and what the processor came back with.
enum class Way { Closed05, Closed2, Closed5, Silent8, UsbPulled };
enum Edit : unsigned {
    BandGain = 1,    // a band gain typed into output 1's panel
    LevelDelay = 2,  // output 2's level and delay
    InputName = 4,   // input 1's name
    SourceMode = 8,  // the input source and mode (system unit 2, as the input page writes it)
    Master = 16,     // the master volume (system unit 5, as the level-and-delay dialog writes it)
    SetBack = 32,    // output 1's level set back to its loaded value over an acknowledged other
};

// The changes each edit makes, as the user made them.
int ChangesOf(unsigned edits) {
    const std::pair<Edit, int> counts[] = {{BandGain, 1},   {LevelDelay, 2}, {InputName, 1},
                                           {SourceMode, 2}, {Master, 1},     {SetBack, 1}};
    int n = 0;
    for (const auto& [edit, changes] : counts)
        if (edits & edit) n += changes;
    return n;
}

// The inputs' settings; their names the editor shows its own way (a name edited in it is checked
// on its own).
bool SameInputs(const PresetImage& a, const PresetImage& b) {
    for (int n = 0; n < InputSlotCount; ++n)
        if (std::memcmp(&a.inputs[n], &b.inputs[n], offsetof(InputSlot, name)) != 0) return false;
    return true;
}

// Where the editor and the processor differ, for a failure's message.
std::string Difference(const PresetImage& e, const sim::SimDeviceState& s) {
    std::string out;
    for (int o = 0; o < OutputBlockCount; ++o) {
        const auto a = RecordBytes(e.outputs[o]);
        const auto b = RecordBytes(s.current.outputs[o]);
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                out += "output " + std::to_string(o) + " byte " + std::to_string(i) + ": " +
                       std::to_string(a[i]) + " vs " + std::to_string(b[i]) + "; ";
    }
    for (int n = 0; n < InputSlotCount; ++n) {
        const auto a = RecordBytes(e.inputs[n]);
        const auto b = RecordBytes(s.current.inputs[n]);
        for (std::size_t i = 0; i < offsetof(InputSlot, name); ++i)
            if (a[i] != b[i])
                out += "input " + std::to_string(n) + " byte " + std::to_string(i) + ": " +
                       std::to_string(a[i]) + " vs " + std::to_string(b[i]) + "; ";
    }
    std::lock_guard lock(ModelMutex());
    out += "source " + std::to_string(SystemUnit2.inputSource) + " vs " +
           std::to_string(s.unit2.inputSource);
    out += ", mode " + std::to_string(SystemUnit2.inputMode) + " vs " +
           std::to_string(s.unit2.inputMode);
    out += ", master " + std::to_string(SystemUnit5.masterVolume.get()) + " vs " +
           std::to_string(s.unit5.masterVolume.get()) + " ";
    return out;
}

const char* WayName(Way way) {
    switch (way) {
        case Way::Closed05:
            return "connection closed 0.5 s";
        case Way::Closed2:
            return "connection closed 2 s";
        case Way::Closed5:
            return "connection closed 5 s";
        case Way::Silent8:
            return "module silent 8 s";
        case Way::UsbPulled:
            return "USB cable pulled";
    }
    return "";
}

// The restarted processor's other settings.
constexpr int kRestartSource = 3;
constexpr int kRestartMaster = 40;

TEST_F(DropoutEdits, EveryWayBackEndsWithTheEditorEqualToTheProcessorOrTheUserTold) {
    struct Row {
        Way way;
        bool restarted;  // the processor comes back restarted with other settings
        unsigned edits;
        int chinese;
    };
    const Row rows[] = {
        {Way::Closed05, false, BandGain | LevelDelay, 0},
        {Way::Closed05, true, InputName | SourceMode, 0},
        {Way::Closed2, false, InputName | SourceMode | Master, 0},
        {Way::Closed2, true, BandGain | SetBack, 0},
        {Way::Closed5, false, SetBack | LevelDelay, 0},
        {Way::Closed5, true, Master | LevelDelay, 1},
        {Way::Silent8, false, SourceMode | Master | SetBack, 0},
        {Way::Silent8, true, BandGain | LevelDelay | InputName, 0},
        {Way::UsbPulled, false, BandGain | InputName, 0},
        {Way::UsbPulled, true, SourceMode | SetBack | Master, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << WayName(row.way) << ", restarted " << row.restarted
                                        << ", edits " << row.edits);
        TearDown();
        SetUp();
        // The same processor for every row.
        simulator.clearFaults();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        factory.unit2.inputSource = 0;
        simulator.setState(factory);
        // The link's own limits (the default ones) run at a tenth, in proportion.
        platform::Clock::setScale(0.1);
        ChineseUi = row.chinese;
        const bool usb = row.way == Way::UsbPulled;
        StartView(usb, !usb, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        const int loadedLevel = view->GetData()->GetOutput(0)->GetLevel();
        if (row.edits & SetBack) {
            // Online, acknowledged: the processor holds another level.
            view->GetData()->GetOutput(0)->SetLevel(loadedLevel + 50);
            SettleLink();
            ASSERT_EQ(simulator.state().current.outputs[0].level.get(), loadedLevel + 50);
        }
        MessageBoxWatcher boxes;

        // Away.
        const double start = platform::Clock::nowMs();
        double awayMs = 0;
        switch (row.way) {
            case Way::Closed05:
                awayMs = 500;
                break;
            case Way::Closed2:
                awayMs = 2000;
                break;
            case Way::Closed5:
                awayMs = 5000;
                break;
            case Way::Silent8:
                awayMs = 8000;
                break;
            case Way::UsbPulled:
                awayMs = 1000;
                break;
        }
        if (row.way == Way::Silent8)
            simulator.addFault({sim::SimFault::NoReply, -1});
        else if (usb)
            device.setPresent(false);
        else
            StopServer();
        if (usb) ASSERT_TRUE(waitUntil([&] { return !view->IsConnected(); }));

        if (row.edits & BandGain) TypeGain(3, QStringLiteral("5"));
        if (row.edits & LevelDelay) {
            view->GetData()->GetOutput(1)->SetLevel(321);
            view->GetData()->GetOutput(1)->SetDelay(77);
        }
        if (row.edits & InputName) view->GetData()->GetMusicIn(0)->SetName(QStringLiteral("Vox"));
        if (row.edits & SourceMode) {
            {
                std::lock_guard lock(ModelMutex());
                SystemUnit2.inputSource = 2;
                SystemUnit2.inputMode = SystemUnit2.inputMode == 1 ? 2 : 1;
            }
            view->SendSystemCommand(2, 0);
        }
        if (row.edits & Master) {
            {
                std::lock_guard lock(ModelMutex());
                SystemUnit5.masterVolume.set(
                    static_cast<std::uint16_t>(SystemUnit5.masterVolume.get() == 20 ? 21 : 20));
            }
            view->RequestSystemUnit5(1);
        }
        if (row.edits & SetBack) view->GetData()->GetOutput(0)->SetLevel(loadedLevel);
        const PresetImage edited = view->GetData()->EditorImage();
        waitUntil([&] { return platform::Clock::nowMs() >= start + awayMs; }, 60000);

        if (row.restarted) {
            // Restarted with other levels and delays, another input source and master volume.
            simulator.edit([](sim::SimDeviceState& s) {
                for (int o = 2; o < OutputBlockCount; ++o) {
                    s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
                    s.current.outputs[o].delay.set(static_cast<std::uint16_t>(7 * o));
                }
                s.unit2.inputSource = kRestartSource;
                s.unit5.masterVolume.set(kRestartMaster);
            });
        }
        if (row.way == Way::Silent8) {
            if (row.restarted) {
                StopServer();
                simulator.clearFaults();
                RestartServer();
            }
            simulator.clearFaults();
        } else if (usb) {
            device.setPresent(true);
        } else {
            RestartServer();
        }

        // Back: the editor equals the processor once the way back has settled.
        const auto agree = [&] {
            const sim::SimDeviceState s = simulator.state();
            const PresetImage e = view->GetData()->EditorImage();
            std::lock_guard lock(ModelMutex());
            return std::memcmp(&e.outputs, &s.current.outputs, sizeof e.outputs) == 0 &&
                   SameInputs(e, s.current) && SystemUnit2.inputSource == s.unit2.inputSource &&
                   SystemUnit2.inputMode == s.unit2.inputMode &&
                   SystemUnit5.masterVolume.get() == s.unit5.masterVolume.get();
        };
        ASSERT_TRUE(waitUntil(
            [&] { return view->IsConnected() && DeviceOnline && view->isEnabled(); }, 60000));
        waitUntil([&] { return agree() && view->isEnabled(); }, 20000);
        SettleLink();
        const sim::SimDeviceState after = simulator.state();
        const int told = CountTold(boxes);
        std::cout << "[dropout] " << WayName(row.way) << ", "
                  << (row.restarted ? "restarted with other settings" : "back as it was")
                  << ": changes " << ChangesOf(row.edits) << ", told " << told << std::endl;
        EXPECT_TRUE(agree()) << Difference(view->GetData()->EditorImage(), after)
                             << boxes.texts().join(" | ").toStdString();
        if (row.restarted) {
            // The processor's settings stand; none of the changes were applied.
            EXPECT_EQ(after.current.outputs[5].level.get(), 300 + 11 * 5);
            EXPECT_EQ(after.unit2.inputSource, kRestartSource);
            EXPECT_EQ(told, ChangesOf(row.edits)) << boxes.texts().join(" | ").toStdString();
        } else {
            // Every change reached the processor, and nothing was told.
            if (row.edits & BandGain)
                EXPECT_EQ(after.current.outputs[0].bands[3].gain.get(),
                          edited.outputs[0].bands[3].gain.get());
            if (row.edits & LevelDelay) EXPECT_EQ(after.current.outputs[1].delay.get(), 77);
            if (row.edits & InputName)
                EXPECT_STREQ(reinterpret_cast<const char*>(after.current.inputs[0].name), "Vox");
            if (row.edits & SourceMode) EXPECT_EQ(after.unit2.inputSource, 2);
            if (row.edits & SetBack) EXPECT_EQ(after.current.outputs[0].level.get(), loadedLevel);
            EXPECT_EQ(told, -1) << boxes.texts().join(" | ").toStdString();
        }
    }
}
