// A way back reads the processor back while the main window stays the user's: after a drop the
// I/O worker bridged, and after "Connection failure!" once the program has reconnected by
// itself, a click on a real control (through the window system's input path) during the
// read-back reaches the control, a line in the window says the processor is being read back (in
// the language chosen, whole, over no control), and afterwards the edit stands in the editor and
// on the processor, with no box calling it lost. After a cut read-back the line saying the
// preset is incomplete gives its place to the read-back's while that runs. The read-back's line
// goes with its read-back, however that ends (its last answer taken, the link closed part way):
// no event finds it showing once no read-back runs.
#include "tests/shell/SimAppFixture.h"

#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "panels/OutputDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <utility>

using namespace shelltest;

namespace {

enum class Way {
    Bridged,                 // the connection drops instead of a status reply; the worker bridges
    AfterConnectionFailure,  // the module goes away, the link is lost and told, the module is
                             // back and the program reconnects by itself
    AfterCutReadBack,        // the same, the module gone part way through a read-back the
                             // program asked for: the window says its preset is incomplete
    WayBackCut,              // the same, the module gone again part way through the way back's
                             // own read-back, and back once more
};

// Looks at the read-back line at every event the application delivers, from the line's first
// showing on: an event that finds it showing while no read-back runs any more is counted.
class ReadBackLineWatch : public QObject {
public:
    ReadBackLineWatch(QString text, std::function<bool()> running)
        : m_text(std::move(text)), m_running(std::move(running)) {
        qApp->installEventFilter(this);
    }
    ~ReadBackLineWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;     // times the line showed
    int outlived = 0;  // events that found it showing after its read-back had ended

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && label->text() == m_text) {
                m_line = label;
                ++shown;
            }
        }
        if (m_line && m_line->isVisible() && !m_running()) ++outlived;
        return false;
    }

private:
    const QString m_text;
    const std::function<bool()> m_running;
    QPointer<QLabel> m_line;
};

struct Row {
    const char* name;
    Way way;
    bool chinese;
    const char16_t* line;  // what the window says while it reads the processor back
};

class WayBackWindow : public SimAppFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartApp(false, viewTiming()));
        ASSERT_TRUE(WaitOnline());
        if ((ChineseUi != 0) != GetParam().chinese) view->ToggleLanguage(1);
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
                r.channel == StatusPollCommand)
                ++m_polls;
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
    }

    // The visible line with `text`, or null.
    QLabel* Shown(const QString& text) const {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return label;
        return nullptr;
    }
    // The line saying the processor is read back.
    QLabel* Line() const { return Shown(QString::fromUtf16(GetParam().line)); }
    // The line saying the window's preset is not wholly the processor's.
    QLabel* IncompleteLine() const {
        return Shown(
            GetParam().chinese
                ? QStringLiteral("读取未完成：当前场景部分数据不是设备中的数据")
                : QStringLiteral("Read-back incomplete: part of this preset is not the device's"));
    }
    // The polarity of the output the panel shows, in the editor and on the processor.
    int EditorPolarity() const {
        return view->GetData()->EditorImage().outputs[CurrentOutputIndex].polarity;
    }
    int ProcessorPolarity() {
        return simulator.state().current.outputs[CurrentOutputIndex].polarity;
    }
    QWidget* PolarityButton() const { return view->OutputPanel()->child(COutputDlg::IDC_POLARITY); }

    // Everything marked so far has reached the processor (two status polls after the queue ran
    // empty, twice).
    bool Settle() {
        for (int round = 0; round < 2; ++round) {
            pump();
            if (!waitUntil([&] { return view->Engine().GetCount() == 0; })) return false;
            const int polls = m_polls.load();
            if (!waitUntil([&] { return m_polls.load() >= polls + 2; })) return false;
        }
        return true;
    }

    // The line reads whole inside the window and covers none of the window's controls.
    void ExpectLineInPlace(const QLabel* line) {
        const QRect place = line->geometry();
        EXPECT_TRUE(view->rect().contains(place)) << "the line runs out of the window";
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), place.width())
            << "the line is cut off";
        for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == line || !w->isVisible()) continue;
            EXPECT_FALSE(place.intersects(w->geometry()))
                << "the line lies over " << w->metaObject()->className() << " "
                << w->objectName().toStdString();
        }
    }

    std::atomic<int> m_polls{0};
};

}  // namespace

TEST_P(WayBackWindow, AClickDuringTheReadBackReachesTheControlAndItsEditStands) {
    const Row& row = GetParam();
    ASSERT_TRUE(Settle());
    const int before = EditorPolarity();
    ASSERT_EQ(ProcessorPolarity(), before);
    ASSERT_TRUE(PolarityButton() && PolarityButton()->isVisible());
    MessageBoxWatcher boxes(platform::IDNO);
    ReadBackLineWatch watch(QString::fromUtf16(row.line), [&] { return view->TransferRunning(); });

    // The outputs' read-back replies come slowly, so that the user has time to act meanwhile.
    const auto slowReadBack = [&] {
        simulator.addFault(
            {sim::SimFault::SlowReply, -1, 0, 400, BlockOutput, -1, FrameCommandRead});
    };
    if (row.way == Way::Bridged) {
        const int accepted = server.clientsAccepted();
        slowReadBack();
        simulator.addFault(
            {sim::SimFault::DropConnection, 1, 0, 0, BlockSystem, StatusPollCommand});
        ASSERT_TRUE(waitUntil([&] { return server.clientsAccepted() > accepted; }, 60000));
    } else {
        const std::uint16_t port = server.port();
        if (row.way == Way::AfterCutReadBack) {
            // The read-back has brought its first blocks and waits for output 4's, which the
            // module never sends: it goes away first.
            slowReadBack();
            simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, 3});
            const unsigned blocks = view->Engine().EditorBlocksRead();
            view->ReadPresetFromDevice(0);
            ASSERT_TRUE(waitUntil([&] { return simulator.heldCount() > 0; }));
            ASSERT_GT(view->Engine().EditorBlocksRead(), blocks);
        }
        server.stop();
        ReleaseHeld();
        // Told once ("Connection failure!", in the language chosen).
        ASSERT_TRUE(waitUntil([&] { return boxes.boxes.size() == 1; }, 60000));
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        if (row.way == Way::AfterCutReadBack) {
            ASSERT_TRUE(waitUntil([&] { return IncompleteLine() != nullptr; }))
                << "the cut read-back left no word";
        }
        if (row.way == Way::WayBackCut) {
            // The program's way back reads the processor back and waits for output 4's answer,
            // which the module never sends: it goes away again first.
            simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, 3});
            QString error;
            ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), port, &error))
                << error.toStdString();
            ASSERT_TRUE(waitUntil([&] { return simulator.heldCount() > 0; }, 60000));
            EXPECT_TRUE(Line()) << "nothing says the processor is being read back";
            server.stop();
            ReleaseHeld();
            ASSERT_TRUE(waitUntil([&] { return !view->IsConnected(); }, 60000));
            EXPECT_FALSE(Line()) << "the line stays after the link closed";
        }
        // A cut read-back's slow replies go on.
        if (row.way != Way::AfterCutReadBack) slowReadBack();
        QString error;
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), port, &error)) << error.toStdString();
    }
    // The way back's read-back runs.
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected() && TransferBusy != 0; }, 60000));

    QLabel* line = Line();
    EXPECT_TRUE(line) << "nothing says the processor is being read back";
    if (line) ExpectLineInPlace(line);
    Click(PolarityButton());
    EXPECT_NE(EditorPolarity(), before) << "the click did not reach the polarity button";
    EXPECT_NE(TransferBusy.load(), 0) << "the read-back was over before the click";

    ASSERT_TRUE(WaitOnline());
    simulator.clearFaults();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Line()) << "the line stays after the read-back";
    EXPECT_FALSE(IncompleteLine()) << "the preset read whole is still called incomplete";
    EXPECT_NE(EditorPolarity(), before) << "the edit made during the read-back was undone";
    EXPECT_EQ(ProcessorPolarity(), EditorPolarity()) << "the edit never reached the processor";
    EXPECT_EQ(CountToldOtherSettings(boxes.texts()), -1)
        << "the user was told of lost changes: " << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.boxes.size(), row.way == Way::Bridged ? 0u : 1u)
        << boxes.texts().join(" | ").toStdString();
    EXPECT_GE(watch.shown, row.way == Way::WayBackCut ? 2 : 1);
    EXPECT_EQ(watch.outlived, 0) << "events found the line showing after its read-back had ended";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WayBackWindow,
    ::testing::Values(
        Row{"BridgedDrop_English", Way::Bridged, false, u"Reading back the processor..."},
        Row{"BridgedDrop_Chinese", Way::Bridged, true, u"正在读回设备数据..."},
        Row{"AfterConnectionFailure_English", Way::AfterConnectionFailure, false,
            u"Reading back the processor..."},
        Row{"AfterConnectionFailure_Chinese", Way::AfterConnectionFailure, true,
            u"正在读回设备数据..."},
        Row{"AfterCutReadBack_English", Way::AfterCutReadBack, false,
            u"Reading back the processor..."},
        Row{"AfterCutReadBack_Chinese", Way::AfterCutReadBack, true, u"正在读回设备数据..."},
        Row{"WayBackCut_English", Way::WayBackCut, false, u"Reading back the processor..."},
        Row{"WayBackCut_Chinese", Way::WayBackCut, true, u"正在读回设备数据..."}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
