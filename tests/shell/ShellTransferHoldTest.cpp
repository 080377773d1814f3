// The windows of the program while a read-back the program asks for runs (as after a factory
// reset): the processor holds other settings and keeps an answer back until the test has done its
// steps, so that "Data transmission" shows meanwhile however long they take. Whichever window was
// open then (the memory dialog in either mode, its name box, the machine-preset grid, the main
// window), what the user does in it through mouse and keys stores, recalls or edits nothing until
// the read-back has ended; afterwards the editor shows what the processor has, and a store writes
// to the memory what the editor showed at the click. And the hold itself, where nothing else holds:
// input into a window the read-back's disabling leaves alone reaches nothing of it.
#include "tests/shell/MemoryDialogClicks.h"
#include "tests/shell/SimAppFixture.h"

#include "controls/skin/BitButton.h"
#include "dialogs/ProgramDlg.h"
#include "dialogs/SaveDlg.h"
#include "link/TransferProgress.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "panels/OutputDlg.h"
#include "platform/Gdi.h"
#include "shell/LoadSaveDlg.h"

#include <QLineEdit>
#include <QScopeGuard>

#include <memory>
#include <optional>

using namespace shelltest;

namespace {

// The processor as it comes back: restarted with settings nothing like the ones it had, each
// memory its own.
sim::SimDeviceState OtherSettings() {
    sim::SimDeviceState s = sim::SimDeviceState::Factory();
    for (int o = 0; o < OutputBlockCount; ++o) {
        s.current.outputs[o].level.set(static_cast<std::uint16_t>(310 + 11 * o));
        s.current.outputs[o].delay.set(static_cast<std::uint16_t>(20 + 7 * o));
    }
    for (int m = 0; m < sim::SimMemoryCount; ++m)
        for (int o = 0; o < OutputBlockCount; ++o)
            s.memories[m].outputs[o].level.set(static_cast<std::uint16_t>(120 + 30 * m + o));
    return s;
}

// Answers every name box that comes up while armed, from the keyboard: the name, then Enter.
class NameBoxes : public QObject {
public:
    NameBoxes() {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<CSaveDlg*>(QApplication::activeModalWidget());
            if (box == m_seen) return;
            m_seen = box;
            if (!box) return;
            ++shown;
            if (name.isEmpty()) return;
            box->NameEdit()->clear();
            for (const QChar ch : name) QTest::keyClick(box->windowHandle(), ch.toLatin1());
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        m_poll.start();
    }
    QString name;  // empty: left up for the test to handle
    int shown = 0;

private:
    QTimer m_poll;
    QPointer<CSaveDlg> m_seen;
};

class TransferHold : public SimAppFixture {
protected:
    void SetUp() override {
        StartApp(true, slowAnswerTiming());
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
                r.channel == StatusPollCommand)
                ++m_polls;
            // A block written (an edit, a store's memory): the read-back's own system marks
            // are not counted, a memory's name is checked in the memories themselves.
            if (r.intact && r.command == FrameCommandWrite && r.blockType != BlockSystem)
                ++m_writes;
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
    }

    QWidget* Progress() const { return dynamic_cast<QWidget*>(ProgressWindow.load()); }

    // The processor, restarted meanwhile with OtherSettings, is read back as after a factory
    // reset, its answer to the first output block held until Settle: true once the read-back
    // runs and "Data transmission" shows. (A way back's read-back leaves the windows the user's:
    // a lost link would not bring the hold.)
    bool ReadBackHeld() {
        simulator.setState(OtherSettings());
        HoldFirstOutputRead();
        view->ReadPresetFromDevice(0);
        return waitUntil([&] {
            return view->IsConnected() && TransferBusy && Progress() && Progress()->isVisible();
        });
    }

    void HoldFirstOutputRead() {
        simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, -1});
    }

    // The held answer let go; after the read-back: the window free, every queued and marked
    // change out.
    bool Settle() {
        ReleaseHeld();
        if (!waitUntil([&] { return Progress() && !Progress()->isVisible(); }, 60000)) return false;
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::processEvents();
            if (!waitUntil([&] { return view->Engine().GetCount() == 0; })) return false;
            const int polls = m_polls.load();
            if (!waitUntil([&] { return m_polls.load() >= polls + 2; })) return false;
        }
        return true;
    }

    // The editor's data objects and the image both hold the processor's current settings.
    void ExpectEditorIsTheProcessors() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(std::memcmp(&CurrentImage.outputs, &s.current.outputs, sizeof s.current.outputs),
                  0)
            << "the image's outputs are not the processor's";
        // What the objects hold, written over the image, changes nothing.
        view->GetData()->WriteAllToImage();
        EXPECT_EQ(std::memcmp(&CurrentImage.outputs, &s.current.outputs, sizeof s.current.outputs),
                  0)
            << "the editor shows outputs the processor does not have";
        EXPECT_EQ(std::memcmp(&CurrentImage.inputs, &s.current.inputs, sizeof s.current.inputs), 0)
            << "the editor shows inputs the processor does not have";
    }

    static bool SameBlocks(const PresetImage& a, const PresetImage& b) {
        return std::memcmp(&a.outputs, &b.outputs, sizeof a.outputs) == 0 &&
               std::memcmp(&a.inputs, &b.inputs, sizeof a.inputs) == 0;
    }

    bool WaitIdle() {
        return waitUntil([&] {
            return TransferBusy == 0 && !Progress()->isVisible() && view->Engine().GetCount() == 0;
        });
    }

    // Guards a dialog a test drives from inside its modal loop: whatever happens (a failed
    // ASSERT returns early), the held answer goes and the dialog is closed, so a failure fails
    // and never leaves the test waiting.
    auto EndsMemoryDialog(CLoadSaveDlg* dlg) {
        return qScopeGuard([this, dlg] {
            ReleaseHeld();
            if (!dlg->isEnded()) CloseMemoryDialog(dlg);
        });
    }
    auto EndsDialog(platform::Dialog* dlg) {
        return qScopeGuard([this, dlg] {
            ReleaseHeld();
            if (!dlg->isEnded()) dlg->endDialog(platform::IDCANCEL);
        });
    }

    // Runs `act` with the memory dialog open in `mode`, opened with the main window's button.
    void WithMemoryDialog(int mode, const std::function<void(CLoadSaveDlg*)>& act) {
        bool ran = false;
        OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            ran = true;
            const auto closer = EndsMemoryDialog(dlg);
            pump();
            act(dlg);
        });
        Click(view->child(mode == CLoadSaveDlg::ModeStore ? CLTM372View::IDC_STORE
                                                          : CLTM372View::IDC_RECALL));
        ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
    }

    std::atomic<int> m_polls{0};
    std::atomic<int> m_writes{0};  // block writes the processor took
};

}  // namespace

// One row per window that can be open when the read-back starts, and what the user
// does in it while "Data transmission" shows.
TEST_F(TransferHold, WhatTheUserDoesDuringAReadBackStoresRecallsAndEditsNothing) {
    enum class Row { StoreClick, RecallClick, NameBoxOpen, PresetGridLoad, MainWindowKeys };
    struct Case {
        const char* window;
        Row row;
    };
    const Case cases[] = {
        {"memory dialog, store: a memory clicked and named", Row::StoreClick},
        {"memory dialog, recall: a memory clicked", Row::RecallClick},
        {"name box up when the read-back begins: named and Enter", Row::NameBoxOpen},
        {"machine-preset grid: a memory double-clicked to load", Row::PresetGridLoad},
        {"main window: keys on an output's level", Row::MainWindowKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TearDown();
        SetUp();
        ASSERT_TRUE(WaitOnline());
        MessageBoxWatcher boxes;
        NameBoxes names;
        const sim::SimDeviceState fresh = OtherSettings();

        switch (c.row) {
            case Row::StoreClick:
                WithMemoryDialog(CLoadSaveDlg::ModeStore, [&](CLoadSaveDlg* dlg) {
                    ASSERT_TRUE(ReadBackHeld());
                    names.name = QStringLiteral("Mix2");
                    ClickMemory(dlg, 2);
                    EXPECT_EQ(names.shown, 0) << "a name box came up during the read-back";
                    ASSERT_TRUE(Settle());
                    EXPECT_TRUE(SameBlocks(simulator.state().memories[1], fresh.memories[1]))
                        << "memory 2 was written during the read-back";
                    ExpectEditorIsTheProcessors();
                    // Once it has ended, a store writes what the editor shows.
                    names.name = QStringLiteral("After");
                    ClickMemory(dlg, 4);
                    ASSERT_TRUE(WaitIdle());
                    EXPECT_EQ(names.shown, 1);
                    const sim::SimDeviceState s = simulator.state();
                    EXPECT_TRUE(SameBlocks(s.memories[3], s.current));
                    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.memories[3].name)),
                              "After");
                });
                break;
            case Row::RecallClick:
                WithMemoryDialog(CLoadSaveDlg::ModeRecall, [&](CLoadSaveDlg* dlg) {
                    ASSERT_TRUE(ReadBackHeld());
                    ClickMemory(dlg, 3);
                    ASSERT_TRUE(Settle());
                });
                break;
            case Row::NameBoxOpen:
                WithMemoryDialog(CLoadSaveDlg::ModeStore, [&](CLoadSaveDlg* dlg) {
                    OnModal<CSaveDlg>([&](CSaveDlg* box) {
                        const auto closer = EndsDialog(box);
                        ASSERT_TRUE(ReadBackHeld());
                        box->NameEdit()->clear();
                        for (const char ch : std::string("Mix2"))
                            QTest::keyClick(box->windowHandle(), ch);
                        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                        pump();
                        if (QApplication::activeModalWidget() != box) return;
                        // Held until the read-back has ended; named again then, the store is
                        // refused: the editor no longer shows what it did at the click.
                        ReleaseHeld();
                        waitUntil([&] { return !Progress()->isVisible(); }, 60000);
                        box->NameEdit()->clear();
                        for (const char ch : std::string("Mix2"))
                            QTest::keyClick(box->windowHandle(), ch);
                        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                    });
                    ClickMemory(dlg, 2);
                    ASSERT_TRUE(Settle());
                    EXPECT_TRUE(SameBlocks(simulator.state().memories[1], fresh.memories[1]))
                        << "memory 2 was written with what the editor did not show at the click";
                    EXPECT_EQ(boxes.count(QStringLiteral(
                                  "The data was transferred again meanwhile: nothing was changed. "
                                  "Please try again!")),
                              1)
                        << boxes.texts().join(" | ").toStdString();
                });
                break;
            case Row::PresetGridLoad: {
                bool ran = false;
                OnModal<CProgramDlg>([&](CProgramDlg* grid) {
                    ran = true;
                    const auto closer = EndsDialog(grid);
                    ASSERT_TRUE(ReadBackHeld());
                    CComboGridCtrl& cells = grid->Grid();
                    platform::CRect r;
                    cells.GetCellRect(3, 1, &r);
                    const QPoint at =
                        cells.mapTo(grid, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                    QTest::mouseDClick(grid->windowHandle(), Qt::LeftButton, {}, at);
                    pump();
                    EXPECT_TRUE(Settle());
                });
                view->OnLoadMachinePreset();
                ASSERT_TRUE(ran);
                break;
            }
            case Row::MainWindowKeys: {
                ASSERT_TRUE(ReadBackHeld());
                // The selected output's level typed into its field.
                QWidget* level = view->OutputPanel()->child(COutputDlg::IDC_LEVEL);
                ASSERT_NE(level, nullptr);
                Click(level);
                Type(QStringLiteral("-12"));
                Key(Qt::Key_Return);
                ASSERT_TRUE(Settle());
                break;
            }
        }
        ExpectEditorIsTheProcessors();
        const sim::SimDeviceState s = simulator.state();
        EXPECT_EQ(
            std::memcmp(&s.current.outputs, &fresh.current.outputs, sizeof fresh.current.outputs),
            0)
            << "the processor's settings were changed";
        if (c.row != Row::StoreClick) {
            for (int m = 0; m < sim::SimMemoryCount; ++m)
                EXPECT_TRUE(SameBlocks(s.memories[m], fresh.memories[m])) << "memory " << m + 1;
        }
    }
}

// ---- the hold itself: windows the view's disabling leaves alone ---------------------------------

namespace {

// A point of widget w clicked (or double-clicked) through w's window, where the user's hand would
// arrive; the widget's centre unless given.
void ClickThrough(QWidget* w, Qt::MouseButton button = Qt::LeftButton, bool twice = false,
                  std::optional<QPoint> point = std::nullopt) {
    QWindow* top = w->window()->windowHandle();
    const QPoint at = w->mapTo(w->window(), point.value_or(w->rect().center()));
    QTest::mouseMove(top, at);
    if (twice) {
        QTest::mouseDClick(top, button, {}, at);
    } else {
        QTest::mousePress(top, button, {}, at);
        QTest::mouseRelease(top, button, {}, at);
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The grid's cell of a memory's name, clicked through the grid's window.
void ClickGridCell(CProgramDlg* grid, int memory, bool twice = false) {
    platform::CRect r;
    grid->Grid().GetCellRect(memory, 1, &r);
    ClickThrough(&grid->Grid(), Qt::LeftButton, twice,
                 QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

}  // namespace

// The windows a read-back's disabling of its owner does not cover: the memory dialog and the
// preset grid (windows of their own, owned by no window) while the read-back disables
// the main window, and the main window's Recall and Store (which the memory dialog lets through)
// while a recall from the dialog disables only the dialog. Nothing reaches them but the hold:
// each input goes nowhere (no box, no name box, the window as it was, nothing written), and
// brings "Data transmission" forward; once the read-back has ended, the same input does its work.
TEST_F(TransferHold, InputIntoAWindowTheDisablingLeavesGoesNowhereUntilTheReadBackEnds) {
    struct Input {
        const char* what;
        std::function<void()> act;
        // After the read-back: true once the input has done its work.
        std::function<bool()> worked;
        bool click = true;  // a click brings "Data transmission" forward, a key goes nowhere
    };
    enum class Window { MemoryDialogRecall, MemoryDialogStore, PresetGrid, MainWindowOverRecall };
    struct Case {
        const char* window;
        Window row;
    };
    const Case cases[] = {
        {"memory dialog, recall (the read-back)", Window::MemoryDialogRecall},
        {"memory dialog, store (the read-back)", Window::MemoryDialogStore},
        {"preset grid (the read-back)", Window::PresetGrid},
        {"main window's Store over the memory dialog (a recall's read-back)",
         Window::MainWindowOverRecall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TearDown();
        SetUp();
        ASSERT_TRUE(WaitOnline());
        MessageBoxWatcher boxes(platform::IDNO);
        NameBoxCount names;

        // Runs the inputs in `held` (the window of them active first) while the read-back runs,
        // then, once it has ended, each again, and checks that it then does its work.
        const auto heldThenWorks = [&](QWidget* held, const std::vector<Input>& inputs,
                                       const std::function<void()>& unchanged) {
            ASSERT_TRUE(TransferBusy && Progress()->isVisible());
            const sim::SimDeviceState before = simulator.state();
            const int writes = m_writes.load();
            for (const Input& in : inputs) {
                SCOPED_TRACE(in.what);
                const std::size_t boxesBefore = boxes.boxes.size();
                held->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(held));
                in.act();
                ASSERT_TRUE(TransferBusy) << "the read-back ended before the input was checked";
                EXPECT_EQ(boxes.boxes.size(), boxesBefore)
                    << "the input reached the window: "
                    << boxes.texts()
                           .mid(static_cast<qsizetype>(boxesBefore))
                           .join(" | ")
                           .toStdString();
                EXPECT_EQ(names.shown, 0) << "a name box came up";
                if (in.click)
                    EXPECT_EQ(QApplication::activeWindow(), Progress())
                        << "\"Data transmission\" was not brought forward";
                unchanged();
            }
            ASSERT_TRUE(Settle());
            EXPECT_EQ(m_writes.load(), writes) << "the processor was written during the read-back";
            ExpectEditorIsTheProcessors();
            unchanged();
            for (const Input& in : inputs) {
                SCOPED_TRACE(in.what);
                held->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(held));
                in.act();
                EXPECT_TRUE(waitUntil(in.worked, 10000)) << "the input did nothing afterwards";
                ASSERT_TRUE(WaitIdle());
            }
            // Asked to delete, the user said no; asked for a name, escaped.
            const sim::SimDeviceState s = simulator.state();
            for (int m = 0; m < sim::SimMemoryCount; ++m)
                EXPECT_EQ(std::memcmp(&s.memories[m], &before.memories[m], sizeof(PresetImage)), 0)
                    << "memory " << m + 1 << " was written";
        };
        // The question to delete memory m came up.
        const auto askedToDelete = [&](int m) {
            return [&boxes, m] {
                return boxes.count(QStringLiteral("Are you delete No.%1 preset?").arg(m)) == 1;
            };
        };
        const auto recalled = [this](int m) {
            return [this, m] { return simulator.state().currentSlot == m && TransferBusy == 0; };
        };

        switch (c.row) {
            case Window::MemoryDialogRecall:
            case Window::MemoryDialogStore: {
                const bool store = c.row == Window::MemoryDialogStore;
                const int mode = store ? CLoadSaveDlg::ModeStore : CLoadSaveDlg::ModeRecall;
                bool ran = false;
                OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
                    ran = true;
                    const auto closer = EndsMemoryDialog(dlg);
                    pump();
                    ASSERT_TRUE(ReadBackHeld());
                    std::vector<Input> inputs = {
                        {"right click on memory 4 (delete)",
                         [&] { ClickThrough(dlg->MemoryButton(4), Qt::RightButton); },
                         askedToDelete(4)},
                    };
                    if (store)
                        inputs.push_back({"click on memory 2 (store: the name box)",
                                          [&] { ClickThrough(dlg->MemoryButton(2)); },
                                          [&] {
                                              return names.shown == 1 &&
                                                     !qobject_cast<CSaveDlg*>(
                                                         QApplication::activeModalWidget());
                                          }});
                    else
                        inputs.push_back({"click on memory 3 (recall)",
                                          [&] { ClickThrough(dlg->MemoryButton(3)); },
                                          recalled(3)});
                    inputs.push_back({"click on the close button",
                                      [&] { ClickThrough(dlg->CloseButton()); },
                                      [&] { return dlg->isEnded(); }});
                    if (store)
                        OnModal<CSaveDlg>([](CSaveDlg* box) {
                            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
                        });
                    heldThenWorks(dlg, inputs, [&] {
                        EXPECT_TRUE(dlg->isVisible() && !dlg->isEnded()) << "the dialog closed";
                        EXPECT_EQ(dlg->GetMode(), mode);
                    });
                });
                Click(view->child(store ? CLTM372View::IDC_STORE : CLTM372View::IDC_RECALL));
                ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
                break;
            }
            case Window::PresetGrid: {
                bool ran = false;
                OnModal<CProgramDlg>([&](CProgramDlg* grid) {
                    ran = true;
                    const auto closer = EndsDialog(grid);
                    pump();
                    // Memory 4's name is the grid's focus cell before the read-back begins.
                    ClickGridCell(grid, 4);
                    ASSERT_TRUE(ReadBackHeld());
                    const std::vector<Input> inputs = {
                        {"Delete on memory 4's name",
                         [&] {
                             QTest::keyClick(grid->windowHandle(), Qt::Key_Delete);
                             pump();
                         },
                         askedToDelete(4), false},
                        {"double click on memory 3 (load)", [&] { ClickGridCell(grid, 3, true); },
                         recalled(3)},
                        {"click on Quit", [&] { ClickThrough(grid->child(CProgramDlg::IdQuit)); },
                         [&] { return grid->isEnded(); }},
                    };
                    heldThenWorks(grid, inputs, [&] {
                        EXPECT_FALSE(grid->isEnded()) << "the grid closed";
                        const CCellID focus = grid->Grid().GetFocusCell();
                        EXPECT_EQ(focus.row, 4) << "the focus cell moved";
                    });
                });
                view->OnLoadMachinePreset();
                ASSERT_TRUE(ran);
                break;
            }
            case Window::MainWindowOverRecall: {
                bool ran = false;
                OnModal<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
                    ran = true;
                    const auto closer = EndsMemoryDialog(dlg);
                    pump();
                    // A recall of memory 2, its first output block's answer held.
                    HoldFirstOutputRead();
                    ClickMemory(dlg, 2);
                    ASSERT_TRUE(waitUntil([&] { return TransferBusy && Progress()->isVisible(); }));
                    ASSERT_TRUE(view->isEnabled()) << "the main window is no longer left alone";
                    const std::vector<Input> inputs = {
                        {"click on the main window's Store",
                         [&] { ClickThrough(view->child(CLTM372View::IDC_STORE)); },
                         [&] { return dlg->GetMode() == CLoadSaveDlg::ModeStore; }},
                    };
                    heldThenWorks(app->MainFrame(), inputs, [&] {
                        EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeRecall)
                            << "the dialog turned to store";
                    });
                });
                Click(view->child(CLTM372View::IDC_RECALL));
                ASSERT_TRUE(waitUntil([&] { return ran && !OpenMemoryDialog; }));
                break;
            }
        }
    }
}
