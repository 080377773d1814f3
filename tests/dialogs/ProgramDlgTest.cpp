// The processor preset dialog: its list, its three modes, the triggers of each action (button,
// double click, pop-up menu, Delete key), the name checks and the frames each action queues.
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "controls/grid/ComboGridCtrl.h"
#include "dialogs/ProgramDlg.h"
#include "link/LinkState.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/DialogItem.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace dialogtest;

namespace {

// The payload of a name write as Describe shows it: the 16-byte name field.
std::string NameBytes(const char* name) {
    // Builds the text from decimal byte values separated by spaces and pads with 0 up to the field
    // size: "Jazz" gives "74 97 122 122 0 0" and so on. A name longer than the field is cut at its
    // end, and an empty one gives zeros throughout.
    std::string s;
    for (std::size_t i = 0; i < PresetNameSize; ++i) {
        if (i) s += " ";
        s += std::to_string(i < std::strlen(name) ? static_cast<unsigned char>(name[i]) : 0);
    }
    return s;
}

// The length is bounded by strnlen because a name that fills the whole field has no terminating
// zero.
QString CurrentName() {
    std::lock_guard lock(ModelMutex());
    return QString::fromLatin1(
        reinterpret_cast<const char*>(CurrentImage.name),
        static_cast<int>(
            strnlen(reinterpret_cast<const char*>(CurrentImage.name), PresetNameSize)));
}

// Each test opens the dialog against a recording view, drives it with real mouse and key events,
// and then checks four places: the stored memory names, the grid, the calls the view logged and
// the frames left in its queue. Grid row n stands for memory n, with row 0 as the header.
class ProgramDlgTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The names are picked for the checks: the spaces around Rock show where trimming happens,
        // Club serves as the duplicate, and memory 6 is empty.
        const char* names[] = {"Nature", "  Rock  ", "Jazz", "Pop", "Club", ""};
        for (int n = 1; n <= 6; ++n) SetMemoryName(n, names[n - 1]);
    }
    void TearDown() override {
        // The dialog holds a plain pointer to the view, so it is destroyed before the base fixture
        // tears down.
        dlg.reset();
        DialogFixture::TearDown();
    }

    // Opens the dialog in a mode, shown and active, without a modal loop.
    CProgramDlg& Open(int mode) {
        // A test may call this repeatedly. The new dialog is constructed before the assignment
        // destroys the previous one, so references from an earlier call are dead afterwards.
        dlg = std::make_unique<CProgramDlg>();
        dlg->m_pView = view.get();
        // View and mode are set before create, so they are in place when the window is built and
        // its texts are chosen.
        dlg->m_nMode = mode;
        EXPECT_TRUE(dlg->create());
        EXPECT_TRUE(showActive(dlg.get()));
        pump();
        return *dlg;
    }
    CComboGridCtrl& Grid() { return dlg->Grid(); }
    // Takes the middle of the cell rectangle, in the grid's own coordinates: a cell from x 40 to x
    // 302 is clicked at x 171.
    QPoint Centre(int row, int col) {
        platform::CRect r;
        Grid().GetCellRect(row, col, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickCell(int row, int col) {
        QTest::mouseClick(&Grid(), Qt::LeftButton, {}, Centre(row, col));
        pump();
    }
    void DoubleClickCell(int row, int col) {
        QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, Centre(row, col));
        pump();
    }
    void PressAction() {
        dlg->item(CProgramDlg::IdAction)->click();
        pump();
    }
    // Right-clicks a cell and chooses the menu command (0: closes the menu); returns the menu's
    // item texts, empty when no menu opened.
    QStringList RightClick(int row, int col, int choose) {
        auto texts = std::make_shared<QStringList>();
        auto done = std::make_shared<bool>(false);
        // The timer is armed before the click, because a menu that runs its own event loop keeps
        // mouseClick from returning until something closes it. The shared pointers keep the list
        // and the flag alive for the callback.
        QTimer::singleShot(50, [texts, choose, done] {
            *done = true;
            // With no popup open the callback just returns. The flag is already set by then, so
            // the wait below ends in this case too.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) {
                *texts << a->text();
                // Choosing a command stops the walk, so the returned list then ends with the
                // chosen item. The full list comes back only when nothing is chosen.
                if (choose != 0 && a->data().toInt() == choose) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            // Reached with choose 0 or with a command the menu does not have; the menu must still
            // be closed or it would stay open over the next step.
            menu->close();
        });
        QTest::mouseClick(&Grid(), Qt::RightButton, {}, Centre(row, col));
        while (!*done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pump();
        return *texts;
    }

    std::unique_ptr<CProgramDlg> dlg;
};

}  // namespace

// ---- opening -----------------------------------------------------------------------------------

TEST_F(ProgramDlgTest, OpensWithTheSixNamesTrimmedRowOneSelectedAndTheTextsOfModeAndLanguage) {
    struct Case {
        int chinese;
        int mode;
        const char* title;
        const char* action;
        const char* quit;
        const char* no;
        const char* preset;
    };
    const Case cases[] = {
        {0, 0, "Load Machine Preset", "Load", "Quit", "No.", "Preset"},
        {0, 1, "Save As Machine Preset", "Save", "Quit", "No.", "Preset"},
        {0, 2, "Delete Machine Preset", "Delete", "Quit", "No.", "Preset"},
        {1, 0, "加载 机器预置场景", "加载", "退出", "序号", "场景名"},
        {1, 1, "另存为 机器预置场景", "保存", "退出", "序号", "场景名"},
        {1, 2, "删除 机器预置场景", "删除", "退出", "序号", "场景名"},
    };
    // The language is set before each opening, and the dialog is opened anew for each of the six
    // combinations of language and mode.
    for (const Case& c : cases) {
        ChineseUi = c.chinese;
        CProgramDlg& d = Open(c.mode);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(d.itemText(CProgramDlg::IdAction), QString::fromUtf8(c.action));
        EXPECT_EQ(d.itemText(CProgramDlg::IdQuit), QString::fromUtf8(c.quit));
        EXPECT_EQ(Grid().GetItemText(0, 0), QString::fromUtf8(c.no));
        EXPECT_EQ(Grid().GetItemText(0, 1), QString::fromUtf8(c.preset));
        // One header row plus the six memories.
        EXPECT_EQ(Grid().GetRowCount(), 7);
        EXPECT_EQ(Grid().GetColumnCount(), 2);
        EXPECT_EQ(Grid().GetColumnWidth(1), 262);
        EXPECT_FALSE(Grid().IsEditable());
        // The grid shows trimmed names, so the stored "  Rock  " appears as "Rock", and the empty
        // memory keeps its row with an empty name.
        const char* shown[] = {"Nature", "Rock", "Jazz", "Pop", "Club", ""};
        for (int n = 1; n <= 6; ++n) {
            EXPECT_EQ(Grid().GetItemText(n, 0), QString::number(n));
            EXPECT_EQ(Grid().GetItemText(n, 1), QString::fromLatin1(shown[n - 1]));
        }
        EXPECT_EQ(Grid().GetFocusCell(), CCellID(1, 1));
        // The focus sits in the name column, yet the number cell of the same row is selected as
        // well.
        EXPECT_TRUE(Grid().GetItemState(1, 0) & GCS_SELECTED);
        EXPECT_EQ(OpenPresetDialog, &d);
        saveScreen(&d,
                   QStringLiteral("ProgramDlg_mode%1_%2").arg(c.mode).arg(c.chinese ? "cn" : "en"));
    }
}

TEST_F(ProgramDlgTest, TheViewsCommandRunsItModallyAndForgetsItAfterwards) {
    CProgramDlg* seen = nullptr;
    // The callback acts while the modal call is blocking. It declines widgets of other types by
    // returning false, and it has to press Quit, or RunPresetDialog would not return.
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<CProgramDlg*>(w);
        if (!d) return false;
        // Copied while the dialog is open, since the global is null again by the time the test can
        // compare it.
        seen = OpenPresetDialog;
        EXPECT_EQ(d->m_nMode, CProgramDlg::ModeDelete);
        EXPECT_EQ(d->windowTitle(), "Delete Machine Preset");
        d->item(CProgramDlg::IdQuit)->click();
        return true;
    });
    RunPresetDialog(view.get(), CProgramDlg::ModeDelete);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(OpenPresetDialog, nullptr);
}

TEST_F(ProgramDlgTest, EnterAndEscapeLeaveItOpenTheCloseBoxEndsIt) {
    int result = 0;
    bool stillOpen = false;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<CProgramDlg*>(w);
        if (!d) return false;
        // Both keys are tried with the focus on the grid and on the action button, because a
        // focused button is where Enter would most likely trigger the action.
        for (QWidget* target : {static_cast<QWidget*>(&d->Grid()),
                                static_cast<QWidget*>(d->item(CProgramDlg::IdAction))}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        pump();
        // Noted before the close call, which ends the dialog whether or not the keys had done so.
        stillOpen = d->isVisible() && !d->isEnded();
        d->close();  // the close box
        return true;
    });
    dlg = std::make_unique<CProgramDlg>();
    dlg->m_pView = view.get();
    result = dlg->doModal();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(view->calls.isEmpty()) << "Enter did not press the action button";
}

// ---- Load
// ----------------------------------------------------------------------------------------

TEST_F(ProgramDlgTest, LoadOfTheFocusedMemoryTakesItsNameAndQueuesItsReadsAndStaysOpen) {
    // Memory 3 is loaded rather than the row focused on opening, so the test also shows that the
    // clicked row decides which memory is read.
    Open(CProgramDlg::ModeLoad);
    ClickCell(3, 1);
    ASSERT_EQ(Grid().GetFocusCell().row, 3);
    PressAction();

    EXPECT_EQ(CurrentName(), "Jazz");
    EXPECT_TRUE(view->IsCalled("ReadPresetFromDevice 3"));
    const auto frames = view->Drain();
    const auto reads = std::count_if(frames.begin(), frames.end(),
                                     [](const std::string& f) { return f.rfind("R ", 0) == 0; });
    EXPECT_EQ(reads, 12) << "four input blocks and eight output blocks";
    for (const std::string& f : frames) {
        if (f.rfind("R ", 0) == 0) {
            // In a frame such as "R x/3/..." the first number takes one character at index 2, so
            // the three characters from index 3 hold the memory number between its slashes.
            EXPECT_EQ(f.substr(3, 3), "/3/") << f;
        }
    }
    // The name goes to slot 0 here, whereas a write to a memory's own name carries that memory's
    // number in the middle, as in "W 9/4/0" in the delete test.
    EXPECT_NE(std::find(frames.begin(), frames.end(), "W 9/0/0 [" + NameBytes("Jazz") + "]"),
              frames.end())
        << "the current name follows the reads";
    EXPECT_EQ(dlg->GetLoadCell().row, 3);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isEnded());
    EXPECT_FALSE(dlg->isEnabled()) << "disabled while the transfer runs";
    // Hiding the progress display stands in for the end of the transfer and gives the dialog back
    // to the user.
    progress.HideProgress();
    EXPECT_TRUE(dlg->isEnabled());
}

// Row 1 has the focus after opening, so the press does have a memory to act on; only the cleared
// DeviceOnline holds it back.
TEST_F(ProgramDlgTest, LoadWithoutDeviceDataDoesNothingAndSaysNothing) {
    DeviceOnline = 0;
    Open(CProgramDlg::ModeLoad);
    const QString before = CurrentName();
    PressAction();
    EXPECT_EQ(CurrentName(), before);
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(view->queue.GetCount(), 0);
}

// ---- Save As
// -------------------------------------------------------------------------------------

TEST_F(ProgramDlgTest, SaveAsRefusesEmptyBlankAndDuplicateNamesWithOneMessageAndSendsNothing) {
    struct Case {
        const char* typed;
        const char* message;
    };
    // The three refusals are tried on memory 2. Two spaces are not empty but still blank, and
    // "Club" already belongs to memory 5.
    const Case cases[] = {
        {"", "The machine preset name can not be empty!"},
        {"  ", "The machine preset name can not be all spaces!"},
        {"Club", "Have been the same machine preset name!"},
    };
    Open(CProgramDlg::ModeSaveAs);
    ClickCell(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages and calls are cleared each round, so the counts below belong to one press.
        boxes->boxes.clear();
        view->calls.clear();
        view->typedName = QString::fromLatin1(c.typed);
        PressAction();
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(boxes->boxes[0].type, platform::MB_OK);
        EXPECT_EQ(boxes->boxes[0].code, -3);
        EXPECT_EQ(view->calls, QStringList{"RunPresetNameDialog 2"}) << "asked once, not again";
        // The stored name keeps its spaces while the grid shows it trimmed; a refusal must leave
        // both as they were.
        EXPECT_EQ(MemoryNameField(2), "  Rock  ");
        EXPECT_EQ(Grid().GetItemText(2, 1), "Rock");
        EXPECT_EQ(view->queue.GetCount(), 0);
    }
}

TEST_F(ProgramDlgTest, SaveAsStoresTheNameShowsItAndWritesThePresetIntoTheMemory) {
    Open(CProgramDlg::ModeSaveAs);
    // The click lands in the number column on purpose: the new name must still go to column 1 and
    // the number 2 must stay.
    ClickCell(2, 0);
    view->typedName = QStringLiteral("Club2");
    PressAction();

    EXPECT_EQ(view->nameShown, "Rock") << "the prompt shows the memory's trimmed name";
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(MemoryNameField(2), "Club2");
    EXPECT_EQ(Grid().GetItemText(2, 1), "Club2");
    EXPECT_EQ(Grid().GetItemText(2, 0), "2");
    EXPECT_EQ(CurrentName(), "Club2");
    EXPECT_EQ(NameWritePending.load(), 1);
    // The order counts: the prompt comes first, then the view shows the new name, and the write to
    // memory 2 is started last.
    EXPECT_EQ(view->calls, (QStringList{"RunPresetNameDialog 2", "ShowPresetName 1",
                                        "WritePresetToDevice 2 1"}));
    const auto frames = view->Drain();
    ASSERT_FALSE(frames.empty());
    // The write is framed by two messages that differ in the first byte, 1 at the start and 0 at
    // the end; the second byte is the memory number.
    EXPECT_EQ(frames.front(), "W 9/0/97 [1 2 0 0 0 0 0 0]") << "the memory's write begins";
    EXPECT_EQ(frames.back(), "W 9/0/97 [0 2 0 0 0 0 0 0]");
    EXPECT_EQ(dlg->GetMemoryNumber(), 2);
    EXPECT_EQ(dlg->GetNameText(), "Club2");
}

TEST_F(ProgramDlgTest, NamesAreComparedByteForByteOwnNameAndOtherCaseAreAccepted) {
    Open(CProgramDlg::ModeSaveAs);
    ClickCell(2, 1);
    // Memory 2 may be given its own name again, because it is not compared with itself, and "club"
    // and "CLUB" differ from memory 5's "Club" in their bytes.
    for (const char* name : {"  Rock  ", "club", "CLUB"}) {
        SCOPED_TRACE(name);
        view->typedName = QString::fromLatin1(name);
        PressAction();
        EXPECT_TRUE(boxes->boxes.empty());
        EXPECT_EQ(MemoryNameField(2), QString::fromLatin1(name)) << "stored as typed";
        view->Drain();
        // Clears the queue and ends the progress display, so the next round starts with an enabled
        // dialog.
        progress.HideProgress();
    }
}

// The name is stored and shown before the missing link matters, so a failed write does not undo
// it. Only the frames are left out, and the notice is the single message.
TEST_F(ProgramDlgTest, SaveAsWithoutALinkStoresAndShowsTheNameAndQueuesNothing) {
    view->connected = 0;
    LinkType = 1;
    Open(CProgramDlg::ModeSaveAs);
    ClickCell(4, 1);
    view->typedName = QStringLiteral("Solo");
    PressAction();
    EXPECT_EQ(MemoryNameField(4), "Solo");
    EXPECT_EQ(Grid().GetItemText(4, 1), "Solo");
    EXPECT_EQ(CurrentName(), "Solo");
    EXPECT_EQ(view->queue.GetCount(), 0);
    ASSERT_EQ(boxes->boxes.size(), 1u) << "the view's not-connected notice";
    EXPECT_EQ(boxes->boxes[0].text, "Connection failure!");
    // LinkType is a global, so it is set back to 0 for the tests that follow.
    LinkType = 0;
}

TEST_F(ProgramDlgTest, CancelledNamePromptChangesNothing) {
    Open(CProgramDlg::ModeSaveAs);
    view->nameResult = platform::IDCANCEL;
    // A text is supplied along with the cancel result, which shows that the result decides and the
    // typed name is ignored.
    view->typedName = QStringLiteral("Other");
    PressAction();
    EXPECT_EQ(MemoryNameField(1), "Nature");
    EXPECT_EQ(view->calls, QStringList{"RunPresetNameDialog 1"});
    EXPECT_EQ(view->queue.GetCount(), 0);
}

// ---- Delete
// --------------------------------------------------------------------------------------

TEST_F(ProgramDlgTest, DeleteAsksFirstNoKeepsTheNameYesClearsItAndSendsTheEmptyName) {
    {
        std::lock_guard lock(ModelMutex());
        // Makes memory 3 the current one, so that deleting memory 4 and then memory 3 takes the
        // two different paths below. The inner scope frees the lock before the dialog runs.
        CurrentSlotByte = 3;
    }
    Open(CProgramDlg::ModeDelete);
    ClickCell(4, 1);

    // The answer is lined up before the press, because the question is asked and answered within
    // it.
    boxes->Answer(platform::IDNO);
    PressAction();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Are you delete No.4 preset?");
    EXPECT_EQ(boxes->boxes[0].type, platform::MB_YESNO);
    EXPECT_EQ(boxes->boxes[0].code, -3);
    EXPECT_EQ(MemoryNameField(4), "Pop");
    EXPECT_EQ(view->queue.GetCount(), 0);

    // Another memory than the current one: only its (empty) name goes out.
    boxes->Answer(platform::IDYES);
    PressAction();
    EXPECT_EQ(MemoryNameField(4), "");
    EXPECT_EQ(Grid().GetItemText(4, 1), "");
    EXPECT_EQ(Grid().GetItemText(4, 0), "4");
    EXPECT_EQ(view->calls.last(), "SendSystemCommand 0 4");
    // A single frame goes out: the middle number names memory 4 and the payload is an empty name,
    // zeros throughout. No slot is selected, since memory 3 is the current one.
    EXPECT_EQ(view->Drain(), (std::vector<std::string>{"W 9/4/0 [" + NameBytes("") + "]"}));

    // The processor's current memory: the empty name, then slot 0 selected.
    ClickCell(3, 1);
    boxes->Answer(platform::IDYES);
    PressAction();
    EXPECT_EQ(MemoryNameField(3), "");
    EXPECT_EQ(view->calls.last(), "SendPresetNameAndSelect 3");
    EXPECT_EQ(view->Drain(),
              (std::vector<std::string>{"W 9/3/0 [" + NameBytes("") + "]", "W 9/0/52 [0]"}));
    std::lock_guard lock(ModelMutex());
    // The slot number in the model went from 3 to 0 along with the selection frame, so it no
    // longer names the deleted memory.
    EXPECT_EQ(CurrentSlotByte, 0);
}

// The question comes before the check for device data. Answering yes shows that DeviceOnline, not
// a refusal, keeps the name.
TEST_F(ProgramDlgTest, DeleteWithoutDeviceDataAsksAndThenDoesNothing) {
    DeviceOnline = 0;
    Open(CProgramDlg::ModeDelete);
    boxes->Answer(platform::IDYES);
    PressAction();
    EXPECT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(MemoryNameField(1), "Nature");
    EXPECT_EQ(Grid().GetItemText(1, 1), "Nature");
    EXPECT_EQ(view->queue.GetCount(), 0);
}

TEST_F(ProgramDlgTest, ChineseDeleteQuestionAndMessages) {
    ChineseUi = 1;
    Open(CProgramDlg::ModeDelete);
    ClickCell(2, 1);
    PressAction();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "是否删除第2组场景?");
    // The same question carries -3 in the English interface.
    EXPECT_EQ(boxes->boxes[0].code, -2);
    // The mode is switched on the open dialog, which works because the action looks at m_nMode
    // when it is pressed. The earlier question is still in the list, so the new message is read
    // from its end.
    dlg->m_nMode = CProgramDlg::ModeSaveAs;
    view->typedName = QStringLiteral(" ");
    PressAction();
    EXPECT_EQ(boxes->boxes.back().text, "机器预置场景名不能全为空格!");
}

// ---- the other triggers
// --------------------------------------------------------------------------

TEST_F(ProgramDlgTest, ADoubleClickRunsTheModesActionOnTheClickedRow) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Open(mode);
        view->calls.clear();
        boxes->boxes.clear();
        // In Save As the prompt is cancelled, so the round shows the trigger and its row without
        // storing a name.
        view->nameResult = platform::IDCANCEL;
        // Row 1 has the focus after opening, so a 2 in the checks below can only come from the
        // double click itself.
        DoubleClickCell(2, 1);
        switch (mode) {
            case 0:
                EXPECT_EQ(view->calls, QStringList{"ReadPresetFromDevice 2"});
                EXPECT_EQ(dlg->GetLoadCell().row, 2);
                break;
            case 1:
                EXPECT_EQ(view->calls, QStringList{"RunPresetNameDialog 2"});
                EXPECT_EQ(dlg->GetSaveAsCell().row, 2);
                break;
            default:
                ASSERT_EQ(boxes->boxes.size(), 1u);
                EXPECT_EQ(boxes->boxes[0].text, "Are you delete No.2 preset?");
                EXPECT_EQ(dlg->GetDeleteCell().row, 2);
                break;
        }
        // The load round starts a transfer; its frames and progress display are cleared away
        // before the next mode opens.
        view->Drain();
        progress.HideProgress();
    }
}

TEST_F(ProgramDlgTest, TheDeleteKeyAsksToDeleteTheFocusedMemoryInEveryModeAndARefusalKeepsTheCell) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Open(mode);
        // The focus is put on the number cell, because the Delete key empties the focused grid
        // cell and the dialog has to restore it after a refusal.
        ClickCell(5, 0);
        boxes->boxes.clear();
        boxes->Answer(platform::IDNO);
        QTest::keyClick(&Grid(), Qt::Key_Delete);
        pump();
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, "Are you delete No.5 preset?");
        EXPECT_EQ(Grid().GetItemText(5, 0), "5") << "the cleared number comes back";
        EXPECT_EQ(Grid().GetItemText(5, 1), "Club");
        EXPECT_EQ(MemoryNameField(5), "Club");
    }
    // Accepted, from the name cell: the name goes.
    ClickCell(5, 1);
    // The loop's last dialog, in delete mode, is still open and is used again here.
    boxes->Answer(platform::IDYES);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    pump();
    EXPECT_EQ(MemoryNameField(5), "");
    EXPECT_EQ(Grid().GetItemText(5, 1), "");
    EXPECT_EQ(Grid().GetItemText(5, 0), "5");
}

TEST_F(ProgramDlgTest, TheMenuOffersAllThreeActionsOnAnyRowButNotOnTheHeader) {
    Open(CProgramDlg::ModeLoad);
    // On the header no popup is open when the timer fires, so the list stays empty.
    EXPECT_TRUE(RightClick(0, 1, 0).isEmpty()) << "no menu on the header row";
    EXPECT_EQ(RightClick(4, 1, 0),
              (QStringList{"Load Machine Preset(&E)", "Save As Machine Preset(&I)",
                           "Delete Machine Preset(&D)"}));

    // Save As from the number column still names the memory in the name column.
    view->typedName = QStringLiteral("Drive");
    // The dialog is in load mode, yet Save As runs: a menu command does not depend on m_nMode.
    RightClick(4, 0, ID_SAVE_MACHINE_PRESET);
    // Only the first call is checked, since a completed Save As adds further calls after the
    // prompt.
    EXPECT_EQ(view->calls.first(), "RunPresetNameDialog 4");
    EXPECT_EQ(Grid().GetItemText(4, 1), "Drive");
    EXPECT_EQ(Grid().GetItemText(4, 0), "4");
    EXPECT_EQ(dlg->GetSaveAsCell().row, 4);
    view->Drain();
    progress.HideProgress();

    view->calls.clear();
    RightClick(3, 1, ID_LOAD_MACHINE_PRESET);
    EXPECT_EQ(view->calls, QStringList{"ReadPresetFromDevice 3"});
    view->Drain();
    progress.HideProgress();

    boxes->Answer(platform::IDNO);
    // Memory 6 has no name, and the question is asked all the same.
    RightClick(6, 1, ID_DELETE_MACHINE_PRESET);
    ASSERT_FALSE(boxes->boxes.empty());
    EXPECT_EQ(boxes->boxes.back().text, "Are you delete No.6 preset?");
    EXPECT_EQ(dlg->GetDeleteCell().row, 6);
}

// A right click on another row makes that row the focus: the keyboard goes on from it.
TEST_F(ProgramDlgTest, AfterARightClickTheKeyboardWorksOnTheClickedRow) {
    Open(CProgramDlg::ModeLoad);
    ClickCell(2, 1);
    RightClick(4, 1, 0);  // the menu closed without a choice
    EXPECT_EQ(Grid().GetFocusCell().row, 4);
    boxes->boxes.clear();
    boxes->Answer(platform::IDNO);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    pump();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Are you delete No.4 preset?");
    // The refused delete must leave the focus on row 4, so one step down reaches row 5; from the
    // row clicked first it would have been 3.
    QTest::keyClick(&Grid(), Qt::Key_Down);
    pump();
    EXPECT_EQ(Grid().GetFocusCell().row, 5);
}

TEST_F(ProgramDlgTest, AnActionWithoutAMemoryRowDoesNothing) {
    Open(CProgramDlg::ModeLoad);
    // Two focus positions without a memory are tried: no cell at all, then the header row.
    Grid().SetFocusCell(-1, -1);
    PressAction();
    Grid().SetFocusCell(0, 1);
    PressAction();
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_TRUE(boxes->boxes.empty());
    // Memories run from 1 to 6, so row 0 means that neither press took a memory to load.
    EXPECT_EQ(dlg->GetLoadCell().row, 0);
}
