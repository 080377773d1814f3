// Edits made while a read of a preset runs stand: the processor stalls on the read's last block,
// the transfer's hold steps aside, the user changes a field in the main window with mouse and
// keys, and the read ends. Afterwards the edited field holds the user's value in the editor and
// on the processor; every other field is the processor's (its current preset after the start's
// read-back, the memory after a recall).
#include "tests/shell/HeldReadFixture.h"
#include "tests/shell/MemoryDialogClicks.h"

#include "link/TransferProgress.h"
#include "model/KTV_Data.h"
#include "panels/OutputDlg.h"

#include <QLineEdit>
#include <QScopeGuard>

#include <functional>

using namespace shelltest;

namespace {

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

class TransferEdits : public HeldReadFixture, public ::testing::WithParamInterface<Row> {
protected:
    // The memories hold levels of their own, other than the current preset's.
    void Seed(sim::SimDeviceState& s) override {
        for (int o = 0; o < OutputBlockCount; ++o)
            for (int m = 0; m < sim::SimMemoryCount; ++m)
                s.memories[m].outputs[o].level.set(static_cast<std::uint16_t>(120 + 30 * m + o));
    }
    void SetUp() override {
        HeldReadFixture::SetUp();
        if (GetParam().read == Read::Recall) {
            StartApp(true, Timing());
            ASSERT_TRUE(WaitOnline());
        }
    }

    // The read waits for its stalled block and the windows are the user's again.
    bool WaitSteppedAside(int asked) {
        return waitUntil([&] {
            return m_stalledAsked.load() > asked && TransferBusy != 0 && Progress() && !Held() &&
                   !Progress()->isVisible();
        });
    }

    void MakeEdit(Edit edit) {
        if (edit == Edit::Level) TypeInto(COutputDlg::IDC_LEVEL, QStringLiteral("-12"));
        if (edit == Edit::BandGain) TypeInto(COutputDlg::kBandIds.gain + 3, QStringLiteral("5"));
    }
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
