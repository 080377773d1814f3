// A kept loss belongs to the processor it was kept for. Car A's output 1 level is typed into the
// real field and acknowledged, A's cable is pulled, and a processor holding levels 400-407 is
// plugged in: A itself (its settings changed meanwhile), or car B on another USB path. A back
// with other settings asks the existing question, whose Yes puts the level back on A; B is only
// shown, the user told that the window's change was not applied to it, and nothing of A's
// reaches B whatever button is pressed.
#include "tests/shell/ShellTestSupport.h"

#include "controls/value/NumEdit.h"
#include "panels/OutputDlg.h"
#include "platform/Resources.h"
#include "shell/ViewGlobals.h"

#include <QLineEdit>

#include <cstring>

using namespace shelltest;

namespace {

// Every message box while it lives, its first button clicked (Yes of a question, OK otherwise).
class FirstButton : public QObject {
public:
    FirstButton() { qApp->installEventFilter(this); }
    ~FirstButton() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(watched);
        if (!box) return false;
        if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
            texts << label->text();
        QPointer<CMessageBox> alive(box);
        QTimer::singleShot(0, box, [alive] {
            if (!alive) return;
            if (platform::DialogItem* button = alive->item(platform::IDOK);
                button && button->isVisible())
                button->click();
            else
                alive->endDialog(platform::IDYES);
        });
        return false;
    }
};

// The other settings: every output's level 400-407.
void OtherLevels(sim::SimDeviceState& s) {
    for (int o = 0; o < OutputBlockCount; ++o)
        s.current.outputs[o].level.set(static_cast<std::uint16_t>(400 + o));
}

QString Text(int id, int count) {
    return platform::Resources::global().string(id, platform::Language::English).arg(count);
}

struct Row {
    const char* name;
    bool otherPath;  // the processor plugged in is car B, on another USB path
};
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class OtherProcessor : public SimViewFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        // The change scan's polls of whichever processor is open.
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
        simB.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
        simB.setState([] {
            sim::SimDeviceState s = sim::SimDeviceState::Factory();
            OtherLevels(s);
            return s;
        }());
        deviceB.setPresent(false);
        linkB = std::make_unique<sim::SimHidLink>(simB, deviceB, false);
        bus.add(&deviceB);
    }
    void TearDown() override {
        simulator.setLogger({});
        simB.setLogger({});
        SimViewFixture::TearDown();
        linkB.reset();
    }

    QLineEdit* LevelField() {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(COutputDlg::IDC_LEVEL));
        return edit ? edit->editControl() : nullptr;
    }

    // The editor holds `s`'s outputs and inputs, and the window takes input again.
    bool ShowsAndTakesInput(const sim::SimDeviceState& s) {
        return waitUntil(
            [&] {
                const PresetImage e = view->GetData()->EditorImage();
                return view->IsConnected() && DeviceOnline && TransferBusy == 0 &&
                       view->isEnabled() && !TransferHolds() &&
                       QApplication::activeModalWidget() == nullptr &&
                       std::memcmp(&e.outputs, &s.current.outputs, sizeof e.outputs) == 0;
            },
            60000);
    }

    sim::Kq715Simulator simB;
    platform::FakeHidDevice deviceB{QStringLiteral("fake-hid:kq715-b")};
    std::unique_ptr<sim::SimHidLink> linkB;
};

TEST_P(OtherProcessor, AKeptLossIsWeighedOnlyAgainstTheProcessorItWasKeptFor) {
    const Row row = GetParam();
    StartView(true, false);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    FirstButton boxes;

    // Output 1's level typed into its field and committed with Return, acknowledged by A.
    QLineEdit* level = LevelField();
    ASSERT_NE(level, nullptr);
    QApplication::setActiveWindow(view->window());
    level->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return level->hasFocus(); }));
    level->selectAll();
    QTest::keyClicks(level, QStringLiteral("-10"));
    QTest::keyClick(level, Qt::Key_Return);
    SettleLink();
    const std::uint16_t typed = view->GetData()->EditorImage().outputs[0].level.get();
    ASSERT_EQ(simulator.state().current.outputs[0].level.get(), typed) << "A never took the level";
    ASSERT_NE(typed, 400);

    device.setPresent(false);
    ASSERT_TRUE(waitUntil([&] { return !view->IsConnected() && LinkType == 0; }));
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    QTest::qWait(100);  // unplugged long enough for the view to see it gone
    if (row.otherPath) {
        deviceB.setPresent(true);
    } else {
        simulator.edit(OtherLevels);
        device.setPresent(true);
    }
    const sim::SimDeviceState shownBefore = row.otherPath ? simB.state() : simulator.state();
    ASSERT_TRUE(waitUntil([&] { return boxes.texts.size() >= 2; }, 60000))
        << "never told; boxes: " << boxes.texts.join(" | ").toStdString();
    EXPECT_EQ(DevicePath.get(), row.otherPath ? deviceB.path() : device.path());

    if (row.otherPath) {
        // B is shown as it is, and A's level never reaches it, although Yes was pressed.
        ASSERT_TRUE(ShowsAndTakesInput(shownBefore));
        SettleLink();
        // Told once, in the other-device words, of the user's one level: the speaker type A's
        // settings read cleared as a duplicate, which A acknowledged, is nobody's change.
        EXPECT_EQ(boxes.texts.join(" | ").toStdString(),
                  "Connection failure! | " + Text(6411, 1).toStdString());
        EXPECT_EQ(simB.state().current.outputs[0].level.get(), 400);
        EXPECT_TRUE(ShowsAndTakesInput(simB.state()));
        // A was never written after its loss.
        EXPECT_EQ(simulator.state().current.outputs[0].level.get(), typed);
    } else {
        // A back with other settings: the existing question, and its Yes puts the level back.
        ASSERT_TRUE(waitUntil(
            [&] { return simulator.state().current.outputs[0].level.get() == typed; }, 60000));
        SettleLink();
        EXPECT_EQ(boxes.texts.join(" | ").toStdString(),
                  "Connection failure! | " + Text(6401, 1).toStdString());
        EXPECT_TRUE(ShowsAndTakesInput(simulator.state()));
        EXPECT_EQ(simulator.state().current.outputs[1].level.get(), 401);
    }
}

INSTANTIATE_TEST_SUITE_P(Usb, OtherProcessor,
                         ::testing::Values(Row{"SameProcessorBack", false},
                                           Row{"AnotherProcessorOnAnotherPath", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
