#pragma once
// Shared pieces of the shell tests: a watcher that reads and closes every message box the program
// shows, a chooser for pop-up menus, a HID bus of several fake devices, and a fixture that runs
// the main view against the simulated processor over the fake HID device or loopback TCP.
#include "tests/link/FirmwareTestSupport.h"
#include "tests/link/NetTestSupport.h"
#include "tests/support/WaitScale.h"

#include "controls/skin/Show_Link.h"
#include "controls/value/NumEdit.h"
#include "link/ClientSocket.h"
#include "link/ConnectionManager.h"
#include "link/FirmwareTransfer.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/DataDefine.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "platform/FakeHidDevice.h"
#include "platform/PostedMessages.h"
#include "platform/QtTranslations.h"
#include "platform/RegKey.h"
#include "platform/Resources.h"
#include "platform/ScriptedAnswers.h"
#include "shell/DisplayDlg.h"
#include "shell/LTM372Doc.h"
#include "shell/LTM372View.h"
#include "shell/MessageBox.h"
#include "shell/ViewGlobals.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// Runs the event loop until done() or the real-time limit (longer in a slower sanitizer build);
// returns done()'s last answer.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 30000) {
    limitMs = testsupport::ScaledWaitMs(limitMs);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

// Whether the program still moves towards the processor: since the last look, a request other
// than the status poll reached the simulated processor, or a connection was made. A start or a way
// back on a machine with every core busy may take minutes of real time; a program that asks for
// nothing, or for nothing but the status, has stopped on its way.
class LinkProgress {
public:
    LinkProgress(const sim::Kq715Simulator& simulator, std::function<int()> connections)
        : m_simulator(simulator),
          m_connections(std::move(connections)),
          m_requests(simulator.requestCount()),
          m_connected(m_connections()) {}

    bool Moved() {
        const int requests = m_simulator.requestCount();
        const int connected = m_connections();
        bool moved = connected != m_connected;
        if (requests != m_requests) {
            const std::vector<sim::SimExchange> h = m_simulator.history();
            const std::size_t fresh =
                std::min(h.size(), static_cast<std::size_t>(requests - m_requests));
            for (std::size_t i = h.size() - fresh; i < h.size() && !moved; ++i) {
                const sim::SimRequest& r = h[i].request;
                moved = !(r.command == FrameCommandRead && r.blockType == BlockSystem &&
                          r.channel == StatusPollCommand);
            }
        }
        m_requests = requests;
        m_connected = connected;
        return moved;
    }

private:
    const sim::Kq715Simulator& m_simulator;
    std::function<int()> m_connections;
    int m_requests;
    int m_connected;
};

// Runs the event loop until done(), for as long as the link moves: gives up once it has stood
// still for stillMs of real time (longer in a slower sanitizer build), or at capMs in any case.
// Returns done()'s last answer.
inline bool waitWhileMoving(const std::function<bool()>& done, LinkProgress& progress,
                            int stillMs = 60000, int capMs = 600000) {
    stillMs = testsupport::ScaledWaitMs(stillMs);
    QElapsedTimer still;
    still.start();
    return waitUntil(
               [&] {
                   if (done()) return true;
                   if (progress.Moved()) still.restart();
                   return still.elapsed() > stillMs;
               },
               capMs) &&
           done();
}

// Whether a transfer takes the windows now. A drop the I/O worker bridges while the user is in a
// dialog brings a read-back, whose hold takes every window up, the dialog included: a click then
// goes nowhere, as it should, so a test that clicks once waits until this is false.
inline bool TransferHolds() {
    if (TransferBusy != 0) return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CDisplayDlg*>(w); d && d->Hold().IsHolding()) return true;
    return false;
}

// A transfer holds the program's windows: they take no input from the user. A transfer that has
// stepped aside while it waits for the processor holds nothing (it still refuses a store or a
// recall, with its message).
inline bool WindowsHeld() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CDisplayDlg*>(w); d && d->Hold().IsHolding() && !d->IsQuiet())
            return true;
    return false;
}

// The longest stretch of the program's clock in which a transfer held the windows while the
// processor sent nothing. Sampled on the user-interface thread every 2 ms (also inside modal
// loops) and whenever the view is enabled or disabled; the replies are stamped on the
// simulator's thread as they leave (NoteReply, any thread).
//
// What is counted is the time in which the program could have let go: a stretch in which the
// user-interface thread did not run at all (a test process the machine left without a core for a
// while) counts as MaxCountedGapMs of real time, however long it was. A hold the program keeps
// while its user-interface thread runs is counted whole.
class QuietHoldMeter : public QObject {
public:
    static constexpr double MaxCountedGapMs = 20;

    explicit QuietHoldMeter(QWidget* view) : m_view(view) {
        if (m_view) m_view->installEventFilter(this);
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { Sample(); });
        m_tick.start();
        m_real.start();
        Sample();
    }
    ~QuietHoldMeter() override {
        if (m_view) m_view->removeEventFilter(this);
    }
    void NoteReply() { m_lastReplyMs.store(platform::Clock::nowMs()); }

    double longestMs() const { return m_longestMs; }
    // The clock ms at which the longest stretch was measured.
    double longestAtMs() const { return m_longestAtMs; }
    int holds() const { return m_holds; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_view && e->type() == QEvent::EnabledChange) Sample();
        return false;
    }

private:
    void Sample() {
        const double now = platform::Clock::nowMs();
        const double realNow = static_cast<double>(m_real.nsecsElapsed()) / 1e6;
        const bool held = WindowsHeld();
        if (held && !m_held) {
            ++m_holds;
            m_quietMs = 0;
        } else if (held) {
            // The part of the stretch since the last sample in which nothing came, counted no
            // longer than the thread could have acted in it.
            const double from = std::max(m_lastSampleMs, m_lastReplyMs.load());
            if (m_lastReplyMs.load() > m_lastSampleMs) m_quietMs = 0;
            double counted = std::max(0.0, now - from);
            const double realGap = realNow - m_lastRealMs;
            if (realGap > MaxCountedGapMs) counted *= MaxCountedGapMs / realGap;
            m_quietMs += counted;
            if (m_quietMs > m_longestMs) {
                m_longestMs = m_quietMs;
                m_longestAtMs = now;
            }
        }
        m_held = held;
        m_lastSampleMs = now;
        m_lastRealMs = realNow;
    }

    QPointer<QWidget> m_view;
    QTimer m_tick;
    QElapsedTimer m_real;
    std::atomic<double> m_lastReplyMs{0};
    bool m_held = false;
    double m_lastSampleMs = 0;
    double m_lastRealMs = 0;
    double m_quietMs = 0;
    double m_longestMs = 0;
    double m_longestAtMs = 0;
    int m_holds = 0;
};

// Online as the program itself has it, not as an image that happens to equal the processor's:
// its link open and no longer one the program is bringing back by itself (the connection
// manager's), the lamp lit (the Connect button's face goes with it), the processor's version
// accepted, the read-back ended (nothing queued or under way for a transfer, no read-back still
// to reach the editor: a way back's holds no window, so a free window says nothing of it), and
// the window free.
inline bool ProgramOnline(CLTM372View& view) {
    return view.IsConnected() && view.Connections().GetState() == CConnectionManager::State::Open &&
           !view.ReconnectingQuietly() && view.LinkLamp() && !view.LinkLamp()->IsBlinking() &&
           DeviceOnline && !view.TransferRunning() && view.isEnabled();
}

// What ProgramOnline looks at, for a wait's failure message.
inline std::string ProgramOnlineText(CLTM372View& view) {
    return "connected " + std::to_string(view.IsConnected()) + ", link state " +
           std::to_string(static_cast<int>(view.Connections().GetState())) + ", recovering " +
           std::to_string(view.ReconnectingQuietly()) + ", lamp lit " +
           std::to_string(view.LinkLamp() && !view.LinkLamp()->IsBlinking()) + ", online " +
           std::to_string(DeviceOnline.load()) + ", transfer running " +
           std::to_string(view.TransferRunning()) + ", view enabled " +
           std::to_string(view.isEnabled());
}

// How many of the user's changes the box about other settings says the processor lacks: 0 for
// the box that only says its settings are shown, -1 when no such box came.
inline int CountToldOtherSettings(const QStringList& texts) {
    static const QRegularExpression told(
        QStringLiteral("(?:It lacks |该设备缺少您的 )(\\d+)(?: of your changes| 项修改)"));
    const auto shown = [](const QString& text) {
        for (platform::Language language :
             {platform::Language::English, platform::Language::Chinese})
            if (text == platform::Resources::global().string(6402, language)) return true;
        return false;
    };
    for (const QString& text : texts) {
        if (const auto m = told.match(text); m.hasMatch()) return m.captured(1).toInt();
        if (shown(text)) return 0;
    }
    return -1;
}

// Acts on modal windows as they come up: each step waits for a modal window of its class, then
// acts on it once (from a timer of its own, so that a step may open the next modal window).
class ModalSteps : public QObject {
public:
    ModalSteps() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    template <class Dlg>
    void on(std::function<void(Dlg*)> act) {
        m_steps.push_back([act](QWidget* w) -> bool {
            auto* dlg = qobject_cast<Dlg*>(w);
            if (!dlg) return false;
            QPointer<Dlg> alive(dlg);
            QTimer::singleShot(0, dlg, [alive, act] {
                if (alive) act(alive);
            });
            return true;
        });
    }
    bool done() const { return m_steps.empty(); }

private:
    void Poll() {
        if (m_steps.empty()) return;
        QWidget* w = QApplication::activeModalWidget();
        if (w && m_steps.front()(w)) m_steps.pop_front();
    }

    std::deque<std::function<bool(QWidget*)>> m_steps;
    QTimer m_timer;
};

inline QString screensFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

// Every message box the program shows while the watcher lives: its caption and text are
// recorded and the box is answered with `answer` as soon as it is up (as a user would).
class MessageBoxWatcher : public QObject {
public:
    struct Box {
        QString caption;
        QString text;
    };

    explicit MessageBoxWatcher(int answer = platform::IDOK) : m_answer(answer) {
        qApp->installEventFilter(this);
    }
    ~MessageBoxWatcher() override { qApp->removeEventFilter(this); }

    std::vector<Box> boxes;

    int count(const QString& text) const {
        int n = 0;
        for (const Box& b : boxes) n += b.text == text;
        return n;
    }
    QStringList texts() const {
        QStringList list;
        for (const Box& b : boxes) list << b.text;
        return list;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<CMessageBox*>(watched)) {
                Box seen;
                seen.caption = box->windowTitle();
                if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
                    seen.text = label->text();
                boxes.push_back(seen);
                QPointer<CMessageBox> alive(box);
                const int answer = m_answer;
                QTimer::singleShot(0, box, [alive, answer] {
                    if (alive) alive->endDialog(answer);
                });
            }
        }
        return false;
    }

private:
    int m_answer;
};

// Chooses from the next pop-up menu that opens: `choose` gets the entries (command id and text,
// 0 for separators) and returns the command to take, 0 to dismiss the menu.
class PopupChooser : public QObject {
public:
    struct Entry {
        int id;
        QString text;
    };
    using Choose = std::function<int(const std::vector<Entry>&)>;

    explicit PopupChooser(Choose choose) : m_choose(std::move(choose)) {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    std::vector<std::vector<Entry>> shown;

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        std::vector<Entry> entries;
        for (QAction* a : menu->actions())
            entries.push_back({a->isSeparator() ? 0 : a->data().toInt(), a->text()});
        shown.push_back(entries);
        const int command = m_choose(entries);
        for (QAction* a : menu->actions()) {
            if (command != 0 && !a->isSeparator() && a->data().toInt() == command) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    }

    Choose m_choose;
    QTimer m_timer;
};

// Several fake HID devices on one bus: enumeration lists every present one, open picks the one
// with the path, and transfers go to the open one.
class FakeHidBus : public platform::HidDevice {
public:
    void add(platform::FakeHidDevice* device) { m_devices.push_back(device); }

    QStringList enumerate(std::uint16_t v, std::uint16_t p, std::uint16_t r) override {
        QStringList paths;
        for (auto* d : m_devices) paths << d->enumerate(v, p, r);
        return paths;
    }
    bool open(const QString& path) override {
        close();
        for (auto* d : m_devices)
            if (d->path() == path && d->open(path)) {
                m_open = d;
                return true;
            }
        return false;
    }
    platform::HidResult write(const platform::HidReport& report) override {
        auto* d = m_open.load();
        return d ? d->write(report) : platform::HidResult::NotOpen;
    }
    platform::HidResult read(platform::HidReport& report, int timeoutMs) override {
        auto* d = m_open.load();
        return d ? d->read(report, timeoutMs) : platform::HidResult::NotOpen;
    }
    void discardInput() override {
        if (auto* d = m_open.load()) d->discardInput();
    }
    void close() override {
        if (auto* d = m_open.exchange(nullptr)) d->close();
    }
    bool isOpen() const override {
        auto* d = m_open.load();
        return d && d->isOpen();
    }

private:
    std::vector<platform::FakeHidDevice*> m_devices;
    std::atomic<platform::FakeHidDevice*> m_open{nullptr};
};

// Waits generous enough that a loopback or in-memory reply always beats them on a busy machine
// at the test clock scale (socket and ping limits are real time: see RealMs).
// The help folders beside the test program belong to one test at a time, across every process
// that runs the suite at once (ctest's shards, scripts/stress): a test that lays them out, or that
// counts on their absence, holds this lock while it does.
class ShippedHelpLock {
public:
    ShippedHelpLock()
        : m_file(QDir(QCoreApplication::applicationDirPath()).filePath("shipped-help-test.lock")) {
        m_file.setStaleLockTime(0);
        m_locked = m_file.tryLock(10 * 60 * 1000);
    }
    bool locked() const { return m_locked; }

private:
    QLockFile m_file;
    bool m_locked = false;
};

inline LinkTiming viewTiming() {
    LinkTiming t;
    t.netReceiveTimeoutMs = 50000;
    t.netSendTimeoutMs = 50000;
    t.netConnectTimeoutMs = 100000;
    // Ten seconds of real time for each USB report at the tests' clock scale (the fake HID
    // device's waits follow the clock), as long as a whole cycle may last below: a loaded machine
    // stalls a test process for seconds now and then, and a late reply must not end the link
    // (tests that fail the link on purpose over USB set their own).
    t.replyWaitMs = 1000000;
    t.quietHoldMs = 50000;
    // A whole reply of many reports (a memory's block) in one cycle: on a loaded machine each
    // report of the simulator's may come tens of milliseconds after the last.
    t.cycleLimitSeconds = 1000.0;
    t.pingTimeoutMs = 50000;
    // The firmware commands' own answer waits as well.
    firmwaretest::PatientFirmwareWaits(t);
    return t;
}

// For tests whose processor answers slowly on purpose (some 300 ms of real time a block) and that
// look at what a transfer holds meanwhile: the link waits for the answers, and the windows stay
// held while they come, however busy the machine.
inline LinkTiming slowAnswerTiming() {
    LinkTiming t = viewTiming();
    t.replyWaitMs = 5000000;
    t.quietHoldMs = 5000000;
    return t;
}

// What a new process of the program starts with in memory, which a view and a link change as
// they run: every process-wide link flag (the connection's, the transfer's, the firmware's, the
// change scan's and DeviceOnline), the data lock, the model's start-up image, the lists of
// device paths, and the values a start reads from the settings (language, firmware file, graph
// line). The settings themselves are left as they are. A test that starts the program again in
// the same process calls it between the two runs (SimViewFixture::RestartView), so the second
// run starts as a new process would, not from where the first left off: a data set built while
// DeviceOnline is still set, for one, would not be the program's start-up state.
inline void resetProcessMemory() {
    InitParameterModel();
    for (std::atomic<int>* flag :
         {&LinkType,           &TransferEnabled,  &NetLinkUp,        &TransferBusy,
          &HandshakePending,   &FirmwareRequired, &FirmwareMode,     &FirmwareDone,
          &UpdatePaused,       &UpgradeWaiting,   &FirmwareCommand,  &ClientSocketReplied,
          &DeviceOnline,       &PresetEdited,     &NameWritePending, &PendingSystemUnit5,
          &PendingSystemUnit2, &MixUnitsFirst,    &ChangeScanHeld,   &DataLocked,
          &DataUnlocked})
        flag->store(0);
    LastCustomName = QString();
    DevicePath = QString();
    HidPathList.clear();
    ConnectPathList.clear();
    ChineseUi = 0;
    platform::useQtTranslations(false);
    LanguageSetting = QString();
    FirmwareFileName = QString();
    LineSetting = 1;
}

// A clean machine: a new process (resetProcessMemory) over no settings of the program and no
// scripted answers.
inline void resetProcessState() {
    resetProcessMemory();
    platform::RegKey::deleteKey(QStringLiteral("DspMcu"));
    platform::RegKey::deleteKey(QStringLiteral("Line_Set"));
    platform::RegKey::deleteKey(CLTM372View::UsbPathKey);
    platform::RegKey::deleteKey(CUnfinishedStores::KeyName);
    platform::ScriptedAnswers::clear();
}

// A main view over its own document, linked to its own simulated processor. The processor is
// reached over the fake HID device (plugged in or not) and over loopback TCP (the module answers
// pings while `pingAnswered` is set).
class SimViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        InitMessageBox();
        QString error;
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        target =
            std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), server.port());
        fake->setAdapters({nettest::adapter("127.0.0.1", "255.0.0.0")});
        fake->answer = platform::PingResult::NotAnswered;
        hidLink = std::make_unique<sim::SimHidLink>(simulator, device, false);
        bus.add(&device);
    }

    void TearDown() override {
        view.reset();
        document.reset();
        extraLinks.clear();
        extraDevices.clear();
        hidLink.reset();
        server.stop();
        target.reset();
        ReleaseMessageBox();
        resetProcessState();
    }

    // The view, its initial update run. With `usb` unset the HID device is unplugged first.
    void StartView(bool usb, bool pingAnswered, const LinkTiming& timing = viewTiming()) {
        device.setPresent(usb);
        fake->answer =
            pingAnswered ? platform::PingResult::Answered : platform::PingResult::NotAnswered;
        CLinkServices services;
        services.hid = &bus;
        services.net = fake->services(fake);
        services.timing = timing;
        services.devicePollMs = 20;
        document = std::make_unique<CLTM372Doc>();
        view = std::make_unique<CLTM372View>(document.get(), nullptr, std::move(services));
        view->OnInitialUpdate();
        view->show();
    }

    // The program closed and started again over the same settings, with the same processor:
    // the view and its document go, the process's memory starts as a new process's does, then
    // `meanwhile` (what changes between the two runs, e.g. a setting stored) and StartView.
    void RestartView(bool usb, bool pingAnswered, const std::function<void()>& meanwhile = {},
                     const LinkTiming& timing = viewTiming()) {
        view.reset();
        document.reset();
        resetProcessMemory();
        if (meanwhile) meanwhile();
        StartView(usb, pingAnswered, timing);
    }

    // The simulator's network module goes away (its port stays the program's target) ...
    void StopServer() {
        serverPort = server.port();
        server.stop();
    }
    // ... and comes back on the same port.
    void RestartServer() {
        QString error;
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), serverPort, &error))
            << error.toStdString();
    }

    // The network module goes away while the view is online and has something to send: true once
    // the lost link has been reported ("Connection failure!").
    bool LoseTheNetworkModule(const MessageBoxWatcher& boxes) {
        StopServer();
        view->GetData()->GetOutput(0)->SetLevel(200);
        return waitUntil([&] { return boxes.count(QStringLiteral("Connection failure!")) == 1; },
                         20000);
    }

    // The editor and the processor hold the same outputs and inputs (the inputs' names aside).
    bool PresetAgrees() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        if (std::memcmp(&e.outputs, &s.current.outputs, sizeof e.outputs) != 0) return false;
        for (int n = 0; n < InputSlotCount; ++n)
            if (std::memcmp(&e.inputs[n], &s.current.inputs[n], offsetof(InputSlot, name)) != 0)
                return false;
        return true;
    }

    // Counts the status polls the simulated processor answers: a fixture that logs the
    // simulator's exchanges passes each one here.
    void NoteStatusPoll(const sim::SimExchange& e) {
        const sim::SimRequest& r = e.request;
        if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
            r.channel == StatusPollCommand)
            ++m_statusPolls;
    }
    // Everything queued and every unit marked so far has reached the processor (for a fixture
    // that calls NoteStatusPoll). The change scan sends the status poll only when nothing is
    // marked, so of the polls answered once the queue is empty, the second was built after all
    // that was marked before the wait had gone, however slowly the link ran. Twice, with the
    // view's messages handled in between: the view shows what the scan posts it, and what it
    // marks in answer goes out too.
    void SettleLink() {
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::processEvents();
            waitUntil([&] { return view->Engine().GetCount() == 0; });
            const int polls = m_statusPolls.load();
            if (!waitUntil([&] { return m_statusPolls.load() >= polls + 2; }))
                ADD_FAILURE() << "the change scan never came back to the status poll";
        }
    }

    // Types `text` over a field of the output panel (a control id of COutputDlg) and commits it
    // with Return, as the user does: once the window takes input, which a way back's read-back
    // leaves it doing.
    void TypeIntoOutputPanel(int id, const QString& text) {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
        ASSERT_NE(edit, nullptr) << id;
        QLineEdit* line = edit->editControl();
        ASSERT_TRUE(waitUntil([&] {
            if (!line->hasFocus() && view->isEnabled() && !WindowsHeld() &&
                QApplication::activeModalWidget() == nullptr) {
                QApplication::setActiveWindow(view->window());
                line->setFocus(Qt::MouseFocusReason);
            }
            return line->hasFocus();
        })) << "the field never took the focus";
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // One more processor on the HID bus, plugged in, answering like the first.
    platform::FakeHidDevice& AddDevice(const QString& path) {
        extraDevices.push_back(std::make_unique<platform::FakeHidDevice>(path));
        extraLinks.push_back(
            std::make_unique<sim::SimHidLink>(simulator, *extraDevices.back(), false));
        bus.add(extraDevices.back().get());
        return *extraDevices.back();
    }

    // Online as the program has it (ProgramOnline): its read-back ended, the lamp lit. A whole
    // read-back is several hundred requests, which a machine with every core busy may take
    // minutes of real time to answer: the wait fails once the link has stood still for `stillMs`
    // (LinkProgress), not at a time of its own.
    bool WaitOnline(int stillMs = 60000) {
        const int requests = simulator.requestCount();
        const int connections = server.clientsAccepted();
        LinkProgress progress(simulator, [this] { return server.clientsAccepted(); });
        const bool online =
            waitWhileMoving([this] { return ProgramOnline(*view); }, progress, stillMs);
        if (!online) ADD_FAILURE() << "not online: " << LinkStateText(requests, connections);
        return online;
    }

    // Where the link stands, for a wait's failure message: the view's and the link's state, what
    // the simulator took since `requests` and `connections`, and its last requests.
    std::string LinkStateText(int requests, int connections) {
        std::string text = ProgramOnlineText(*view) + ", connecting " +
                           std::to_string(view->Connections().IsConnecting()) + ", link type " +
                           std::to_string(LinkType.load()) + ", outputs loaded " +
                           std::to_string(outputsLoaded()) + ", transfer busy " +
                           std::to_string(TransferBusy.load()) + ", windows held " +
                           std::to_string(TransferHolds()) + ", queued " +
                           std::to_string(view->Engine().GetCount()) + ", device open " +
                           std::to_string(device.isOpen()) + ", path " +
                           DevicePath.get().toStdString();
        // The queue lock is recursive: this thread takes it even while it holds it, so a lock
        // it cannot take is held by another thread.
        const bool queueFree = QueueLock().tryLock();
        if (queueFree) QueueLock().unlock();
        text += "; " + view->IoWorker().StateText() + ", queue lock free " +
                std::to_string(queueFree) + ", net link up " + std::to_string(NetLinkUp.load()) +
                ", firmware required " + std::to_string(FirmwareRequired.load()) +
                ", update paused " + std::to_string(UpdatePaused.load()) + ", sends waiting " +
                std::to_string(platform::waitingSendCount()) + ": " + platform::waitingSendsText();
        text += "; during the wait the simulator took " +
                std::to_string(simulator.requestCount() - requests) + " requests and " +
                std::to_string(server.clientsAccepted() - connections) + " connections; ";
        return text + LastRequests(24);
    }

    // The simulator's last requests, oldest first, as command/block/channel/unit and the reply.
    std::string LastRequests(std::size_t n) {
        const std::vector<sim::SimExchange> h = simulator.history();
        std::string text = "last requests:";
        char one[48];
        for (std::size_t i = h.size() > n ? h.size() - n : 0; i < h.size(); ++i) {
            const sim::SimRequest& r = h[i].request;
            std::snprintf(one, sizeof one, " %02X/%u/%u/%u>%02X", r.command, r.blockType, r.channel,
                          r.unit, h[i].reply ? *h[i].reply : 0);
            text += one;
        }
        return text;
    }

    // The clock times of the pings made since the test began.
    std::vector<double> PingTimes() {
        std::lock_guard lock(fake->mutex);
        return fake->pingAtMs;
    }

    // The read-back's last reply has been handled: the current image holds the processor's
    // outputs and inputs.
    bool outputsLoaded() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        return std::memcmp(&CurrentImage.outputs, &s.current.outputs, sizeof s.current.outputs) ==
                   0 &&
               std::memcmp(&CurrentImage.inputs, &s.current.inputs, sizeof s.current.inputs) == 0 &&
               TransferBusy == 0;
    }

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device{QStringLiteral("fake-hid:kq715-1")};
    FakeHidBus bus;
    std::unique_ptr<sim::SimHidLink> hidLink;
    std::vector<std::unique_ptr<platform::FakeHidDevice>> extraDevices;
    std::vector<std::unique_ptr<sim::SimHidLink>> extraLinks;
    sim::SimTcpServer server{simulator};
    std::uint16_t serverPort = 0;  // while the server is stopped
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<nettest::DeviceTarget> target;
    std::unique_ptr<CLTM372Doc> document;
    std::unique_ptr<CLTM372View> view;
    // No box a test did not expect may hang it: any box is answered "NO" (or closed) at once.
    MessageBoxWatcher safetyNet{platform::IDNO};

private:
    std::atomic<int> m_statusPolls{0};
};

}  // namespace shelltest
