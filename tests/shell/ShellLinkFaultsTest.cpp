// The main view against a processor that goes wrong and stays wrong: a lost link is reported
// once and brought back quietly, at a steady pace, the connect button showing the program offline
// until the processor answers again; and a view closed while a failure message
// is up is not touched again when the message returns.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/XPButton.h"
#include "link/LinkTiming.h"
#include "platform/Clock.h"

using namespace shelltest;

namespace {

constexpr int OnlineBitmap = 8743;  // the connect button's linked face (English)

class ViewLinkFaults : public SimViewFixture {
protected:
    // A network view that looks for a lost module again every `retryMs` clock ms.
    void StartNetworkView(int retryMs) {
        device.setPresent(false);
        fake->answer = platform::PingResult::Answered;
        CLinkServices services;
        services.hid = &bus;
        services.net = fake->services(fake);
        services.timing = viewTiming();
        services.timing.quietReconnectMs = retryMs;
        services.devicePollMs = 20;
        document = std::make_unique<CLTM372Doc>();
        view = std::make_unique<CLTM372View>(document.get(), nullptr, std::move(services));
        view->OnInitialUpdate();
        view->show();
    }
};

// Runs `action` inside the event loop of the first message box that shows `text`, before the box
// is answered.
class InsideBox : public QObject {
public:
    InsideBox(QString text, std::function<void()> action)
        : m_text(std::move(text)), m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~InsideBox() override { qApp->removeEventFilter(this); }
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done || event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(watched);
        if (!box) return false;
        platform::DialogItem* label = box->item(CMessageBox::TextControlId);
        if (!label || label->text() != m_text) return false;
        done = true;
        // Queued before the watchers' answers, so it runs while the box is still up.
        QTimer::singleShot(0, this, m_action);
        return false;
    }

private:
    QString m_text;
    std::function<void()> m_action;
};

}  // namespace

TEST_F(ViewLinkFaults, AViewClosedWhileAFailureMessageIsUpIsNotUsedAgain) {
    struct Case {
        const char* name;
        bool firmware;      // the link is lost during a firmware update
        const char* inBox;  // the box during which the view goes
    };
    for (const Case& c : {Case{"connection failure", false, "Connection failure!"},
                          Case{"firmware failure", true,
                               "The firmware update failed\nPlease Update the Firmware!"}}) {
        SCOPED_TRACE(c.name);
        resetProcessState();
        simulator.clearFaults();
        StartView(false, true);
        ASSERT_TRUE(WaitOnline());
        InsideBox closeTheProgram(QString::fromLatin1(c.inBox), [this] {
            view.reset();
            document.reset();
        });
        if (c.firmware) FirmwareMode = 1;
        // The processor drops every connection: the worker gives up after its send attempts.
        simulator.addFault({sim::SimFault::DropConnection, -1});
        view->GetData()->GetOutput(0)->SetLevel(123);  // something to send
        ASSERT_TRUE(waitUntil([&] { return view == nullptr; }, 20000));
        // Whatever was still queued for the view has nowhere to go.
        QTest::qWait(50);
        EXPECT_TRUE(closeTheProgram.done);
    }
}

TEST_F(ViewLinkFaults, AProcessorThatStaysFaultyIsReportedOnceAndReconnectedQuietly) {
    // The pace, 50 s of the field's clock (half a second here), is long against what an attempt
    // itself takes on a busy machine, which the gaps below include.
    constexpr int kPaceMs = 50000;
    StartNetworkView(kPaceMs);
    ASSERT_TRUE(WaitOnline());
    ASSERT_EQ(LinkType.load(), 2);
    MessageBoxWatcher boxes;
    // Every request from now on loses the connection.
    simulator.addFault({sim::SimFault::DropConnection, -1});
    view->GetData()->GetOutput(0)->SetLevel(200);  // something to send

    // Four quiet reconnects, a pace apart, on the program's clock (which its pace follows).
    std::vector<double> reconnects;  // clock ms of each quiet reconnect
    int onlineFaces = 0;
    waitUntil(
        [&] {
            if (view->QuietReconnects() > static_cast<int>(reconnects.size()))
                reconnects.push_back(platform::Clock::nowMs());
            if (boxes.count("Connection failure!") > 0 &&
                view->ConnectButton()->ChooseBitmap() == OnlineBitmap)
                ++onlineFaces;
            return reconnects.size() >= 4;
        },
        30000);
    EXPECT_EQ(boxes.count("Connection failure!"), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    // It kept trying at a steady pace: the wait does not grow (doubling waits would make the
    // last gap eight times the first), so the processor is found soon whenever it recovers.
    ASSERT_GE(reconnects.size(), 4u);
    const double firstGap = reconnects[1] - reconnects[0];
    const double lastGap = reconnects[3] - reconnects[2];
    EXPECT_LT(lastGap, 2 * firstGap + kPaceMs) << firstGap << " then " << lastGap;
    EXPECT_TRUE(view->ReconnectingQuietly());
    // The button never showed the program linked meanwhile.
    EXPECT_EQ(onlineFaces, 0);
    EXPECT_EQ(DeviceOnline.load(), 0);
    view->grab().save(screensFolder() + "/mainview_quiet_reconnect.png");

    // The processor is well again: the link comes back by itself, without a word.
    simulator.clearFaults();
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), OnlineBitmap);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(view->ReconnectingQuietly());

    // A new loss is a new message. (Four drops: the worker reconnects by itself, which reads the
    // processor back and so starts its count of attempts again once, and gives up when that
    // read-back's first request is dropped at each of its attempts.)
    simulator.addFault({sim::SimFault::DropConnection, 4});
    view->GetData()->GetOutput(0)->SetLevel(201);
    EXPECT_TRUE(waitUntil([&] { return boxes.count("Connection failure!") == 2; }, 20000));
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(boxes.count("Connection failure!"), 2);
}
