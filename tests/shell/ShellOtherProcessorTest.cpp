// A kept loss belongs to the processor it was kept for. Car A's output 1 level is typed into the
// real field and acknowledged, A is lost (its cable pulled, or its network module gone), and a
// processor holding levels 400-407 answers next: A itself (its settings changed meanwhile, back
// on the same USB path or at the same address), or car B on another USB path, or at another
// port or address that the user connects to. A back with other settings asks the existing
// question, whose Yes puts the level back on A; B is only shown, the user told that the
// window's change was not applied to it, and nothing of A's reaches B whatever button is
// pressed.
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

// What answers after A was lost.
enum class Back {
    Same,          // A itself, where it was
    OtherPath,     // car B, plugged in on another USB path
    OtherPort,     // car B's module, on A's address at another port
    OtherAddress,  // car B's module, on another loopback address at A's port
};

struct Row {
    const char* name;
    bool network;  // A is reached over its network module, not over USB
    Back back;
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
        serverB.stop();
        linkB.reset();
    }

    // A goes away: its cable pulled, or its network module stopped. True once the user has been
    // told, the box has gone and the view shows no link.
    bool LoseA(const Row& row, const FirstButton& boxes) {
        if (row.network)
            StopServer();
        else
            device.setPresent(false);
        return waitUntil([&] {
            return !boxes.texts.isEmpty() && QApplication::activeModalWidget() == nullptr &&
                   !view->IsConnected();
        });
    }

    // Car B's module starts listening where the row puts it, the user's address and port become
    // that one (as the Advanced dialog's Apply takes them) and the user clicks Connect in the
    // window.
    void ConnectToB(const Row& row) {
        const bool otherAddress = row.back == Back::OtherAddress;
        const QString address =
            otherAddress ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1");
        QString error;
        ASSERT_TRUE(serverB.start(address, otherAddress ? serverPort : 0, &error))
            << error.toStdString();
        DeviceAddress.set(address);
        DevicePort = serverB.port();
        QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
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
    sim::SimTcpServer serverB{simB};
};

TEST_P(OtherProcessor, AKeptLossIsWeighedOnlyAgainstTheProcessorItWasKeptFor) {
    const Row row = GetParam();
    const bool other = row.back != Back::Same;
    StartView(!row.network, row.network);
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

    ASSERT_TRUE(LoseA(row, boxes));
    if (!row.network) {
        ASSERT_TRUE(waitUntil([&] { return LinkType == 0; }));
        QTest::qWait(100);  // unplugged long enough for the view to see it gone
    }
    if (other) {
        if (row.network)
            ConnectToB(row);
        else
            deviceB.setPresent(true);
    } else {
        // A comes back by itself: plugged in again, or its module answering the program's own
        // attempts to bring the link back.
        simulator.edit(OtherLevels);
        if (row.network)
            RestartServer();
        else
            device.setPresent(true);
    }
    const sim::SimDeviceState shownBefore = other ? simB.state() : simulator.state();
    ASSERT_TRUE(waitUntil([&] { return boxes.texts.size() >= 2; }, 60000))
        << "never told; boxes: " << boxes.texts.join(" | ").toStdString();
    if (row.network) {
        EXPECT_EQ(LinkType.load(), 2);
        EXPECT_TRUE(other ? serverB.hasClient() : server.hasClient());
    } else {
        EXPECT_EQ(DevicePath.get(), other ? deviceB.path() : device.path());
    }

    if (other) {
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
                         ::testing::Values(Row{"SameProcessorBack", false, Back::Same},
                                           Row{"AnotherProcessorOnAnotherPath", false,
                                               Back::OtherPath}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Network, OtherProcessor,
    ::testing::Values(Row{"SameProcessorBack", true, Back::Same},
                      Row{"AnotherProcessorOnAnotherPort", true, Back::OtherPort},
                      Row{"AnotherProcessorOnAnotherAddress", true, Back::OtherAddress}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
