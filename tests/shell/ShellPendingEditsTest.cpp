// The user's changes outlive every transfer: an edit typed into the output panel while a read of
// the processor runs stays in the window and reaches the processor, whatever cuts that read (the
// worker's bridge over a dropped connection, a processor that restarted meanwhile, a module that
// goes silent until the link is lost and then comes back), and a band frequency moved by more
// than an octave is kept at the frequency the user typed, not a step of the run toward it. So is
// the master's MUTE clicked while the start's read-back runs, a system write the cut took with it.
#include "tests/shell/HeldReadFixture.h"

#include "link/TransferProgress.h"
#include "model/KTV_Data.h"
#include "panels/GainDlg.h"
#include "panels/OutputDlg.h"

#include <QLineEdit>

using namespace shelltest;

namespace {

constexpr int kBand = 3;  // output 1's band 4

// Which read the edit falls into.
enum class Read {
    Start,    // the read-back of the link the program opens at its start
    WayBack,  // the read-back of a way back after a bridged drop, the window the user's
};
// What cuts that read after the edit.
enum class Cut {
    None,     // it ends as it would
    Bridge,   // the connection closes; the worker connects again by itself
    Restart,  // the same, and the processor restarted meanwhile with other settings
    Silent,   // the module stops answering until the link is lost, then answers again
};
enum class Edit {
    Level,    // output 1's level typed
    FarFreq,  // output 1's band 4 moved to four times its frequency
    Mute,     // the master's MUTE clicked (system unit 5)
};

struct Row {
    const char* name;
    Read read;
    Cut cut;
    Edit edit;
};

// The restarted processor: other levels on outputs 3-8.
void Restarted(sim::SimDeviceState& s) {
    for (int o = 2; o < OutputBlockCount; ++o)
        s.current.outputs[o].level.set(static_cast<std::uint16_t>(250 + 13 * o));
}

int Field(const PresetImage& p, Edit edit) {
    return edit == Edit::Level ? p.outputs[0].level.get()
                               : p.outputs[0].bands[kBand].frequency.get();
}

// The edited field as the processor holds it.
int Processor(const sim::SimDeviceState& s, Edit edit) {
    return edit == Edit::Mute ? s.unit5.masterOn : Field(s.current, edit);
}

// The edited field as the editor holds it.
int Editor(CLTM372View& view, Edit edit) {
    if (edit != Edit::Mute) return Field(view.GetData()->EditorImage(), edit);
    std::lock_guard lock(ModelMutex());
    return SystemUnit5.masterOn;
}

class PendingEdits : public HeldReadFixture, public ::testing::WithParamInterface<Row> {
protected:
    // Clicks the master's MUTE once the window takes input.
    void ClickMute() {
        ASSERT_TRUE(waitUntil([&] { return !Held() && view->isEnabled(); }));
        QWidget* mute = view->MasterStrip()->child(CGainDlg::IdMute);
        ASSERT_NE(mute, nullptr);
        Click(mute);
    }
};

}  // namespace

TEST_P(PendingEdits, TheEditMadeWhileTheProcessorIsReadStaysAndReachesIt) {
    const Row& row = GetParam();
    MessageBoxWatcher boxes;
    const sim::SimDeviceState factory = simulator.state();
    const int asked = m_stalledAsked.load();
    if (row.read == Read::Start) {
        StallEditedBlock();
        StartApp(false, Timing());
    } else {
        StartApp(false, Timing());
        ASSERT_TRUE(WaitOnline());
        // The connection closes; the worker's bridge reads the processor back, the window the
        // user's meanwhile.
        StallEditedBlock();
        server.dropClient();
    }
    ASSERT_TRUE(waitUntil([&] { return m_stalledAsked.load() > asked && !Held(); }))
        << "the read never reached the stalled block";
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));

    const int before = Processor(factory, row.edit);
    if (row.edit == Edit::Level)
        ASSERT_NO_FATAL_FAILURE(TypeInto(COutputDlg::IDC_LEVEL, QStringLiteral("-12")));
    else if (row.edit == Edit::FarFreq)
        ASSERT_NO_FATAL_FAILURE(
            TypeInto(COutputDlg::kBandIds.freq + kBand, QString::number(before * 4)));
    else
        ASSERT_NO_FATAL_FAILURE(ClickMute());
    const int edited = Editor(*view, row.edit);
    ASSERT_NE(edited, before) << "the edit changed nothing";
    if (row.edit == Edit::FarFreq) ASSERT_EQ(edited, before * 4);
    // The read still runs (its answer is held): the start's holds the transfer, and the
    // processor has nothing of the edit yet.
    if (row.read == Read::Start) ASSERT_NE(TransferBusy, 0) << "the read ended before the edit";
    ASSERT_EQ(Processor(simulator.state(), row.edit), before);

    // From here the link's own limits may run: the program's clock at the suites' pace.
    platform::Clock::setScale(m_scale);
    switch (row.cut) {
        case Cut::None:
            ReleaseHeld();
            break;
        case Cut::Bridge:
        case Cut::Restart:
            if (row.cut == Cut::Restart) simulator.edit(Restarted);
            server.dropClient();
            ReleaseHeld();
            break;
        case Cut::Silent:
            simulator.addFault({sim::SimFault::NoReply, -1});
            ReleaseHeld();
            ASSERT_TRUE(waitUntil(
                [&] {
                    return boxes.count(QStringLiteral("Connection failure!")) > 0 &&
                           !view->IsConnected();
                },
                60000))
                << "the link was never lost";
            simulator.clearFaults();
            break;
    }
    const sim::SimDeviceState source = simulator.state();

    // Online again and quiet: the processor holds the user's value, and so does the editor.
    ASSERT_TRUE(waitUntil(
        [&] {
            return view->IsConnected() && DeviceOnline && !TransferBusy &&
                   view->Engine().GetCount() == 0 &&
                   Processor(simulator.state(), row.edit) == edited;
        },
        60000))
        << "the processor holds " << Processor(simulator.state(), row.edit) << ", the user set "
        << edited << "; the editor holds " << Editor(*view, row.edit) << ", connected "
        << view->IsConnected() << ", busy " << TransferBusy;
    pump();
    const PresetImage editor = view->GetData()->EditorImage();
    EXPECT_EQ(Editor(*view, row.edit), edited) << "the editor lost the user's value";
    // Every other field is the processor's as it came back.
    const sim::SimDeviceState after = simulator.state();
    for (int o = 1; o < OutputBlockCount; ++o) {
        EXPECT_EQ(editor.outputs[o].level.get(), source.current.outputs[o].level.get())
            << "output " << o + 1;
        EXPECT_EQ(after.current.outputs[o].level.get(), source.current.outputs[o].level.get())
            << "output " << o + 1;
    }
    for (const Edit other : {Edit::Level, Edit::FarFreq})
        if (other != row.edit) EXPECT_EQ(Field(after.current, other), Field(source.current, other));
    // The processor answered nothing the program could take for other settings of the user's.
    for (const QString& text : boxes.texts())
        EXPECT_EQ(text, QStringLiteral("Connection failure!")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PendingEdits,
    ::testing::Values(Row{"StartReadBackBridged", Read::Start, Cut::Bridge, Edit::Level},
                      Row{"StartReadBackRestarted", Read::Start, Cut::Restart, Edit::Level},
                      Row{"StartReadBackSilent", Read::Start, Cut::Silent, Edit::Level},
                      Row{"StartReadBackSilentMute", Read::Start, Cut::Silent, Edit::Mute},
                      Row{"StartReadBackBridgedFarFrequency", Read::Start, Cut::Bridge,
                          Edit::FarFreq},
                      Row{"StartReadBackFarFrequency", Read::Start, Cut::None, Edit::FarFreq},
                      Row{"WayBackReadBackFarFrequency", Read::WayBack, Cut::None, Edit::FarFreq}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
