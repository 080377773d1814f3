// Edits made while a read of a preset runs stand: the processor stalls on the read's last block,
// the transfer's hold steps aside, the user changes a field in the main window with mouse and
// keys, and the read ends. Afterwards the edited field holds the user's value in the editor and
// on the processor; every other field is the processor's (its current preset after the start's
// read-back, the memory after a recall).
#include "tests/shell/MemoryDialogClicks.h"
#include "tests/shell/SimAppFixture.h"

#include "controls/value/NumEdit.h"
#include "link/TransferProgress.h"
#include "model/KTV_Data.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "shell/DisplayDlg.h"

#include <QLineEdit>
#include <QScopeGuard>

#include <atomic>
#include <functional>

using namespace shelltest;

namespace {

// The edited output's own block: its answer comes after the edit, as a slow read's last ones do.
constexpr int kStalledOutput = 0;
constexpr int kMemory = 2;

enum class Read { StartTcp, StartUsb, Recall };
enum class Edit { Level, BandGain };

struct Row {
    const char* name;
    Read read;
    Edit edit;
};

// The field an edit changes, in a preset: output 1's level, or the gain of its band 4.
int Field(const PresetImage& p, Edit edit) {
    return edit == Edit::Level ? p.outputs[0].level.get() : p.outputs[0].bands[3].gain.get();
}

class TransferEdits : public SimAppFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        // The hold steps aside after 300 ms of the field's clock without a frame; the stalled
        // answer is held until the edit is made.
        m_scale = platform::Clock::scale();
        platform::Clock::setScale(1.0);
        sim::SimDeviceState s = sim::SimDeviceState::Factory();
        for (int o = 0; o < OutputBlockCount; ++o) {
            s.current.outputs[o].level.set(static_cast<std::uint16_t>(310 + 11 * o));
            for (int m = 0; m < sim::SimMemoryCount; ++m)
                s.memories[m].outputs[o].level.set(static_cast<std::uint16_t>(120 + 30 * m + o));
        }
        simulator.setState(s);
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput &&
                r.channel == kStalledOutput)
                ++m_stalledAsked;
        });
        if (GetParam().read == Read::Recall) {
            StartApp(true, Timing());
            ASSERT_TRUE(WaitOnline());
        }
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
        platform::Clock::setScale(m_scale);
    }

    static LinkTiming Timing() {
        LinkTiming t = viewTiming();
        t.quietHoldMs = 300;
        return t;
    }
    // The answer to the next read of the edited output's block is held until ReleaseHeld: the
    // hold steps aside and the edit is made meanwhile, however busy the machine.
    void StallEditedBlock() {
        sim::FaultSpec spec;
        spec.fault = sim::SimFault::HeldReply;
        spec.count = 1;
        spec.blockType = BlockOutput;
        spec.channel = kStalledOutput;
        simulator.addFault(spec);
    }
    CDisplayDlg* Progress() const { return dynamic_cast<CDisplayDlg*>(ProgressWindow.load()); }
    // The read waits for its stalled block and the windows are the user's again.
    bool WaitSteppedAside(int asked) {
        return waitUntil([&] {
            return m_stalledAsked.load() > asked && TransferBusy != 0 && Progress() &&
                   !Progress()->Hold().IsHolding() && !Progress()->isVisible();
        });
    }

    // Types `text` over a field of the output panel and commits it with Return.
    void TypeInto(int id, const QString& text) {
        QWidget* control = view->OutputPanel()->child(id);
        ASSERT_NE(control, nullptr) << id;
        auto* num = qobject_cast<CNumEdit*>(control);
        QWidget* line = num ? num->editControl() : control;
        // On a busy machine the answers before the held one may reach the window after the
        // hold stepped aside: it comes back until they are in, as the user would see, and the
        // user clicks again once it has gone. A click activates the window it falls into on a
        // desktop; the offscreen platform does not, so the main window is made active again
        // before each try.
        for (int attempt = 0; attempt < 3 && !line->hasFocus(); ++attempt) {
            if (!waitUntil([&] { return !Progress()->Hold().IsHolding() && view->isEnabled(); }))
                continue;
            app->MainFrame()->activateWindow();
            if (!QTest::qWaitForWindowActive(app->MainFrame())) continue;
            Click(line);
        }
        ASSERT_TRUE(line->hasFocus())
            << "the field did not take the click: the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                             : "none")
            << ", the main window enabled " << view->isEnabled() << ", held "
            << Progress()->Hold().IsHolding();
        QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
        Type(text);
        Key(Qt::Key_Return);
    }
    void MakeEdit(Edit edit) {
        if (edit == Edit::Level) TypeInto(COutputDlg::IDC_LEVEL, QStringLiteral("-12"));
        if (edit == Edit::BandGain) TypeInto(COutputDlg::kBandIds.gain + 3, QStringLiteral("5"));
    }

    std::atomic<int> m_stalledAsked{0};
    double m_scale = 1.0;
};

}  // namespace

TEST_P(TransferEdits, TheUsersEditStandsInTheEditorAndOnTheProcessor) {
    const Row& row = GetParam();
    const int asked = m_stalledAsked.load();
    StallEditedBlock();
    if (row.read == Read::Recall) {
        bool ran = false;
        OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            ran = true;
            // A failed ASSERT below returns with the dialog up: the held answer goes and the
            // dialog is closed, so that the failure fails and never leaves the test waiting.
            const auto closer = qScopeGuard([this, dlg] {
                if (dlg->isEnded()) return;
                ReleaseHeld();
                CloseMemoryDialog(dlg);
            });
            pump();
            ClickMemory(dlg, kMemory);
            ASSERT_TRUE(WaitSteppedAside(asked));
            // The dialog is the user's again: closed with its close button.
            const QPoint at = dlg->CloseButton()->geometry().center();
            QTest::mousePress(dlg->windowHandle(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(dlg->windowHandle(), Qt::LeftButton, {}, at);
        });
        Click(view->child(CLTM372View::IDC_RECALL));
        ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
    } else {
        StartApp(row.read == Read::StartUsb, Timing());
        ASSERT_TRUE(WaitSteppedAside(asked));
    }
    // The progress window had the activation; a desktop gives it back to the main window.
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    ASSERT_NE(TransferBusy, 0) << "the read ended before the edit";

    ASSERT_NO_FATAL_FAILURE(MakeEdit(row.edit));
    const int edited = Field(view->GetData()->EditorImage(), row.edit);
    ASSERT_NE(TransferBusy, 0) << "the read ended before the edit was made";

    const sim::SimDeviceState before = simulator.state();
    const PresetImage& source =
        row.read == Read::Recall ? before.memories[kMemory - 1] : before.current;
    ASSERT_NE(edited, Field(source, row.edit)) << "the edit changed nothing";

    // The read ends; what the user changed reaches the processor.
    ReleaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !TransferBusy && !Progress()->isVisible() && view->Engine().GetCount() == 0 &&
                   Field(simulator.state().current, row.edit) == edited;
        },
        60000))
        << "the processor holds " << Field(simulator.state().current, row.edit) << ", the user set "
        << edited << " busy " << TransferBusy << " progress " << Progress()->isVisible()
        << " queue " << view->Engine().GetCount() << " editor "
        << Field(view->GetData()->EditorImage(), row.edit) << " connected " << view->IsConnected();
    pump();
    const PresetImage editor = view->GetData()->EditorImage();
    EXPECT_EQ(Field(editor, row.edit), edited) << "the editor lost the user's value";
    // The fields not edited are the processor's, in the editor and on the processor.
    const sim::SimDeviceState after = simulator.state();
    for (int o = 1; o < OutputBlockCount; ++o) {
        EXPECT_EQ(editor.outputs[o].level.get(), source.outputs[o].level.get()) << "output " << o;
        EXPECT_EQ(after.current.outputs[o].level.get(), source.outputs[o].level.get())
            << "output " << o;
    }
    const Edit other = row.edit == Edit::Level ? Edit::BandGain : Edit::Level;
    EXPECT_EQ(Field(editor, other), Field(source, other));
    EXPECT_EQ(Field(after.current, other), Field(source, other));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TransferEdits,
    ::testing::Values(Row{"StartReadBackTcpLevel", Read::StartTcp, Edit::Level},
                      Row{"StartReadBackTcpBandGain", Read::StartTcp, Edit::BandGain},
                      Row{"StartReadBackUsbLevel", Read::StartUsb, Edit::Level},
                      Row{"StartReadBackUsbBandGain", Read::StartUsb, Edit::BandGain},
                      Row{"RecallLevel", Read::Recall, Edit::Level},
                      Row{"RecallBandGain", Read::Recall, Edit::BandGain}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
