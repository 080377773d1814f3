// Edits of the processor's system settings made while the start's read-back waits for them stand:
// the processor holds its answer to the read of the unit the user is about to change, the
// transfer's hold steps aside, the user changes the master volume, MUTE or the input mode in the
// main window with mouse and keys, and the answer comes. Afterwards the editor and the processor
// both hold the user's value; the read brought the processor's, which the user's replaced.
#include "tests/shell/SimAppFixture.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/value/NumEdit.h"
#include "link/TransferProgress.h"
#include "panels/GainDlg.h"
#include "platform/Clock.h"
#include "shell/DisplayDlg.h"

#include <QLineEdit>

#include <atomic>

using namespace shelltest;

namespace {

constexpr int InputSettingsUnit = 2;
constexpr int MasterUnit = 5;
constexpr int kProcessorMaster = 40;

enum class Edit { MasterVolume, Mute, InputMode };

struct Row {
    const char* name;
    bool usb;
    Edit edit;
};

int UnitOf(Edit edit) {
    return edit == Edit::InputMode ? InputSettingsUnit : MasterUnit;
}

// The edited field, in the editor's system units or the processor's.
int Field(const SystemUnit2Record& unit2, const SystemUnit5Record& unit5, Edit edit) {
    switch (edit) {
        case Edit::MasterVolume:
            return unit5.masterVolume.get();
        case Edit::Mute:
            return unit5.masterOn;
        case Edit::InputMode:
            return unit2.inputMode;
    }
    return 0;
}
int EditorField(Edit edit) {
    std::lock_guard lock(ModelMutex());
    return Field(SystemUnit2, SystemUnit5, edit);
}
int ProcessorField(const sim::SimDeviceState& s, Edit edit) {
    return Field(s.unit2, s.unit5, edit);
}

class SystemReadEdits : public SimAppFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        // The hold steps aside after 300 ms of the field's clock without a frame; the read of the
        // edited unit is answered once the edit is made.
        m_scale = platform::Clock::scale();
        platform::Clock::setScale(1.0);
        sim::SimDeviceState s = sim::SimDeviceState::Factory();
        s.unit5.masterOn = 1;
        s.unit5.masterVolume.set(kProcessorMaster);
        s.unit2.inputMode = 1;
        simulator.setState(s);
        const int unit = UnitOf(GetParam().edit);
        simulator.setLogger([this, unit](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
                r.channel == unit)
                ++m_heldAsked;
        });
        sim::FaultSpec spec;
        spec.fault = sim::SimFault::HeldReply;
        spec.count = 1;
        spec.blockType = BlockSystem;
        spec.channel = unit;
        spec.command = FrameCommandRead;
        simulator.addFault(spec);
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
        platform::Clock::setScale(m_scale);
    }

    CDisplayDlg* Progress() const { return dynamic_cast<CDisplayDlg*>(ProgressWindow.load()); }
    // The main window takes input (the hold that came back while the answers before the held
    // one came in has gone) and is the active window again.
    bool WaitInput() {
        if (!waitUntil([&] {
                return Progress() && !Progress()->Hold().IsHolding() && view->isEnabled();
            }))
            return false;
        app->MainFrame()->activateWindow();
        return QTest::qWaitForWindowActive(app->MainFrame());
    }

    void TypeMaster(const QString& text) {
        auto* edit = qobject_cast<CNumEdit*>(view->MasterStrip()->child(CGainDlg::IdValueEdit));
        ASSERT_NE(edit, nullptr);
        QLineEdit* line = edit->editControl();
        for (int attempt = 0; attempt < 3 && !line->hasFocus(); ++attempt)
            if (WaitInput()) Click(line);
        ASSERT_TRUE(line->hasFocus()) << "the master's field did not take the click";
        QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
        Type(text);
        Key(Qt::Key_Return);
    }
    void ClickMute() {
        auto* mute = qobject_cast<CBitButton*>(view->MasterStrip()->child(CGainDlg::IdMute));
        ASSERT_NE(mute, nullptr);
        ASSERT_TRUE(WaitInput());
        Click(mute);
    }
    // The input-mode list opened with the mouse and its second entry (Phone) clicked.
    void ChoosePhone() {
        CComBoxBtn* selector = view->InputModeSelector();
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(WaitInput());
        Click(selector);
        CDropList* list = selector->GetDropList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }, 5000)) << "the list never opened";
        const QPoint item = list->GetItemRect(1).toQRect().center();
        QWidget* popup = list->window();
        const QPoint there = list->mapTo(popup, item);
        QTest::mouseMove(popup->windowHandle(), there);
        QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, there);
        QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, there);
        pump();
    }
    void MakeEdit(Edit edit) {
        switch (edit) {
            case Edit::MasterVolume:
                TypeMaster(QStringLiteral("-25"));
                break;
            case Edit::Mute:
                ClickMute();
                break;
            case Edit::InputMode:
                ChoosePhone();
                break;
        }
    }

    std::atomic<int> m_heldAsked{0};
    double m_scale = 1.0;
};

}  // namespace

TEST_P(SystemReadEdits, TheUsersSystemEditStandsInTheEditorAndOnTheProcessor) {
    const Row& row = GetParam();
    StartApp(row.usb, [] {
        LinkTiming t = viewTiming();
        t.quietHoldMs = 300;
        return t;
    }());
    ASSERT_TRUE(waitUntil([&] {
        return m_heldAsked.load() > 0 && TransferBusy != 0 && Progress() &&
               !Progress()->Hold().IsHolding() && !Progress()->isVisible();
    })) << "the read of the unit never waited with the windows given back";

    ASSERT_NO_FATAL_FAILURE(MakeEdit(row.edit));
    const int edited = EditorField(row.edit);
    const int processors = ProcessorField(simulator.state(), row.edit);
    ASSERT_NE(edited, processors) << "the edit changed nothing";
    ASSERT_NE(TransferBusy, 0) << "the read ended before the edit was made";

    // The held answer comes; the read-back ends and the link settles.
    ReleaseHeld();
    const bool landed = waitUntil(
        [&] {
            return !TransferBusy && DeviceOnline && view->Engine().GetCount() == 0 &&
                   ProcessorField(simulator.state(), row.edit) == edited;
        },
        60000);
    EXPECT_TRUE(landed) << "the processor holds " << ProcessorField(simulator.state(), row.edit)
                        << ", the user set " << edited << "; the editor "
                        << EditorField(row.edit);
    pump();
    EXPECT_EQ(EditorField(row.edit), edited) << "the editor lost the user's value";
    // The master strip and the mode selector show it too.
    if (row.edit == Edit::Mute) {
        auto* mute = qobject_cast<CBitButton*>(view->MasterStrip()->child(CGainDlg::IdMute));
        EXPECT_EQ(mute->GetCheck() != 0, edited == 0) << "MUTE does not show the user's choice";
    }
    if (row.edit == Edit::InputMode) {
        EXPECT_EQ(view->InputModeSelector()->GetCurSel(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SystemReadEdits,
    ::testing::Values(Row{"TcpMasterVolume", false, Edit::MasterVolume},
                      Row{"TcpMute", false, Edit::Mute}, Row{"UsbMute", true, Edit::Mute},
                      Row{"TcpInputMode", false, Edit::InputMode}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
