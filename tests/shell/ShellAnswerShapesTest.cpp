// Processors that answer in shapes the program does not ask for: an acknowledgement repeated, an
// answer under another slot, an acknowledgement where data is due, acknowledgements without an
// address. Either the program settles with the processor and every edit reaches it, or the user
// is told once and has the window back; never a link that reconnects and reads back by itself for
// as long as the program runs.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/SaveDlg.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "panels/OutputDlg.h"
#include "shell/LoadSaveDlg.h"

#include <QLineEdit>
#include <QTest>

#include <cstring>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");

sim::FaultSpec Shape(sim::SimFault fault, int command, int blockType, int channel, int count = -1) {
    sim::FaultSpec spec;
    spec.fault = fault;
    spec.count = count;
    spec.command = command;
    spec.blockType = blockType;
    spec.channel = channel;
    return spec;
}

class AnswerShapes : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    // Online over the network with the answer wait given, and a cycle limit as long: a silence
    // the program bridges is one the processor's answers made.
    void ComeOnline(int receiveTimeoutMs) {
        LinkTiming timing = viewTiming();
        // As long as the answer wait: a closed connection is found by the cycle's limit.
        timing.netCycleLimitSeconds = receiveTimeoutMs / 1000;
        timing.netReceiveTimeoutMs = receiveTimeoutMs;
        StartView(false, true, timing);
        ASSERT_TRUE(WaitOnline());
        SettleLink();
    }
    // An answer wait no loaded machine overruns, where only the program's settling counts ...
    static constexpr int kPatient = 5000000;
    // ... and the view tests' usual one, where the program must give up on a request.
    static constexpr int kUsual = 50000;

    void EditLevels(int seed) {
        for (int o = 0; o < 6; ++o) view->GetData()->GetOutput(o)->SetLevel(300 + seed + 11 * o);
    }

    // Online, the processor acknowledges every write under another unit from now on, and the
    // user switches output 1 off on the output panel.
    void ClickAWriteThatIsAcknowledgedElsewhere() {
        MessageBoxWatcher boxes;
        simulator.addFault(Shape(sim::SimFault::OtherUnit, FrameCommandWrite, -1, -1));
        QWidget* onOff = view->OutputPanel()->child(COutputDlg::IDC_ON_OFF);
        ASSERT_NE(onOff, nullptr);
        QTest::mouseClick(onOff, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 120000))
            << LinkStateText(0, 0);
        const int connections = server.clientsAccepted();
        const int requests = simulator.requestCount();

        // Half an hour of the program's clock: the quiet reconnect, every two seconds of it,
        // would have brought the link back and lost it again many times over.
        const double until = platform::Clock::nowMs() + 30 * 60 * 1000;
        waitUntil([&] { return platform::Clock::nowMs() >= until; }, 600000);
        EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(view->IsConnected(), 0);
        EXPECT_EQ(server.clientsAccepted(), connections) << "no connection made again";
        EXPECT_EQ(simulator.requestCount(), requests) << "nothing sent after the link ended";
        EXPECT_TRUE(view->isEnabled());
    }

    // The editor's preset (outputs and inputs) is the processor's.
    bool EditorIsProcessor() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        return std::memcmp(&CurrentImage.outputs, &s.current.outputs, sizeof s.current.outputs) ==
                   0 &&
               std::memcmp(&CurrentImage.inputs, &s.current.inputs, sizeof s.current.inputs) == 0;
    }

    void ClickView(int id) {
        QWidget* button = view->child(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Stores the editor into `memory` with the Store button, the memory dialog and the name box.
    void StoreThroughTheView(int memory, const QString& name) {
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            QTest::mouseClick(dlg->MemoryButton(memory), Qt::LeftButton, {}, QPoint(20, 20));
            QPointer<CLoadSaveDlg> alive(dlg);
            waitUntil([alive] { return !alive || (TransferBusy == 0 && alive->isEnabled()); });
            if (alive) QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        steps.on<CSaveDlg>([&](CSaveDlg* dlg) {
            dlg->NameEdit()->setText(name);
            dlg->item(platform::IDOK)->click();
        });
        ClickView(CLTM372View::IDC_STORE);
        EXPECT_TRUE(steps.done());
    }
};

}  // namespace

TEST_F(AnswerShapes, AProcessorThatAnswersInAnotherShapeSettlesAndTakesEveryEdit) {
    // Each shape acts on every request it names, from the moment the program is online: the
    // status poll, which the program sends whenever it has nothing else to send, and every write.
    struct Row {
        const char* name;
        sim::FaultSpec shape;
    };
    const Row rows[] = {
        {"the status poll answered under slot 1",
         Shape(sim::SimFault::OtherSlot, FrameCommandRead, BlockSystem, StatusPollCommand)},
        {"the status poll answered under another unit",
         Shape(sim::SimFault::OtherUnit, FrameCommandRead, BlockSystem, StatusPollCommand)},
        {"the status poll acknowledged", Shape(sim::SimFault::AcknowledgeInstead, FrameCommandRead,
                                               BlockSystem, StatusPollCommand)},
        {"every acknowledgement without an address",
         Shape(sim::SimFault::AddresslessAck, FrameCommandWrite, -1, -1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        MessageBoxWatcher boxes;
        ComeOnline(kPatient);
        const int connections = server.clientsAccepted();
        simulator.addFault(row.shape);
        for (int round = 0; round < 3; ++round) {
            EditLevels(round * 5);
            SettleLink();
        }
        EXPECT_TRUE(EditorIsProcessor()) << "every edit reached the processor";
        EXPECT_EQ(server.clientsAccepted(), connections) << "no silence bridged";
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(" | ").toStdString();
        EXPECT_TRUE(view->isEnabled());
    }
}

// The processor carries out every write and acknowledges it under another unit: it is there and
// answers, only never a write. The user's click ends the link once, with one message; nothing
// afterwards brings the link back to fail again, nor says anything more.
TEST_F(AnswerShapes, WritesAcknowledgedUnderAnotherUnitEndTheLinkOnceWithOneMessageOverTcp) {
    ComeOnline(kUsual);
    ClickAWriteThatIsAcknowledgedElsewhere();
}

TEST_F(AnswerShapes, WritesAcknowledgedUnderAnotherUnitEndTheLinkOnceWithOneMessageOverUsb) {
    // Each of the write's three attempts waits three seconds of real time at the tests' clock
    // scale for its own answer, so that they end well inside the span the test watches.
    LinkTiming timing = viewTiming();
    timing.replyWaitMs = 300000;
    StartView(true, false, timing);
    ASSERT_TRUE(WaitOnline());
    SettleLink();
    ClickAWriteThatIsAcknowledgedElsewhere();
}

TEST_F(AnswerShapes, AStoreWithARepeatedAcknowledgementAndAResendStoresEveryBlock) {
    // Input 1's acknowledgement comes again just ahead of input 2's answer, which asks for input
    // 2 again: the repeat is input 1's, and input 2 is stored once it is sent again.
    MessageBoxWatcher boxes;
    ComeOnline(kPatient);
    // Inputs the memory does not hold yet, so that an input left unstored shows.
    for (int i = 0; i < 4; ++i) view->GetData()->GetMusicIn(i)->SetLevel(40 + 9 * i);
    EditLevels(7);
    SettleLink();
    simulator.addFault(
        Shape(sim::SimFault::DuplicateReply, FrameCommandWrite, BlockMusicInput, 0, 1));
    simulator.addFault(Shape(sim::SimFault::Resend, FrameCommandWrite, BlockMusicInput, 1, 1));
    StoreThroughTheView(2, QStringLiteral("Shapes"));
    SettleLink();
    EXPECT_TRUE(simulator.faults().empty()) << "both shapes were shown";

    const sim::SimDeviceState s = simulator.state();
    std::lock_guard lock(ModelMutex());
    const PresetImage& memory = s.memories[1];
    for (std::size_t i = 0; i < std::size(memory.inputs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&memory.inputs[i], &CurrentImage.inputs[i], sizeof memory.inputs[i]),
                  0);
    }
    EXPECT_EQ(std::memcmp(&memory.outputs, &CurrentImage.outputs, sizeof memory.outputs), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory.name), "Shapes");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(" | ").toStdString();
}

TEST_F(AnswerShapes, ABlockAnsweredByAnAcknowledgementEndsTheLinkOnceAndGivesTheWindowBack) {
    // Online, then every read of output 4 is acknowledged instead of answered, and the module
    // drops its connection once: the way back's read-back can never finish. The program tries
    // the block with its usual attempts, then tells the user once; its own attempts afterwards
    // say nothing more and leave the window to the user.
    MessageBoxWatcher boxes;
    ComeOnline(kUsual);
    simulator.addFault(Shape(sim::SimFault::AcknowledgeInstead, FrameCommandRead, BlockOutput, 3));
    simulator.addFault(
        Shape(sim::SimFault::DropConnection, FrameCommandRead, BlockSystem, StatusPollCommand, 1));
    const int connections = server.clientsAccepted();
    // Counted in connections: a silent cycle makes a new one for every read-back it starts.
    ASSERT_TRUE(waitUntil(
        [&] {
            return boxes.count(kConnectionFailure) == 1 ||
                   server.clientsAccepted() > connections + 8;
        },
        120000))
        << LinkStateText(0, connections);
    EXPECT_EQ(boxes.count(kConnectionFailure), 1)
        << server.clientsAccepted() - connections << " connections without a word";

    // The program's own attempts go on at their pace, without a word, leaving the window be.
    const int after = server.clientsAccepted();
    ASSERT_TRUE(waitUntil([&] { return server.clientsAccepted() >= after + 2; }, 120000))
        << LinkStateText(0, after);
    ASSERT_TRUE(waitUntil([&] { return view->isEnabled(); }, 120000));
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(AnswerShapes, AWriteThatOnlyGotAnotherRequestsAnswerIsSentAgain) {
    // The processor carries out a level's write and answers it, once, with the answer its
    // previous request got. The write's own answer never comes; but the processor answered, so
    // it is there: once the reply wait is over the write goes again and is answered. The link is
    // neither ended (over USB) nor bridged by a reconnect (over the network), and the user is
    // told nothing.
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "network");
        TearDown();
        SetUp();
        MessageBoxWatcher boxes;
        // The write's own answer is waited for three seconds of real time at the tests' clock
        // scale, on either link.
        LinkTiming timing = viewTiming();
        timing.replyWaitMs = 300000;
        timing.netReceiveTimeoutMs = 300000;
        timing.netCycleLimitSeconds = 300;
        CurrentOutputIndex = 0;  // the output panel shows output 1
        StartView(usb, !usb, timing);
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        const int connections = server.clientsAccepted();
        const int opens = device.openCount();
        const int output = 0;
        const std::uint16_t before = simulator.state().current.outputs[output].level.get();
        simulator.addFault(
            Shape(sim::SimFault::PreviousReply, FrameCommandWrite, BlockOutput, output, 1));
        // Another level on each link: the simulated processor keeps the first one's.
        TypeIntoOutputPanel(COutputDlg::IDC_LEVEL,
                            usb ? QStringLiteral("-17") : QStringLiteral("-19"));
        SettleLink();
        ASSERT_NE(view->GetData()->GetOutput(output)->GetLevel(), before) << "nothing typed";

        EXPECT_TRUE(simulator.faults().empty()) << "the write was answered with another answer";
        EXPECT_EQ(simulator.state().current.outputs[output].level.get(),
                  view->GetData()->GetOutput(output)->GetLevel())
            << "the level reached the processor";
        EXPECT_TRUE(EditorIsProcessor());
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(device.openCount(), opens) << "the USB link was not ended and opened again";
        EXPECT_EQ(server.clientsAccepted(), connections) << "no reconnect bridged the write";
        EXPECT_TRUE(ProgramOnline(*view)) << ProgramOnlineText(*view);
    }
}
