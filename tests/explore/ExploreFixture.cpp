#include "tests/explore/ExploreFixture.h"

#include "model/DataLock.h"
#include "model/KTV_Data.h"
#include "platform/Clock.h"
#include "shell/JsonPresetFile.h"
#include "shell/ViewGlobals.h"

#include <QMenu>
#include <QRegularExpression>

#include <cstring>

using namespace shelltest;

namespace explore {

// ---- the boxes ---------------------------------------------------------------------------------

BoxAnswers::BoxAnswers(std::uint64_t seed) : m_seed(seed) {
    qApp->installEventFilter(this);
}
BoxAnswers::~BoxAnswers() {
    qApp->removeEventFilter(this);
}

int BoxAnswers::Count(const QString& text) const {
    int n = 0;
    for (const Seen& s : seen) n += s.text == text;
    return n;
}

bool BoxAnswers::eventFilter(QObject* watched, QEvent* event) {
    // The lamp's text changes as it lights, after its blinking stopped: caught there, not by
    // polling, a way back online that a refused write ends again soon after is not missed.
    if (event->type() == QEvent::WindowTitleChange && lamp && watched == lamp.data() &&
        !lamp->IsBlinking()) {
        failuresAtLampLit = Count(QStringLiteral("Connection failure!"));
        lampLitStep = step;
        return false;
    }
    if (event->type() != QEvent::Show) return false;
    auto* box = qobject_cast<CMessageBox*>(watched);
    if (!box) return false;
    QString text;
    if (platform::DialogItem* label = box->item(CMessageBox::TextControlId)) text = label->text();
    // In a box with two buttons the first is Yes (or OK) and the second No (or Cancel).
    platform::DialogItem* second = box->item(platform::IDCANCEL);
    const bool twoButtons = second && !second->isHidden();
    const bool yes = !twoButtons || AnswerYes(m_seed, static_cast<int>(seen.size()));
    Seen entry;
    entry.text = text;
    entry.step = step;
    entry.yes = yes;
    entry.other = IsOtherSettingsBox(text);
    if (entry.other && onOtherSettings) onOtherSettings(entry);
    seen.push_back(std::move(entry));
    QPointer<CMessageBox> alive(box);
    QTimer::singleShot(0, box, [alive, yes] {
        if (!alive) return;
        platform::DialogItem* button = alive->item(yes ? platform::IDOK : platform::IDCANCEL);
        if (button && !button->isHidden())
            button->click();
        else
            alive->endDialog(yes ? platform::IDOK : platform::IDNO);
    });
    return false;
}

bool IsOtherSettingsBox(const QString& text) {
    static const QRegularExpression other(QStringLiteral(
        "other settings|not applied|no longer on the device|其他设置|未能应用|已不在设备中"));
    return other.match(text).hasMatch();
}

int OtherSettingsCount(const QString& text) {
    if (!IsOtherSettingsBox(text)) return -1;
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// ---- what nobody answers ------------------------------------------------------------------------

namespace {

// A click that opens a menu or a message box waits inside it until it is answered: the menus the
// explorer means to take are taken within a few turns of the event loop, and its boxes at once
// (the dialogs it opens have their own steps and bounded waits). One
// that has stood through kTurns of its own turns and kProgramMs of the program's clock while the
// program sent the processor nothing is waiting on the explorer, which will never come: it is
// closed, and the run breaks naming what it waited for.
class UnansweredGuard : public QObject {
public:
    UnansweredGuard(sim::Kq715Simulator& simulator, std::function<void(const std::string&)> breach)
        : m_simulator(simulator), m_breach(std::move(breach)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Turn(); });
        m_timer.start();
    }

private:
    static constexpr int kTurns = 300;
    static constexpr double kProgramMs = 30000;

    static std::string Describe(QWidget* w) {
        std::string text = std::string(w->metaObject()->className());
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            text = "a menu (";
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) text += "\"" + a->text().toStdString() + "\" ";
            text += ")";
        } else if (auto* box = qobject_cast<CMessageBox*>(w)) {
            platform::DialogItem* label = box->item(CMessageBox::TextControlId);
            text = "a box \"" + (label ? label->text().toStdString() : std::string()) + "\"";
        }
        return text;
    }

    void Turn() {
        QWidget* standing = QApplication::activePopupWidget();
        if (!standing) standing = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
        const int requests = m_simulator.requestCount();
        if (standing != m_standing || requests != m_requests) {
            m_standing = standing;
            m_requests = requests;
            m_turns = 0;
            m_sinceMs = platform::Clock::nowMs();
            return;
        }
        if (!standing || ++m_turns < kTurns || platform::Clock::nowMs() - m_sinceMs < kProgramMs)
            return;
        m_breach("the run waited on " + Describe(standing) + " that nothing answered");
        m_standing = nullptr;
        if (auto* box = qobject_cast<CMessageBox*>(standing))
            box->endDialog(platform::IDCANCEL);
        else
            standing->close();
    }

    sim::Kq715Simulator& m_simulator;
    std::function<void(const std::string&)> m_breach;
    QTimer m_timer;
    QPointer<QWidget> m_standing;
    int m_requests = -1;
    int m_turns = 0;
    double m_sinceMs = 0;
};

}  // namespace

// ---- the run -----------------------------------------------------------------------------------

void ExploreFixture::SetUp() {
    SimViewFixture::SetUp();
    CurrentOutputIndex = 0;
    LrLinkMode = 0;
    LinkGroupsChanged = 0;
    simulator.setLogger([this](const sim::SimExchange& e) { OnExchange(e); });
}

void ExploreFixture::TearDown() {
    m_unanswered.reset();
    m_holdWatch = nullptr;
    m_holds.reset();
    m_boxes.reset();
    simulator.setLogger({});
    ReleaseHeld();
    SimViewFixture::TearDown();
    LrLinkMode = 0;
    LinkGroupsChanged = 0;
}

void ExploreFixture::ReleaseHeld() {
    simulator.clearFault(sim::SimFault::HeldReply);
    simulator.releaseHeld();
}

Whole ExploreFixture::EditorWhole() {
    Whole w;
    w.preset = view->GetData()->EditorImage();
    std::lock_guard lock(ModelMutex());
    w.inputMode = SystemUnit2.inputMode;
    w.inputSource = SystemUnit2.inputSource;
    w.masterVolume = SystemUnit5.masterVolume;
    w.masterOn = SystemUnit5.masterOn;
    std::memcpy(w.positions, SystemUnit6.speakerType, sizeof w.positions);
    return w;
}

Outcome ExploreFixture::Run(const Schedule& schedule) {
    TearDown();
    SetUp();
    m_outcome = {};
    m_record.Clear();
    m_down = false;
    m_silenced = false;
    m_wholesale = false;
    m_acksElsewhere = 0;
    {
        std::lock_guard lock(m_armMutex);
        m_dropArm = {};
        m_dropRestarts.clear();
    }
    m_ranAt.assign(schedule.steps.size(), -1);
    for (std::size_t n = 0; n < schedule.kept.size(); ++n)
        m_ranAt[static_cast<std::size_t>(schedule.kept[n])] = static_cast<int>(n);
    Start(schedule);
    if (!m_outcome.broken) {
        for (int index : schedule.kept) {
            m_boxes->step = index;
            const explore::Step& step = schedule.steps[index];
            if (step.kind == Kind::StoreCut) {
                StoreCut(step, index);
            } else if (step.kind == Kind::InReadBack) {
                InReadBack(step, index);
            } else if (IsUserAction(step.kind)) {
                if (!Act(step.kind, step.a, step.b, index))
                    Note("step " + std::to_string(index) + " not taken");
            } else {
                Event(step, index);
            }
            WaitProgramMs(step.pauseMs);
            Tend();
        }
        m_boxes->step = -1;
        Settle();
        if (!m_outcome.broken) CheckRule();
    }
    return m_outcome;
}

// The processor as every run finds it: Hi.Level, not muted, master at 30, the memories named.
void ExploreFixture::Start(const Schedule& schedule) {
    m_seed = schedule.seed;
    m_usb = schedule.usb;
    simulator.clearFaults();
    sim::SimDeviceState state = sim::SimDeviceState::Factory();
    state.unit2.inputMode = 1;
    state.unit5.masterOn = 1;
    state.unit5.masterVolume.set(30);
    simulator.setState(state);
    // The link's own limits (the default ones) run at a tenth, in proportion.
    platform::Clock::setScale(0.1);

    // The two files the user may load: the processor's preset with other levels and bands, and
    // the same as all presets with another master volume.
    m_presetFile = m_files.filePath(QStringLiteral("explore.jsa"));
    m_allFile = m_files.filePath(QStringLiteral("explore.jsah"));
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage = state.current;
        SystemUnit2 = state.unit2;
        SystemUnit5 = state.unit5;
        SystemUnit6 = state.unit6;
        for (int m = 0; m < sim::SimMemoryCount; ++m) PresetMemories[m] = state.memories[m];
        Rng r(schedule.seed ^ 0x5851F42D4C957F2Dull);
        for (int o = 0; o < OutputBlockCount; ++o) {
            CurrentImage.outputs[o].level.set(static_cast<std::uint16_t>(r.Between(300, 600)));
            CurrentImage.outputs[o].bands[r.Below(31)].gain.set(
                static_cast<std::uint16_t>(r.Between(500, 700)));
        }
        SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(r.Between(10, 60)));
    }
    if (CJsonPresetFile().SaveSingle(m_presetFile) != 1 ||
        CJsonPresetFile().SaveComplete(m_allFile) != 1)
        Note("the preset files could not be written");
    resetProcessMemory();

    if (schedule.earlyStart)
        simulator.addFault({sim::SimFault::SlowReply, 80, 3, schedule.startLateMs});
    StartView(m_usb, !m_usb, LinkTiming{});
    view->activateWindow();
    QTest::qWaitForWindowActive(view.get());
    m_boxes = std::make_unique<BoxAnswers>(schedule.seed);
    m_boxes->lamp = view->LinkLamp();
    // What the processor lacks of the user's changes is taken as the box shows: the weighing
    // has just read it, and nothing is written to it before the box is answered.
    m_boxes->onOtherSettings = [this](BoxAnswers::Seen& box) {
        box.processor = Whole::Of(simulator.state());
        box.shown = EditorWhole();
        box.lacking = m_record.Lacking(box.processor,
                                       FirstUnwithdrawnBox(static_cast<int>(m_boxes->seen.size())));
        box.duringAction = m_inAction;
        if (m_inAction) box.shownBeforeBox = m_lastShown;
        box.exact = !m_wholesale;
    };
    m_unanswered = std::make_unique<UnansweredGuard>(
        simulator, [this](const std::string& why) { Breach(why); });
    m_holds = std::make_unique<QuietHoldMeter>(view.get());
    m_holdWatch = m_holds.get();

    const auto online = [&] {
        return view->IsConnected() && DeviceOnline && view->isEnabled() && TransferBusy == 0 &&
               !view->TransferRunning();
    };
    const bool up = schedule.earlyStart
                        ? waitUntil([&] { return view->IsConnected() && DeviceOnline; }, 120000)
                        : waitUntil(online, 120000);
    if (!up) {
        Breach("the program never came online at the start: " + LinkStateText(0, 0));
        return;
    }
    if (!schedule.earlyStart) SettlePolls();
}

void ExploreFixture::WaitProgramMs(double ms) {
    const double until = platform::Clock::nowMs() + ms;
    waitUntil(
        [&] {
            Tend();
            return platform::Clock::nowMs() >= until;
        },
        120000);
}

bool ExploreFixture::WaitInput(int limitMs) {
    return waitUntil(
        [&] {
            Tend();
            return TakesInput();
        },
        limitMs);
}

bool ExploreFixture::TakesInput() {
    // While a way back's read-back runs the window is the user's: only a held window keeps the
    // user out, not the transfer itself.
    return view->isEnabled() && (m_inReadBack ? !WindowsHeld() : !TransferHolds()) &&
           QApplication::activeModalWidget() == nullptr;
}

void ExploreFixture::Tend() {
    if (m_usb && !m_down && !device.isPresent()) device.setPresent(true);
    std::vector<DropRestart> restarts;
    bool silenced = false;
    {
        std::lock_guard lock(m_armMutex);
        restarts.swap(m_dropRestarts);
        silenced = m_dropSilenced;
        m_dropSilenced = false;
    }
    for (const DropRestart& r : restarts) NoteRestart(r.before, r.after, r.other, r.index);
    if (silenced && !m_silenced) {
        m_silenced = true;
        m_failuresAtSilence = m_boxes ? m_boxes->Count(QStringLiteral("Connection failure!")) : 0;
    }
    // The link has ended: told ("Connection failure!"), or not told again in the same outage.
    if (m_silenced && m_boxes &&
        (m_boxes->Count(QStringLiteral("Connection failure!")) > m_failuresAtSilence ||
         !view->IsConnected())) {
        simulator.clearFault(sim::SimFault::NoReply);
        m_silenced = false;
    }
}

// Every fault lifted, the module back: the program must come online again by itself, the
// editor's and the processor's settings in agreement once the link is quiet.
void ExploreFixture::Settle() {
    {
        std::lock_guard lock(m_armMutex);
        m_dropArm = {};
    }
    simulator.clearFaults();
    ReleaseHeld();
    m_silenced = false;
    if (m_down) {
        if (m_usb)
            device.setPresent(true);
        else
            RestartServer();
        m_down = false;
    }
    Tend();
    const int requests = simulator.requestCount();
    const int connections = server.clientsAccepted();
    const auto online = [&] {
        Tend();
        return view->IsConnected() && DeviceOnline && view->isEnabled() && TransferBusy == 0 &&
               !view->TransferRunning() && !TransferHolds() &&
               QApplication::activeModalWidget() == nullptr;
    };
    if (!ComeBackOnline(online)) {
        Breach("the program never came back online: " + LinkStateText(requests, connections));
        return;
    }
    waitUntil([&] { return FirstApart(EditorWhole(), Whole::Of(simulator.state())).empty(); },
              10000);
    SettlePolls();
    waitUntil(online, 60000);
}

bool ExploreFixture::GaveUp() {
    CConnectionManager& link = view->Connections();
    return !view->IsConnected() && link.GetState() == CConnectionManager::State::Idle &&
           !link.IsConnecting() && link.NextAttemptAtMs() < 0;
}

bool ExploreFixture::ComeBackOnline(const std::function<bool()>& online) {
    const QString failure = QStringLiteral("Connection failure!");
    bool clicked = false;
    // The program's own attempts to bring the link back: with every fault lifted the first one
    // comes online, so a few more that do not have found a fault of the program's.
    constexpr int kAttempts = 3;
    int attempts = 0;
    int reconnects = view->QuietReconnects();
    bool stop = false;
    const bool up = waitUntil(
        [&] {
            Tend();
            if (online()) return true;
            const int now = view->QuietReconnects();
            if (now > reconnects) attempts += now - reconnects;
            reconnects = now;
            if (attempts > kAttempts) return stop = true;
            if (!GaveUp()) return false;
            // The program ends a link by itself and leaves it so only when the processor
            // acknowledged its write under another unit alone (the acknowledgements the
            // simulator sent say it could have): told once, and the user, the fault over,
            // connects again.
            if (clicked || m_acksElsewhere.load() == 0) return stop = true;
            clicked = true;
            // Told since the lamp last showed the link connected: the boxes of an outage the
            // user saw end before belong to that outage, not to this ending.
            const int told = m_boxes->Count(failure) - m_boxes->failuresAtLampLit;
            if (told != 1) {
                std::string boxes;
                int seenFailures = 0;
                for (const BoxAnswers::Seen& b : m_boxes->seen)
                    if (b.text == failure && ++seenFailures > m_boxes->failuresAtLampLit)
                        boxes += (boxes.empty() ? " " : ", ") + std::to_string(b.step);
                Breach("the link ended on acknowledgements naming another unit was told " +
                       std::to_string(told) + " times, not once: since the lamp lit (step " +
                       std::to_string(m_boxes->lampLitStep) + "), boxes at steps" +
                       (boxes.empty() ? " none" : boxes));
            }
            if (!ClickConnect()) Note("the quiet: the Connect button could not be clicked");
            return false;
        },
        180000);
    return up && !stop;
}

// Everything marked and queued has reached the processor: two status polls answered after the
// queue emptied, twice (the change scan sends the poll only when nothing is marked).
void ExploreFixture::SettlePolls() {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        waitUntil([&] { return view->Engine().GetCount() == 0; });
        const int polls = m_polls.load();
        if (!waitUntil([&] { return m_polls.load() >= polls + 2; }))
            Note("the change scan never came back to the status poll");
    }
}

int ExploreFixture::FirstUnwithdrawnBox(int box) const {
    for (int j = std::min(box, static_cast<int>(m_boxes->seen.size())) - 1; j >= 0; --j) {
        const BoxAnswers::Seen& b = m_boxes->seen[static_cast<std::size_t>(j)];
        // No keeps the processor's settings, and so does the box that only says they are shown.
        if (b.other && (!b.yes || OtherSettingsCount(b.text) == 0)) return j + 1;
    }
    return 0;
}

void ExploreFixture::Breach(const std::string& why) {
    if (!m_outcome.broken) m_outcome.firstWhy = why;
    m_outcome.broken = true;
    m_outcome.why += why + "\n";
}

void ExploreFixture::NoteRestart(const Whole& before, const Whole& after, bool other, int index) {
    if (FirstApart(before, after).empty() && !other) return;
    m_record.NoteRestart(other, index);
    if (other) m_record.ForgetStores();
}

}  // namespace explore
