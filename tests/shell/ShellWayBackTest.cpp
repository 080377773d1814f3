// Every way back to the processor keeps what the user did in the window: the changes made with the
// real controls (the input-mode list, MUTE and the master field of the master strip, a band gain,
// an output's level and delay, a memory deleted in the memory dialog, the L/R link) against the
// simulated processor, whichever way the link went and came back and whenever the change was made.
// Afterwards the editor equals the processor, and when the processor came back with other
// settings the user was told how many of the changes it no longer holds and the answer did what
// the box says. And no window is held longer than a second of the program's clock while nothing
// flows from the processor (QuietHoldMeter).
#include "tests/shell/ShellWayBackSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/value/NumEdit.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/SaveDlg.h"
#include "model/KTV_Data.h"
#include "panels/GainDlg.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "shell/LoadSaveDlg.h"
#include "shell/ViewGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <span>
#include <string>

using namespace shelltest;

namespace {

// How the link went away and came back.
enum class Way {
    Silent,      // the module stops answering until "Connection failure!", then answers again
    Bridge05,    // the connection closed and the module back after 0.5 s (the worker's bridge)
    Bridge2,     // ... after 2 s
    Bridge5,     // ... after 5 s
    InStore,     // the connection closed part way through a store, the module there at once
    InRecall,    // ... through a recall
    InReadBack,  // ... through the read-back of a way back
    Flapping,    // the connection closed and back every 2.5 s, four times
    UsbPulled,   // the USB cable pulled and plugged in again
};
// What the processor came back with.
enum class Back {
    AsItWas,
    Restarted,  // restarted with other settings meanwhile
    InFlight,   // as it was, but a write in flight at the loss landed without its reply
};
// When the edits were made: while away before the way back's first read-back, or after a
// read-back of the way back was cut part way.
enum class When { BeforeReadBack, AfterCut };

// What the user does, with the real controls.
enum Edit : unsigned {
    Mode = 1,         // the input-mode list: Hi.Level to Phone
    Mute = 2,         // MUTE of the master strip
    Band = 4,         // output 1's band 4 gain, typed
    Master = 8,       // the master strip's volume field, typed
    LevelDelay = 16,  // output 1's level and delay, typed
    MemDelete = 32,   // memory 4 deleted in the memory dialog just before the link goes
    LrLink = 64,      // the L/R link turned on while online, before the link goes
    AckBand = 128,    // output 1's band 6 gain typed while online and acknowledged
};
constexpr int kBand = 3;
constexpr int kAckBand = 5;
constexpr int kDeletedMemory = 4;

// The user's settings each edit makes (the L/R link and the delete are no settings of the
// processor's image; an acknowledged band counts only once the processor lost it).
int SettingsOf(unsigned edits) {
    int n = 0;
    for (const auto& [edit, count] :
         {std::pair{Mode, 1}, {Mute, 1}, {Band, 1}, {Master, 1}, {LevelDelay, 2}, {AckBand, 1}})
        if (edits & edit) n += count;
    return n;
}

const char* WayName(Way way) {
    switch (way) {
        case Way::Silent:
            return "silent module";
        case Way::Bridge05:
            return "bridge 0.5 s";
        case Way::Bridge2:
            return "bridge 2 s";
        case Way::Bridge5:
            return "bridge 5 s";
        case Way::InStore:
            return "bridge inside a store";
        case Way::InRecall:
            return "bridge inside a recall";
        case Way::InReadBack:
            return "bridge inside a read-back";
        case Way::Flapping:
            return "flapping link";
        case Way::UsbPulled:
            return "USB cable pulled";
    }
    return "";
}
const char* BackName(Back back) {
    switch (back) {
        case Back::AsItWas:
            return "as it was";
        case Back::Restarted:
            return "restarted with other settings";
        case Back::InFlight:
            return "a write in flight landed";
    }
    return "";
}

// The restarted processor's other settings: other levels and delays on outputs 3-8, another
// master volume, and the bands the user set while online (band 6 of outputs 1 and 2) back flat.
constexpr int kRestartMaster = 45;
void Restart(sim::SimDeviceState& s) {
    const sim::SimDeviceState factory = sim::SimDeviceState::Factory();
    for (int o = 2; o < OutputBlockCount; ++o) {
        s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
        s.current.outputs[o].delay.set(static_cast<std::uint16_t>(7 * o));
    }
    for (int o = 0; o < 2; ++o)
        s.current.outputs[o].bands[kAckBand] = factory.current.outputs[o].bands[kAckBand];
    s.unit5.masterVolume.set(kRestartMaster);
}

// The boxes the table expects: they claim nothing the program cannot know (a restarted
// processor and another one on the same path look alike).
QString LostBox(int n, bool chinese) {
    if (chinese)
        return QStringLiteral(
                   "当前连接的设备中的设置与正在调试的设备原有的设置不同：\n"
                   "设备已重新启动，或是另一台设备。\n"
                   "该设备缺少您的 %1 项修改。是否将这些修改写入该设备？\n"
                   "选择“否”保留设备中的设置。")
            .arg(n);
    return QStringLiteral(
               "The processor now connected holds other settings than the one being tuned "
               "had:\nit restarted, or it is another processor.\nIt lacks %1 of your changes. %2"
               "\nNo keeps the processor's settings.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("Write that change to it?")
                    : QStringLiteral("Write them to it?"));
}
QString ShownBox(bool chinese) {
    return chinese ? QStringLiteral(
                         "当前连接的设备中的设置与正在调试的设备原有的设置不同：\n"
                         "设备已重新启动，或是另一台设备。\n当前显示该设备中的设置。")
                   : QStringLiteral(
                         "The processor now connected holds other settings than the one being "
                         "tuned had:\nit restarted, or it is another processor.\nIts settings "
                         "are shown.");
}
// A box that speaks of the processor's other settings or of changes not written to it.
bool SpeaksOfOtherSettings(const QString& text) {
    static const QRegularExpression other(
        QStringLiteral("other settings|not written to it|设置不同|未写入该设备"));
    return other.match(text).hasMatch();
}

// The answer to the box about the processor's other settings given with the Enter key alone,
// on whatever button the box gives the focus.
constexpr int kEnterKey = 0;

// Every message box while it lives, answered with its own buttons as the user would: a delete's
// question with Yes, the box about the processor's other settings with the row's answer (a
// button, or Enter), any other with its first button.
class BoxAnswers : public QObject {
public:
    BoxAnswers() { qApp->installEventFilter(this); }
    ~BoxAnswers() override { qApp->removeEventFilter(this); }

    int otherSettingsAnswer = platform::IDNO;
    QStringList texts;

    int Count(const std::function<bool(const QString&)>& which) const {
        int n = 0;
        for (const QString& t : texts) n += which(t);
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(watched);
        if (!box) return false;
        QString text;
        if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
            text = label->text();
        texts << text;
        const bool other = SpeaksOfOtherSettings(text);
        const bool enter = other && otherSettingsAnswer == kEnterKey;
        // In a Yes/No box the first button is Yes and the second No.
        const bool no = other && otherSettingsAnswer == platform::IDNO;
        QPointer<CMessageBox> alive(box);
        QTimer::singleShot(0, box, [alive, no, enter] {
            if (!alive) return;
            if (enter) {
                // The key goes where the window system sends it: the box's focused button.
                const bool active = QTest::qWaitForWindowActive(alive.data());
                if (!alive) return;
                EXPECT_TRUE(active) << "the box never became the active window";
                QWidget* focused = alive->focusWidget();
                QTest::keyClick(focused ? focused : alive.data(), Qt::Key_Return);
                return;
            }
            if (platform::DialogItem* button =
                    alive->item(no ? platform::IDCANCEL : platform::IDOK);
                button && button->isVisible())
                button->click();
            else
                alive->endDialog(no ? platform::IDNO : platform::IDOK);
        });
        return false;
    }
};

class WayBack : public WayBackFixture {
protected:
    void TearDown() override {
        WayBackFixture::TearDown();
        std::lock_guard lock(m_hookMutex);
        m_onFault = {};
    }

    void OnSimExchange(const sim::SimExchange& e) override {
        NoteStatusPoll(e);
        {
            std::lock_guard lock(m_hookMutex);
            if (m_recording) m_recorded.push_back(e.request);
        }
        if (e.reply) {
            if (auto* watch = m_holdWatch.load()) watch->NoteReply();
        }
        for (sim::SimFault f : e.faults) {
            ++m_faultsActed;
            std::function<void(sim::SimFault)> hook;
            {
                std::lock_guard lock(m_hookMutex);
                hook = m_onFault;
            }
            if (hook) hook(f);
        }
    }
    // Output 1's writes in the simulator's history, oldest first: unit, and the faults that acted.
    std::string OutputWrites() const {
        std::string out;
        for (const sim::SimExchange& e : simulator.history()) {
            if (e.request.command != FrameCommandWrite || e.request.blockType != BlockOutput ||
                e.request.channel != 0)
                continue;
            out += "unit " + std::to_string(e.request.unit);
            for (sim::SimFault f : e.faults) out += " fault " + std::to_string(int(f));
            out += "; ";
        }
        return out;
    }
    // Runs on the simulator's thread when a fault acts, before the link sees its effect.
    void OnFault(std::function<void(sim::SimFault)> hook) {
        std::lock_guard lock(m_hookMutex);
        m_onFault = std::move(hook);
    }

    // Waits for the program back online with nothing up and the boxes saying what `told` looks
    // for, then for the window and the processor to agree and the link to settle.
    testing::AssertionResult BackOnlineAndTold(const BoxAnswers& boxes,
                                               const std::function<bool()>& told) {
        const bool back = waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       !TransferHolds() && QApplication::activeModalWidget() == nullptr && told();
            },
            60000);
        if (!back)
            return testing::AssertionFailure() << "never back online and told; boxes: "
                                               << boxes.texts.join(" | ").toStdString();
        waitUntil([&] { return Agree(); }, 20000);
        SettleLink();
        return testing::AssertionSuccess();
    }

    // Types into a field and commits it with Return. A field asked for the focus while its window
    // is held never gets it, so it is asked again once the window takes input.
    void TypeInto(QLineEdit* line, const QString& typed) {
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            if (!line->hasFocus() && view->isEnabled() && !TransferHolds()) {
                QApplication::setActiveWindow(view->window());
                line->setFocus(Qt::MouseFocusReason);
            }
            return line->hasFocus();
        })) << "the field never took the focus: view enabled "
            << view->isEnabled() << ", a transfer holds " << TransferHolds();
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QLineEdit* PanelField(int id) {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
        return edit ? edit->editControl() : nullptr;
    }
    QLineEdit* MasterField() {
        auto* edit = qobject_cast<CNumEdit*>(view->MasterStrip()->child(CGainDlg::IdValueEdit));
        return edit ? edit->editControl() : nullptr;
    }
    void TypeBand(int band, const QString& typed) {
        TypeInto(PanelField(COutputDlg::kBandIds.gain + band), typed);
    }

    // The input-mode list opened with the mouse and Phone (its second entry) clicked.
    void ChoosePhone() {
        CComBoxBtn* selector = view->InputModeSelector();
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(WaitInput());
        ASSERT_TRUE(selector->isVisible() && selector->isEnabled());
        QWidget* top = selector->window();
        const QPoint at = selector->mapTo(top, QPoint(5, 5));
        QTest::mouseMove(top->windowHandle(), at);
        QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
        CDropList* list = selector->GetDropList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }, 5000)) << "the list never opened";
        const QPoint item = list->GetItemRect(1).toQRect().center();
        QTest::mouseMove(list, item);
        QWidget* popup = list->window();
        const QPoint there = list->mapTo(popup, item);
        QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, there);
        QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, there);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(selector->GetCurSel(), 1);
        std::lock_guard lock(ModelMutex());
        ASSERT_EQ(SystemUnit2.inputMode, 2) << "Phone was not taken";
    }
    // MUTE clicked; `on` is the master's state the click leaves.
    void ClickMute(int on = 0) {
        ASSERT_TRUE(WaitInput());
        auto* mute = qobject_cast<CBitButton*>(view->MasterStrip()->child(CGainDlg::IdMute));
        ASSERT_NE(mute, nullptr);
        const int before = mute->GetCheck();
        QTest::mouseClick(mute, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_NE(mute->GetCheck(), before) << "MUTE did not take the click";
        std::lock_guard lock(ModelMutex());
        ASSERT_EQ(SystemUnit5.masterOn, on);
    }
    void ClickLrLink() {
        ASSERT_TRUE(WaitInput());
        ModalSteps steps;
        steps.on<CAll_Link_Dlg>([](CAll_Link_Dlg* d) {
            if (platform::DialogItem* ok = d->item(platform::IDOK)) ok->click();
        });
        QTest::mouseClick(view->child(CLTM372View::IDC_LR_LINK), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(steps.done());
        ASSERT_EQ(view->BitButton(CLTM372View::IDC_LR_LINK)->GetCheck(), 1);
        ASSERT_EQ(LrLinkMode, 1);
    }
    // Opens the memory dialog with Recall and acts on it (`act` ends with the dialog's close).
    void InMemoryDialog(int button, const std::function<void(CLoadSaveDlg*)>& act,
                        const std::function<void(CSaveDlg*)>& name = {}) {
        ASSERT_TRUE(WaitInput());
        ModalSteps steps;
        steps.on<CLoadSaveDlg>(act);
        if (name) steps.on<CSaveDlg>(name);
        QTest::mouseClick(view->child(button), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(steps.done());
    }
    static void CloseWhenFree(CLoadSaveDlg* dlg) {
        QPointer<CLoadSaveDlg> alive(dlg);
        waitUntil([alive] { return !alive || (TransferBusy == 0 && alive->isEnabled()); });
        if (alive) QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Memory 4 deleted by a right click, its question answered Yes.
    void DeleteMemory(const BoxAnswers& boxes) {
        InMemoryDialog(CLTM372View::IDC_RECALL, [&](CLoadSaveDlg* dlg) {
            // A way back the load of the machine brought may hold the processor with its
            // read-back: the program then refuses the delete with its busy message, and the user
            // tries again once the transfer has ended.
            for (int attempt = 0; attempt < 3; ++attempt) {
                waitUntil([&] { return TransferBusy == 0 && dlg->isEnabled(); }, 30000);
                const int asked = static_cast<int>(boxes.texts.size());
                QTest::mousePress(dlg->MemoryButton(kDeletedMemory), Qt::RightButton, {},
                                  QPoint(20, 20));
                QTest::mouseRelease(dlg->MemoryButton(kDeletedMemory), Qt::RightButton, {},
                                    QPoint(20, 20));
                waitUntil([&] { return static_cast<int>(boxes.texts.size()) > asked; }, 10000);
                waitUntil([&] { return QApplication::activeModalWidget() == dlg; }, 10000);
                if (!boxes.texts.last().startsWith(QStringLiteral("Data transmission"))) break;
            }
            QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        std::lock_guard lock(ModelMutex());
        ASSERT_EQ(PresetMemories[kDeletedMemory - 1].name[0], 0)
            << "the delete did not take; boxes: " << boxes.texts.join(" | ").toStdString()
            << "; online " << DeviceOnline.load() << ", transfer busy " << TransferBusy.load();
    }

    // The editor and the processor agree on the outputs, the inputs (names aside) and the system
    // settings the window changes.
    bool Agree() {
        if (!PresetAgrees()) return false;
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        return SystemUnit2.inputMode == s.unit2.inputMode &&
               SystemUnit5.masterOn == s.unit5.masterOn &&
               SystemUnit5.masterVolume.get() == s.unit5.masterVolume.get();
    }
    std::string Difference() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        std::string out;
        for (int o = 0; o < OutputBlockCount; ++o) {
            const auto a = RecordBytes(e.outputs[o]);
            const auto b = RecordBytes(s.current.outputs[o]);
            int bytes = 0;
            for (std::size_t i = 0; i < a.size(); ++i) bytes += a[i] != b[i];
            if (bytes)
                out +=
                    "output " + std::to_string(o + 1) + ": " + std::to_string(bytes) + " bytes; ";
        }
        std::lock_guard lock(ModelMutex());
        out += "mode " + std::to_string(SystemUnit2.inputMode) + " vs " +
               std::to_string(s.unit2.inputMode) + ", on " + std::to_string(SystemUnit5.masterOn) +
               " vs " + std::to_string(s.unit5.masterOn) + ", master " +
               std::to_string(SystemUnit5.masterVolume.get()) + " vs " +
               std::to_string(s.unit5.masterVolume.get());
        return out;
    }

    std::atomic<QuietHoldMeter*> m_holdWatch{nullptr};
    std::atomic<int> m_faultsActed{0};
    std::mutex m_hookMutex;
    std::function<void(sim::SimFault)> m_onFault;
    // The requests the simulator took while m_recording (under m_hookMutex).
    bool m_recording = false;
    std::vector<sim::SimRequest> m_recorded;
};

// What the user's edits left in the editor, to be found on the processor.
struct Edited {
    BandRecord band{};
    BandRecord ackBand{};
    std::uint16_t level = 0;
    std::uint16_t delay = 0;
    std::uint8_t mode = 0;
    std::uint8_t on = 0;
    std::uint16_t master = 0;
};

struct Row {
    Way way;
    Back back;
    When when;
    unsigned edits;
    int answer;  // to the box about the processor's other settings: IDYES, IDNO or kEnterKey
    int chinese;
};

}  // namespace

// The ways back, what came back, when the edits were made.
const Row kRows[] = {
    {Way::Silent, Back::AsItWas, When::BeforeReadBack,
     Mode | Mute | Band | Master | LevelDelay | MemDelete, platform::IDNO, 0},
    {Way::Silent, Back::Restarted, When::BeforeReadBack, Mode | Mute | Band, platform::IDYES, 0},
    {Way::Silent, Back::InFlight, When::BeforeReadBack, Mode | Mute, platform::IDNO, 1},
    // The band in flight typed again while away: the processor holds the landed write, neither
    // what it confirmed nor what the editor holds, and is back as it was all the same.
    {Way::Silent, Back::InFlight, When::BeforeReadBack, Band, platform::IDNO, 0},
    {Way::Bridge05, Back::AsItWas, When::BeforeReadBack, LrLink | MemDelete | Band | LevelDelay,
     platform::IDNO, 0},
    {Way::Bridge05, Back::Restarted, When::BeforeReadBack, 0, platform::IDNO, 0},
    {Way::Bridge2, Back::Restarted, When::BeforeReadBack, AckBand | Mute | LevelDelay,
     platform::IDNO, 1},
    {Way::Bridge2, Back::InFlight, When::BeforeReadBack, Mute | LevelDelay, platform::IDNO, 0},
    // Enter on the box keeps the processor's settings.
    {Way::Bridge2, Back::Restarted, When::BeforeReadBack, Mode | Band | LevelDelay, kEnterKey, 0},
    {Way::Bridge5, Back::AsItWas, When::AfterCut, Mode | Mute | Band | LrLink, platform::IDNO, 0},
    {Way::Bridge5, Back::Restarted, When::BeforeReadBack, Master, platform::IDYES, 0},
    {Way::InStore, Back::AsItWas, When::BeforeReadBack, AckBand, platform::IDNO, 0},
    {Way::InStore, Back::Restarted, When::BeforeReadBack, AckBand, platform::IDYES, 0},
    {Way::InRecall, Back::AsItWas, When::BeforeReadBack, 0, platform::IDNO, 0},
    {Way::InRecall, Back::Restarted, When::BeforeReadBack, 0, platform::IDNO, 1},
    {Way::InReadBack, Back::AsItWas, When::BeforeReadBack, Mode | Band | LrLink, platform::IDNO, 0},
    {Way::Flapping, Back::AsItWas, When::BeforeReadBack, Mode | Mute | Band | LrLink,
     platform::IDNO, 0},
    {Way::UsbPulled, Back::AsItWas, When::BeforeReadBack, Mode | Mute | Band | LevelDelay | LrLink,
     platform::IDNO, 0},
    {Way::UsbPulled, Back::Restarted, When::AfterCut, Mode | Band, platform::IDNO, 1},
};

class WayBackTable : public WayBack {
protected:
    void RunRows(std::span<const Row> rows);
};

// Also: no window held longer than a second of the program's clock while nothing flowed.
TEST_F(WayBackTable, EveryWayBackKeepsTheUsersChangesAndHoldsNoWindowWhileNothingFlows) {
    RunRows(kRows);
}

void WayBackTable::RunRows(std::span<const Row> rows) {
    int rowNumber = 0;
    for (const Row& row : rows) {
        ++rowNumber;
        SCOPED_TRACE(testing::Message()
                     << "row " << rowNumber << ": " << WayName(row.way) << ", "
                     << BackName(row.back) << ", "
                     << (row.when == When::AfterCut ? "after a cut read-back"
                                                    : "before the read-back")
                     << ", edits " << row.edits << (row.chinese ? ", Chinese" : ""));
        TearDown();
        SetUp();
        // The same processor for every row: Hi.Level, not muted, master at 30, memory 4 named.
        simulator.clearFaults();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        factory.unit2.inputMode = 1;
        factory.unit5.masterOn = 1;
        factory.unit5.masterVolume.set(30);
        std::memcpy(factory.memories[kDeletedMemory - 1].name, "Keep me", 8);
        simulator.setState(factory);
        // The link's own limits (the default ones) run at a tenth, in proportion.
        platform::Clock::setScale(0.1);
        ChineseUi = row.chinese;
        const bool usb = row.way == Way::UsbPulled;
        StartView(usb, !usb, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        BoxAnswers boxes;
        boxes.otherSettingsAnswer = row.answer;
        QuietHoldMeter holds(view.get());
        m_holdWatch = &holds;
        struct Unwatch {
            std::atomic<QuietHoldMeter*>& w;
            ~Unwatch() { w = nullptr; }
        } unwatch{m_holdWatch};

        // Online, before the link goes: the L/R link, a band acknowledged by the processor.
        if (row.edits & LrLink) {
            ClickLrLink();
            SettleLink();
        }
        if (row.edits & AckBand) {
            TypeBand(kAckBand, QStringLiteral("7"));
            SettleLink();
            ASSERT_EQ(simulator.state().current.outputs[0].bands[kAckBand].gain.get(),
                      view->GetData()->EditorImage().outputs[0].bands[kAckBand].gain.get());
        }
        if (HasFatalFailure()) return;

        const auto awayMs = [&] {
            switch (row.way) {
                case Way::Bridge05:
                    return 500.0;
                case Way::Bridge5:
                    return 5000.0;
                default:
                    return 2000.0;
            }
        }();
        const auto waitProgramMs = [&](double ms) {
            const double until = platform::Clock::nowMs() + ms;
            waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
        };
        const int boxesBefore = static_cast<int>(boxes.texts.size());
        // The link goes ...
        const auto down = [&] {
            switch (row.way) {
                case Way::Silent:
                    simulator.addFault({sim::SimFault::NoReply, -1});
                    ASSERT_TRUE(waitUntil(
                        [&] {
                            return static_cast<int>(boxes.texts.size()) > boxesBefore &&
                                   !view->IsConnected();
                        },
                        60000))
                        << "no Connection failure!";
                    break;
                case Way::UsbPulled:
                    device.setPresent(false);
                    ASSERT_TRUE(waitUntil([&] { return !view->IsConnected(); }));
                    break;
                default:
                    StopServer();
                    break;
            }
        };
        // ... and comes back.
        const auto up = [&] {
            switch (row.way) {
                case Way::Silent:
                    simulator.clearFaults();
                    break;
                case Way::UsbPulled:
                    device.setPresent(true);
                    break;
                default:
                    RestartServer();
                    break;
            }
        };

        // A write in flight lands without its reply: the band typed online is carried out, and
        // the processor goes silent (or its connection stops) before the reply is whole. The
        // fault waits for the band's own write: another write of output 1 the typing brings
        // (its main unit, on a loaded machine ahead of the band's) is answered.
        if (row.back == Back::InFlight) {
            simulator.addFault(
                {sim::SimFault::PartialReply, 1, 0, 500, BlockOutput, 0, FrameCommandWrite, kBand});
            if (row.way == Way::Silent)
                OnFault([this](sim::SimFault f) {
                    if (f == sim::SimFault::PartialReply)
                        simulator.addFault({sim::SimFault::NoReply, -1});
                });
            const int acted = m_faultsActed;
            TypeBand(kBand, QStringLiteral("4"));
            ASSERT_TRUE(waitUntil([&] { return m_faultsActed > acted; }))
                << "the band's write never went out";
            ASSERT_EQ(simulator.state().current.outputs[0].bands[kBand].gain.get(),
                      view->GetData()->EditorImage().outputs[0].bands[kBand].gain.get())
                << "the write in flight did not land; output 1's writes: " << OutputWrites();
        }

        // A memory deleted just before the link goes: its request is lost with the link. Only
        // the delete's own write is lost (its memory's slot), not the name of the current preset
        // that the settings read of a way back the load brought may still have queued.
        if (row.edits & MemDelete) {
            sim::FaultSpec lost{sim::SimFault::NoReply, 1, 0, 500, BlockSystem, 0,
                                FrameCommandWrite};
            lost.slot = kDeletedMemory;
            simulator.addFault(lost);
            const int acted = m_faultsActed;
            DeleteMemory(boxes);
            ASSERT_TRUE(waitUntil([&] { return m_faultsActed > acted; }))
                << "the delete's request never went out";
            ASSERT_NE(simulator.state().memories[kDeletedMemory - 1].name[0], 0);
        }
        if (HasFatalFailure()) return;

        // What the editor holds before the edits made while away (the acknowledged band, the write
        // in flight), and what each edit set, taken at once and only for what it set: on the
        // flapping link a later edit may fall inside the next way back's read-back, before its
        // weighing has given the editor back the earlier edits.
        Edited edited;
        const auto look = [&](unsigned edits) {
            const PresetImage e = view->GetData()->EditorImage();
            std::lock_guard lock(ModelMutex());
            if (edits & Band) edited.band = e.outputs[0].bands[kBand];
            if (edits & AckBand) edited.ackBand = e.outputs[0].bands[kAckBand];
            if (edits & LevelDelay) {
                edited.level = e.outputs[0].level.get();
                edited.delay = e.outputs[0].delay.get();
            }
            if (edits & Mode) edited.mode = SystemUnit2.inputMode;
            if (edits & Mute) edited.on = SystemUnit5.masterOn;
            if (edits & Master) edited.master = SystemUnit5.masterVolume.get();
        };
        look(~0u);
        const auto edit = [&](unsigned edits) {
            if (edits & Mode) ChoosePhone();
            if (edits & Mute) ClickMute();
            if (edits & Band) TypeBand(kBand, QStringLiteral("5"));
            if (edits & Master) TypeInto(MasterField(), QStringLiteral("-25"));
            if (edits & LevelDelay) {
                TypeInto(PanelField(COutputDlg::IDC_LEVEL), QStringLiteral("-10"));
                TypeInto(PanelField(COutputDlg::IDC_DELAY), QStringLiteral("2.5"));
            }
            look(edits);
        };
        const unsigned away = row.edits & (Mode | Mute | Band | Master | LevelDelay);

        if (row.way == Way::InStore || row.way == Way::InRecall) {
            // The connection closes part way through the memory's blocks and the module takes
            // the worker's reconnect at once, restarted meanwhile or not.
            simulator.addFault({sim::SimFault::DropConnection, 1, row.way == Way::InStore ? 2 : 4,
                                500, BlockOutput, -1});
            const bool restart = row.back == Back::Restarted;
            OnFault([this, restart](sim::SimFault f) {
                if (f == sim::SimFault::DropConnection && restart) simulator.edit(Restart);
            });
            const int acted = m_faultsActed;
            if (row.way == Way::InStore) {
                InMemoryDialog(
                    CLTM372View::IDC_STORE,
                    [](CLoadSaveDlg* dlg) {
                        QTest::mouseClick(dlg->MemoryButton(2), Qt::LeftButton, {}, QPoint(20, 20));
                        CloseWhenFree(dlg);
                    },
                    [](CSaveDlg* dlg) {
                        dlg->NameEdit()->setText(QStringLiteral("Way back"));
                        dlg->item(platform::IDOK)->click();
                    });
            } else {
                InMemoryDialog(CLTM372View::IDC_RECALL, [](CLoadSaveDlg* dlg) {
                    QTest::mouseClick(dlg->MemoryButton(3), Qt::LeftButton, {}, QPoint(20, 20));
                    CloseWhenFree(dlg);
                });
            }
            EXPECT_GT(m_faultsActed, acted) << "the connection never closed inside the transfer";
        } else if (row.way == Way::Flapping) {
            // Down for half a second every 2.5 s, an edit in each outage.
            const unsigned each[] = {Mode, Mute, Band, 0};
            for (unsigned part : each) {
                down();
                edit(away & part);
                waitProgramMs(500);
                up();
                waitProgramMs(2000);
            }
        } else {
            down();
            if (HasFatalFailure()) return;
            if (row.when == When::AfterCut) {
                // The way back's read-back gets no reply from its third output on; the link goes
                // again while it waits, so the read-back is cut part way and the windows freed.
                waitProgramMs(awayMs);
                simulator.addFault({sim::SimFault::NoReply, -1, 2, 500, BlockOutput, -1});
                const int acted = m_faultsActed;
                up();
                ASSERT_TRUE(waitUntil([&] { return m_faultsActed > acted; }, 60000))
                    << "the read-back never began";
                if (row.way == Way::UsbPulled)
                    device.setPresent(false);
                else
                    StopServer();
                simulator.clearFaults();
                ASSERT_TRUE(WaitInput()) << "the windows stay held after the cut";
            }
            edit(away);
            if (HasFatalFailure()) return;
            if (row.way != Way::Silent) waitProgramMs(awayMs);
        }
        if (away & Band) {
            ASSERT_NE(edited.band.gain.get(), factory.current.outputs[0].bands[kBand].gain.get());
        }
        if (away & Master) {
            ASSERT_EQ(edited.master, 35);
        }
        if (away & LevelDelay) {
            ASSERT_NE(edited.level, factory.current.outputs[0].level.get());
            ASSERT_NE(edited.delay, factory.current.outputs[0].delay.get());
        }

        // Back.
        sim::SimDeviceState restarted{};
        if (row.way != Way::InStore && row.way != Way::InRecall && row.way != Way::Flapping) {
            if (row.back == Back::Restarted) {
                if (row.way == Way::Silent) StopServer();  // the module restarts too
                simulator.edit(Restart);
                if (row.way == Way::Silent) RestartServer();
            }
            up();
        }
        if (row.back == Back::Restarted) restarted = simulator.state();

        // Settled: online, the way back's boxes answered, the link quiet again.
        ASSERT_TRUE(waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       !TransferHolds() && QApplication::activeModalWidget() == nullptr;
            },
            60000))
            << "never back online";
        waitUntil([&] { return Agree() && view->isEnabled(); }, 20000);
        SettleLink();
        WaitInput();
        const sim::SimDeviceState after = simulator.state();
        const int lost = SettingsOf(away) + ((row.edits & AckBand) ? 1 : 0);
        const auto told = [&](const QString& text) {
            return boxes.Count([&](const QString& t) { return t == text; });
        };
        const QStringList other = [&] {
            QStringList l;
            for (const QString& t : boxes.texts)
                if (SpeaksOfOtherSettings(t)) l << t;
            return l;
        }();
        std::cout << "[way back] row " << rowNumber << " " << WayName(row.way) << ", "
                  << BackName(row.back) << ": agree " << Agree() << ", boxes \""
                  << other.join(" | ").toStdString() << "\", longest hold with nothing flowing "
                  << holds.longestMs() << " ms" << std::endl;

        EXPECT_TRUE(Agree()) << Difference()
                             << "; boxes: " << boxes.texts.join(" | ").toStdString();
        EXPECT_LE(holds.longestMs(), 1000.0)
            << "a window was held while nothing flowed, ending at " << holds.longestAtMs() << " ms";
        // The window's own state stays.
        if (row.edits & LrLink) {
            EXPECT_EQ(LrLinkMode, 1);
            EXPECT_EQ(view->BitButton(CLTM372View::IDC_LR_LINK)->GetCheck(), 1);
        }
        if (row.edits & MemDelete) {
            EXPECT_EQ(after.memories[kDeletedMemory - 1].name[0], 0)
                << "the deleted memory is back";
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(PresetMemories[kDeletedMemory - 1].name[0], 0)
                << "the deleted memory is back in the list";
        }

        const bool putBack = row.back != Back::Restarted || row.answer == platform::IDYES;
        if (row.back == Back::Restarted) {
            if (lost > 0) {
                EXPECT_EQ(told(LostBox(lost, row.chinese)), 1)
                    << "expected \"" << LostBox(lost, row.chinese).toStdString()
                    << "\"; shown: " << other.join(" | ").toStdString();
            } else {
                EXPECT_EQ(told(ShownBox(row.chinese)), 1)
                    << "shown: " << other.join(" | ").toStdString();
            }
            EXPECT_EQ(other.size(), 1) << other.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(other.isEmpty()) << other.join(" | ").toStdString();
        }
        // The answer did what it says: the user's settings on the processor, or the processor's.
        const OutputBlock& out = after.current.outputs[0];
        const auto expectSetting = [&](bool user, auto got, auto mine, auto theirs,
                                       const char* what) {
            if (user) {
                EXPECT_EQ(+got, +mine) << what << ": the user's setting is not on the processor";
            } else {
                EXPECT_EQ(+got, +theirs) << what << ": the processor's setting did not stand";
            }
        };
        if (away & Mode)
            expectSetting(putBack, after.unit2.inputMode, edited.mode, restarted.unit2.inputMode,
                          "input mode");
        if (away & Mute)
            expectSetting(putBack, after.unit5.masterOn, edited.on, restarted.unit5.masterOn,
                          "MUTE");
        if (away & Master)
            expectSetting(putBack, after.unit5.masterVolume.get(), edited.master,
                          restarted.unit5.masterVolume.get(), "master");
        if ((away & Band) || row.back == Back::InFlight)
            expectSetting(putBack, out.bands[kBand].gain.get(), edited.band.gain.get(),
                          restarted.current.outputs[0].bands[kBand].gain.get(), "band");
        if (row.edits & AckBand)
            expectSetting(putBack, out.bands[kAckBand].gain.get(), edited.ackBand.gain.get(),
                          restarted.current.outputs[0].bands[kAckBand].gain.get(),
                          "acknowledged band");
        if (away & LevelDelay) {
            expectSetting(putBack, out.level.get(), edited.level,
                          restarted.current.outputs[0].level.get(), "level");
            expectSetting(putBack, out.delay.get(), edited.delay,
                          restarted.current.outputs[0].delay.get(), "delay");
        }
        if (row.back == Back::Restarted && !putBack && row.way != Way::InRecall) {
            EXPECT_EQ(after.current.outputs[5].level.get(), 300 + 11 * 5);
        }
    }
}

// MUTE clicked while the program's own way back waits for the processor's version: the processor
// restarted meanwhile, so it is read back before the change reaches it, the user is told of the
// one change it no longer holds, and Yes puts it back.
TEST_F(WayBack, ASystemChangeMadeWhileTheWayBackWaitsForTheVersionWaitsForTheReadBack) {
    sim::SimDeviceState factory = sim::SimDeviceState::Factory();
    factory.unit5.masterOn = 1;
    factory.unit5.masterVolume.set(30);
    simulator.setState(factory);
    ASSERT_NO_FATAL_FAILURE(StartOnlineAtATenth());
    BoxAnswers boxes;
    boxes.otherSettingsAnswer = platform::IDYES;

    simulator.addFault({sim::SimFault::NoReply, -1});
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty() && !view->IsConnected(); }, 60000))
        << "no Connection failure!";
    // The program's quiet reconnect reaches the silent module: a link that waits for the version.
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected() && !DeviceOnline; }, 60000))
        << "the program never came back by itself";
    ClickMute();
    if (HasFatalFailure()) return;
    {
        std::lock_guard lock(m_hookMutex);
        m_recording = true;
    }
    StopServer();
    simulator.edit(Restart);
    RestartServer();
    simulator.clearFaults();

    ASSERT_TRUE(BackOnlineAndTold(boxes, [&] { return boxes.texts.size() >= 2; }));

    // The first of unit 5 the restarted processor took was the read-back's read.
    std::optional<sim::SimRequest> first;
    {
        std::lock_guard lock(m_hookMutex);
        for (const sim::SimRequest& r : m_recorded)
            if (r.intact && r.blockType == BlockSystem && r.channel == 5) {
                first = r;
                break;
            }
    }
    ASSERT_TRUE(first.has_value()) << "the processor never saw unit 5";
    EXPECT_EQ(first->command, FrameCommandRead)
        << "MUTE reached the restarted processor before its read-back";
    EXPECT_EQ(boxes.Count([](const QString& t) { return t == LostBox(1, false); }), 1)
        << "boxes: " << boxes.texts.join(" | ").toStdString();
    EXPECT_TRUE(Agree()) << Difference();
    // What the restarted processor was asked of unit 5, in order, and every box, for a failure
    // seen only on a loaded machine.
    std::string unit5;
    {
        std::lock_guard lock(m_hookMutex);
        for (const sim::SimRequest& r : m_recorded) {
            if (r.blockType != BlockSystem || r.channel != 5) continue;
            unit5 += r.command == FrameCommandRead ? " read" : " write";
            if (r.command != FrameCommandRead && r.payload.size() > 6)
                unit5 += "(mute " + std::to_string(r.payload[6]) + ")";
        }
    }
    EXPECT_EQ(simulator.state().unit5.masterOn, 0)
        << "Yes did not put MUTE back; unit 5:" << unit5
        << "; boxes: " << boxes.texts.join(" | ").toStdString();
}

// MUTE clicked and clicked back to what the processor first held, both writes acknowledged, is
// still the user's last word: when the processor restarts muted, the box counts it as a change the
// processor lacks, Yes writes it again and No leaves the processor's.
TEST_F(WayBack, MuteClickedBackToItsFirstStateIsCountedWhenARestartedProcessorLacksIt) {
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer == platform::IDYES ? "answered Yes" : "answered No");
        TearDown();
        SetUp();
        simulator.clearFaults();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        factory.unit5.masterOn = 1;
        factory.unit5.masterVolume.set(30);
        simulator.setState(factory);
        platform::Clock::setScale(0.1);
        StartView(false, true, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        BoxAnswers boxes;
        boxes.otherSettingsAnswer = answer;

        ClickMute(0);
        SettleLink();
        ClickMute(1);
        if (HasFatalFailure()) return;
        SettleLink();
        ASSERT_EQ(simulator.state().unit5.masterOn, 1);

        // The connection closes and the module comes back restarted: muted, and with a level
        // nobody in the window touched.
        StopServer();
        simulator.edit([](sim::SimDeviceState& s) {
            s.unit5.masterOn = 0;
            s.current.outputs[4].level.set(321);
        });
        RestartServer();
        // On a loaded machine the worker's reconnect may come too early and the link be
        // reported lost first: the box waited for is the one about the processor's settings.
        ASSERT_TRUE(
            BackOnlineAndTold(boxes, [&] { return boxes.Count(SpeaksOfOtherSettings) > 0; }));

        EXPECT_EQ(boxes.Count([](const QString& t) { return t == LostBox(1, false); }), 1)
            << "boxes: " << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(Agree()) << Difference();
        const sim::SimDeviceState after = simulator.state();
        EXPECT_EQ(after.unit5.masterOn, answer == platform::IDYES ? 1 : 0);
        EXPECT_EQ(after.current.outputs[4].level.get(), 321) << "the processor's own setting went";
    }
}

// A band's frequency moved while online and acknowledged, then the cable pulled and output 1's
// level typed while away: the processor restarted meanwhile with another gain in that band, at
// the user's frequency. It lacks one change of the user's (the level), and the box counts that
// one; Yes writes the level and leaves the band's gain the processor's, No keeps its level.
TEST_F(WayBack, ABandTheRestartedProcessorHoldsAtTheUsersFrequencyIsNoChangeItLacks) {
    constexpr int kRestartGain = 671;
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer == platform::IDYES ? "Yes" : "No");
        TearDown();
        SetUp();
        sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        factory.unit5.masterOn = 1;
        factory.unit5.masterVolume.set(30);
        simulator.setState(factory);
        platform::Clock::setScale(0.1);
        StartView(true, false, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        BoxAnswers boxes;
        boxes.otherSettingsAnswer = answer;

        const BandRecord before = factory.current.outputs[0].bands[kBand];
        TypeInto(PanelField(COutputDlg::kBandIds.freq + kBand),
                 QString::number(before.frequency.get() * 3 / 2));
        SettleLink();
        const int hz = view->GetData()->EditorImage().outputs[0].bands[kBand].frequency.get();
        ASSERT_NE(hz, before.frequency.get());
        ASSERT_EQ(simulator.state().current.outputs[0].bands[kBand].frequency.get(), hz);
        ASSERT_NE(before.gain.get(), kRestartGain);

        device.setPresent(false);
        ASSERT_TRUE(waitUntil([&] { return !view->IsConnected(); }));
        TypeInto(PanelField(COutputDlg::IDC_LEVEL), QStringLiteral("-10"));
        const int level = view->GetData()->EditorImage().outputs[0].level.get();
        ASSERT_NE(level, factory.current.outputs[0].level.get());
        simulator.edit([](sim::SimDeviceState& s) {
            s.current.outputs[0].bands[kBand].gain.set(kRestartGain);
        });
        device.setPresent(true);

        ASSERT_TRUE(
            BackOnlineAndTold(boxes, [&] { return boxes.Count(SpeaksOfOtherSettings) > 0; }));

        EXPECT_EQ(boxes.Count([](const QString& t) { return t == LostBox(1, false); }), 1)
            << "boxes: " << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(Agree()) << Difference();
        const OutputBlock out = simulator.state().current.outputs[0];
        EXPECT_EQ(out.bands[kBand].frequency.get(), hz);
        EXPECT_EQ(out.bands[kBand].gain.get(), kRestartGain);
        EXPECT_EQ(out.level.get(),
                  answer == platform::IDYES ? level : factory.current.outputs[0].level.get());
    }
}

// Output 1's delay typed and acknowledged, then a preset file loaded that gives it back the value
// the processor was read with: the file's delay is the user's last word on it. When the processor
// restarts with another delay there, the box counts it as the one change it lacks; Yes writes the
// file's delay again, No leaves the processor's.
TEST_F(WayBack, AFileGivingAFieldBackItsReadValueIsCountedWhenARestartedProcessorLacksIt) {
    constexpr std::uint16_t kRestartDelay = 333;
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer == platform::IDYES ? "answered Yes" : "answered No");
        TearDown();
        SetUp();
        simulator.clearFaults();
        platform::Clock::setScale(0.1);
        StartView(false, true, LinkTiming{});
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
        ASSERT_EQ(CurrentOutputIndex, 0);
        const std::uint16_t readDelay = simulator.state().current.outputs[0].delay.get();
        const auto presetMenu = [&](int command) {
            PopupChooser chooser([command](const auto&) { return command; });
            QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                              QPoint(5, 5));
            ASSERT_EQ(chooser.shown.size(), 1u);
        };
        // The processor's settings as read, kept in a file.
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath("AsRead.jssh");
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, file);
        presetMenu(CLTM372View::ID_FILE_SAVE);
        ASSERT_TRUE(QFileInfo::exists(file));
        BoxAnswers boxes;
        boxes.otherSettingsAnswer = answer;

        TypeInto(PanelField(COutputDlg::IDC_DELAY), QStringLiteral("8.50"));
        SettleLink();
        ASSERT_NE(simulator.state().current.outputs[0].delay.get(), readDelay);
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, file);
        presetMenu(CLTM372View::ID_FILE_LOAD);
        ASSERT_TRUE(WaitInput());
        SettleLink();
        ASSERT_EQ(simulator.state().current.outputs[0].delay.get(), readDelay);

        // The connection closes and the module comes back restarted: another delay on output 1,
        // and a level nobody in the window touched.
        StopServer();
        simulator.edit([&](sim::SimDeviceState& s) {
            s.current.outputs[0].delay.set(kRestartDelay);
            s.current.outputs[4].level.set(321);
        });
        RestartServer();
        // On a loaded machine the worker's reconnect may come too early and the link be
        // reported lost first: the box waited for is the one about the processor's settings.
        ASSERT_TRUE(
            BackOnlineAndTold(boxes, [&] { return boxes.Count(SpeaksOfOtherSettings) > 0; }));

        EXPECT_EQ(boxes.Count([](const QString& t) { return t == LostBox(1, false); }), 1)
            << "boxes: " << boxes.texts.join(" | ").toStdString();
        EXPECT_TRUE(Agree()) << Difference();
        const sim::SimDeviceState after = simulator.state();
        EXPECT_EQ(after.current.outputs[0].delay.get(),
                  answer == platform::IDYES ? readDelay : kRestartDelay);
        EXPECT_EQ(after.current.outputs[4].level.get(), 321) << "the processor's own setting went";
    }
}
