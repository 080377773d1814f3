// The left/right link, the output-map reset and the data lock as the user works them on the main
// view against the simulated processor, the frames they send decoded on the processor's side,
// and the mixer page after a speaker position was given to an output that is not current.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BtnPng.h"
#include "controls/value/NumEdit.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/MixInPutCom.h"
#include "model/DataLock.h"
#include "model/DefaultOutputRecords.h"
#include "model/Filter.h"
#include "model/KTVEQ.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/Music_InData.h"
#include "model/SpeakerTypeTable.h"
#include "model/Tables.h"
#include "panels/Encryption.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/LockDataDlg.h"
#include "shell/ReMap_Dlg.h"
#include "shell/UnEncryption.h"
#include "shell/ViewGlobals.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <mutex>

using namespace shelltest;

namespace {

// Acts on every dialog of class T as soon as it shows, as the user would.
template <class T>
class DialogDriver : public QObject {
public:
    explicit DialogDriver(std::function<void(T*)> act) : m_act(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~DialogDriver() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (T* dialog = qobject_cast<T*>(watched)) {
                ++shown;
                QPointer<T> alive(dialog);
                QTimer::singleShot(0, dialog, [this, alive] {
                    if (alive) m_act(alive);
                });
            }
        }
        return false;
    }

private:
    std::function<void(T*)> m_act;
};

// Chooses a command of the next pop-up menu, opening the submenus on the way with the keyboard.
class NestedMenuChooser : public QObject {
public:
    explicit NestedMenuChooser(int command) : m_command(command) {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    bool chosen = false;

private:
    static bool Holds(QMenu* menu, int command) {
        for (QAction* a : menu->actions()) {
            if (a->menu() ? Holds(a->menu(), command) : a->data().toInt() == command) return true;
        }
        return false;
    }
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || chosen) return;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                if (!Holds(a->menu(), m_command)) continue;
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Right);
                return;
            }
            if (a->data().toInt() != m_command) continue;
            menu->setActiveAction(a);
            chosen = true;
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }

    int m_command;
    QTimer m_timer;
};

void Click(platform::Dialog* dialog, int id) {
    if (platform::DialogItem* button = dialog->item(id)) button->click();
}

// Types a code into the lock dialog and presses its first button.
std::function<void(CUnEncryption*)> EnterCode(const QString& code) {
    return [code](CUnEncryption* d) {
        d->CodeEdit()->setText(code);
        Click(d, platform::IDOK);
    };
}

// A write the processor received, as it decoded it.
struct Write {
    int blockType;
    int channel;
    int unit;
    std::vector<std::uint8_t> payload;
};

class ViewGroups : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
        // The processor drives the positions the program starts with: left/right pairs on
        // outputs 1/2 (front), 3/4 (rear) and 5/6 (subwoofers).
        simulator.edit([](sim::SimDeviceState& s) {
            const std::array<std::uint8_t, 8> positions{6, 12, 15, 18, 22, 23, 0, 0};
            for (int o = 0; o < 8; ++o) {
                s.unit6.speakerType[o] = positions[o];
                s.current.outputs[o].speakerType = positions[o];
            }
        });
        simulator.setLogger([this](const sim::SimExchange& e) {
            NoteStatusPoll(e);
            if (e.request.command != 0xA1 || !e.request.intact) return;
            std::lock_guard lock(m_writesMutex);
            m_writes.push_back(
                {e.request.blockType, e.request.channel, e.request.unit, e.request.payload});
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
        // What the link and the lock leave behind is not the next test's start.
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
        DataLocked = 0;
        DataUnlocked = 0;
        LockCode = QString();
        EnteredCode = QString();
    }

    void Online() {
        StartView(true, false);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        Settle();
        ForgetWrites();
    }
    // The worker has sent everything there was to send.
    void Settle() { SettleLink(); }
    void ForgetWrites() {
        std::lock_guard lock(m_writesMutex);
        m_writes.clear();
    }
    std::vector<Write> Writes(int blockType, int channel, int unit = -1) {
        std::lock_guard lock(m_writesMutex);
        std::vector<Write> found;
        for (const Write& w : m_writes)
            if (w.blockType == blockType && w.channel == channel && (unit < 0 || w.unit == unit))
                found.push_back(w);
        return found;
    }
    OutputBlock SimOutput(int o) { return simulator.state().current.outputs[o]; }

    void ClickButton(int id) {
        QTest::mouseClick(view->child(id), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The lock button is kept out of sight; its command arrives as its click would send it.
    void LockCommand() {
        view->sendMessage(platform::WM_COMMAND,
                          platform::MAKEWPARAM(CLTM372View::IDC_DATA_LOCK, platform::BN_CLICKED),
                          0);
    }
    // Types into a field of the output panel and leaves it with Escape, which commits it.
    void TypeOnPanel(int id, const QString& typed) {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
        ASSERT_NE(edit, nullptr) << id;
        QLineEdit* line = edit->editControl();
        QApplication::setActiveWindow(view->window());
        line->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); })) << id;
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // The connect button pressed twice: the link closes, and the one device is opened again and
    // read back.
    void Reconnect() {
        ClickButton(CLTM372View::IDC_CONNECT);
        ASSERT_EQ(view->IsConnected(), 0);
        DeviceOnline = 0;
        ClickButton(CLTM372View::IDC_CONNECT);
        ASSERT_TRUE(WaitOnline());
    }
    bool LockedShown() const { return view->LockedPage()->isVisible(); }
    bool OutputShown() const { return view->OutputPanel()->isVisible(); }
    int Checked(int id) { return view->BitButton(id)->GetCheck(); }

    std::mutex m_writesMutex;
    std::vector<Write> m_writes;
};

constexpr int kBand = 5;

}  // namespace

TEST_F(ViewGroups, LeftRightLinkCarriesEditsToBothOutputsUntilUnlinked) {
    Online();
    {
        // The worker scans the bands for changes meanwhile.
        std::lock_guard lock(ModelMutex());
        view->GetData()->GetOutput(1)->GetBand(kBand)->SetGainCode(90);
    }
    Settle();
    const OutputBlock left = SimOutput(0);
    const OutputBlock right = SimOutput(1);
    ASSERT_NE(std::memcmp(&right.bands[kBand], &left.bands[kBand], sizeof(BandRecord)), 0);
    ForgetWrites();

    DialogDriver<CAll_Link_Dlg> confirm([](CAll_Link_Dlg* d) { Click(d, platform::IDOK); });
    ClickButton(CLTM372View::IDC_LR_LINK);
    ASSERT_EQ(confirm.shown, 1);
    EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 1);
    EXPECT_EQ(LrLinkMode, 1);
    EXPECT_EQ(LinkGroupsChanged, 1);
    for (int right : {1, 3, 5}) EXPECT_EQ(LinkGroupOf(right), LinkGroupOf(right - 1)) << right;
    EXPECT_NE(LinkGroupOf(1), LinkGroupOf(2));
    // The partner of the current output is marked; the positions are frozen.
    EXPECT_EQ(view->RoutePanel(1)->GetChecked(), 1);
    EXPECT_EQ(view->RoutePanel(2)->GetChecked(), 0);
    EXPECT_FALSE(view->RoutePanel(2)->PositionButton()->isEnabled());
    view->grab().save(screensFolder() + "/mainview_lr_linked_english.png");
    // Left copied onto right: one whole block for each right output, and the processor holds
    // the left output's bands on the right one.
    Settle();
    for (int right : {1, 3, 5}) {
        const auto blocks = Writes(4, right);
        ASSERT_EQ(blocks.size(), 1u) << right;
        EXPECT_EQ(blocks[0].payload.size(), sizeof(OutputBlock));
    }
    EXPECT_TRUE(Writes(4, 0).empty());
    {
        const OutputBlock l = SimOutput(0);
        const OutputBlock r = SimOutput(1);
        EXPECT_EQ(std::memcmp(&r.bands, &l.bands, sizeof l.bands), 0);
    }

    // A band, a crossover, a delay and a level typed for output 1 reach output 2 as well.
    ForgetWrites();
    TypeOnPanel(COutputDlg::kBandIds.gain + kBand, "6");
    TypeOnPanel(COutputDlg::IDC_HPF_FREQ, "250");
    TypeOnPanel(COutputDlg::IDC_DELAY, "2.5");
    TypeOnPanel(COutputDlg::IDC_LEVEL, "-10");
    Settle();
    for (int o : {0, 1}) {
        SCOPED_TRACE(o);
        EXPECT_FALSE(Writes(4, o, kBand).empty());
        EXPECT_FALSE(Writes(4, o, 32).empty());
        EXPECT_FALSE(Writes(4, o, 31).empty());
        const OutputBlock out = SimOutput(o);
        EXPECT_EQ(out.bands[kBand].gain.get(), 660);
        EXPECT_EQ(out.crossover.hpfFrequency.get(), 250);
        EXPECT_EQ(out.delay.get(), 120);
        EXPECT_EQ(out.level.get(), 500);
    }
    EXPECT_TRUE(Writes(4, 2).empty());

    // Unlinked: the next edit changes output 1 alone.
    ClickButton(CLTM372View::IDC_LR_LINK);
    EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 0);
    EXPECT_EQ(LinkGroupsChanged, 0);
    EXPECT_EQ(LrLinkMode, 0);
    EXPECT_NE(LinkGroupOf(1), LinkGroupOf(0));
    EXPECT_EQ(view->RoutePanel(1)->GetChecked(), 0);
    EXPECT_TRUE(view->RoutePanel(2)->PositionButton()->isEnabled());
    EXPECT_EQ(confirm.shown, 1);  // switching off asks nothing
    Settle();
    ForgetWrites();
    TypeOnPanel(COutputDlg::kBandIds.gain + kBand, "-4");
    TypeOnPanel(COutputDlg::IDC_LEVEL, "-20");
    Settle();
    EXPECT_EQ(SimOutput(0).bands[kBand].gain.get(), 560);
    EXPECT_EQ(SimOutput(0).level.get(), 400);
    EXPECT_TRUE(Writes(4, 1).empty());
    EXPECT_EQ(SimOutput(1).bands[kBand].gain.get(), 660);
    EXPECT_EQ(SimOutput(1).level.get(), 500);
    view->grab().save(screensFolder() + "/mainview_lr_unlinked_english.png");
}

TEST_F(ViewGroups, ResetEqOfALinkedOutputReachesItsWholeGroup) {
    Online();
    {
        DialogDriver<CAll_Link_Dlg> confirm([](CAll_Link_Dlg* d) { Click(d, platform::IDOK); });
        ClickButton(CLTM372View::IDC_LR_LINK);
    }
    ASSERT_EQ(LinkGroupOf(1), LinkGroupOf(0));
    TypeOnPanel(COutputDlg::kBandIds.freq + 3, "55");
    Settle();
    ASSERT_EQ(SimOutput(1).bands[3].frequency.get(), 55);
    ForgetWrites();

    // The panel asks first; yes puts every band of output 1 and its partner back on its grid.
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox, platform::IDYES);
    QWidget* reset = view->OutputPanel()->child(COutputDlg::IDC_RESET_EQ);
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    Settle();
    for (int o : {0, 1}) {
        SCOPED_TRACE(o);
        const auto blocks = Writes(4, o, 0);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].payload.size(), sizeof(OutputBlock));
        const OutputBlock out = SimOutput(o);
        for (int n = 0; n < 31; ++n)
            EXPECT_EQ(out.bands[n].frequency.get(), IsoBandFrequencies[n]) << n;
    }
    EXPECT_TRUE(Writes(4, 2).empty());
}

TEST_F(ViewGroups, LeftRightLinkRefusals) {
    StartView(false, false);
    MessageBoxWatcher boxes;
    DialogDriver<CAll_Link_Dlg> confirm([](CAll_Link_Dlg* d) { Click(d, platform::IDCANCEL); });

    // Cancel in the question changes nothing.
    ClickButton(CLTM372View::IDC_LR_LINK);
    EXPECT_EQ(confirm.shown, 1);
    EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 0);
    EXPECT_EQ(LinkGroupOf(1), 1);
    EXPECT_EQ(LrLinkMode, 0);

    // No left/right pair among the positions.
    for (int i = 0; i < 8; ++i) SetChannelSpeakerType(i, i == 0 ? 6 : 0);
    ClickButton(CLTM372View::IDC_LR_LINK);
    EXPECT_EQ(boxes.texts(), QStringList{"No link L&R output !"});
    EXPECT_EQ(boxes.boxes.back().caption, "Prompting");
    EXPECT_EQ(confirm.shown, 1);
    EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 0);
}

TEST_F(ViewGroups, OutputMapResetReachesTheProcessorAndReadsBack) {
    Online();
    // Cancel (here the close box) changes nothing and sends nothing.
    {
        DialogDriver<CReMap_Dlg> cancel([](CReMap_Dlg* d) { d->close(); });
        ClickButton(CLTM372View::IDC_OUTPUT_MAP);
        ASSERT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(GetChannelSpeakerType(0), 6);
    Settle();
    EXPECT_TRUE(Writes(9, 6).empty());

    // Linked outputs come apart with the reset.
    {
        DialogDriver<CAll_Link_Dlg> confirm([](CAll_Link_Dlg* d) { Click(d, platform::IDOK); });
        ClickButton(CLTM372View::IDC_LR_LINK);
    }
    ASSERT_EQ(LinkGroupOf(1), LinkGroupOf(0));

    struct Case {
        const char* name;
        int button;
        std::array<int, 8> positions;
        // Inputs (1-16) at full level, at half level; all others 0.
        std::array<std::vector<int>, 8> full;
        std::array<std::vector<int>, 8> half;
    };
    const Case cases[] = {
        {"emptied", platform::IDOK, {0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"default",
         CReMap_Dlg::IdDefault,
         {6, 12, 15, 18, 22, 23, 0, 0},
         {std::vector<int>{1, 7}, {2, 8}, {3, 7}, {4, 8}, {1, 7}, {2, 8}, {}, {}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int button = c.button;
        DialogDriver<CReMap_Dlg> choose([button](CReMap_Dlg* d) { Click(d, button); });
        ClickButton(CLTM372View::IDC_OUTPUT_MAP);
        ASSERT_EQ(choose.shown, 1);
        EXPECT_EQ(MixUnitsFirst.load(), button == platform::IDOK ? 1 : 0);
        EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 0);
        EXPECT_EQ(LrLinkMode, 0);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(LinkGroupOf(i), i);
            EXPECT_EQ(view->RoutePanel(i)->GetChecked(), i == 0 ? 1 : 0);
        }
        Settle();
        EXPECT_FALSE(Writes(9, 6).empty());
        EXPECT_FALSE(Writes(9, 7).empty());

        // Read back: a new link reads the processor's positions and outputs into the view.
        Reconnect();
        Settle();
        const sim::SimDeviceState s = simulator.state();
        for (int o = 0; o < 8; ++o) {
            SCOPED_TRACE(o);
            EXPECT_EQ(s.unit6.speakerType[o], c.positions[o]);
            EXPECT_EQ(GetChannelSpeakerType(o), c.positions[o]);
            CKTV_OutData* out = view->GetData()->GetOutput(o);
            for (int k = 1; k <= 16; ++k) {
                const auto in = [k](const std::vector<int>& v) {
                    return std::find(v.begin(), v.end(), k) != v.end();
                };
                const int expected = in(c.full[o]) ? 100 : in(c.half[o]) ? 50 : 0;
                const int sent =
                    k <= 8 ? s.current.outputs[o].mix1[k - 1] : s.current.outputs[o].mix2[k - 9];
                EXPECT_EQ(sent, expected) << "input " << k;
                EXPECT_EQ(out->GetMixIn(k), expected) << "input " << k;
            }
        }
        // The mixer page shows the current output.
        EXPECT_EQ(view->MixerPage()->m_nMixLevel[0], c.positions[0] ? 100 : 0);
        ForgetWrites();
    }
}

TEST_F(ViewGroups, OutputMapDefaultGivesEveryPositionItsButtonOnTheCar) {
    Online();
    // A position chosen from an output's route panel pop-up, as the user does.
    const auto choose = [this](int output, int type) {
        NestedMenuChooser chooser(COutRoute_Dlg::IdFirstPosition + type);
        view->RoutePanel(output)->OpenPositionMenu();
        ASSERT_TRUE(chooser.chosen) << output << " " << type;
        ASSERT_TRUE(waitUntil([&] { return GetChannelSpeakerType(output) == type; }));
    };
    struct Move {
        int output;
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Move> before;
    };
    // The defaults: 6, 12, 15, 18, 22, 23 on outputs 1-6, none on 7 and 8.
    const Case cases[] = {
        {"as the program started", {}},
        {"output 4's position on output 7", {{3, 0}, {6, 18}}},
        {"output 1's on output 8, output 2's on output 1", {{0, 0}, {7, 6}, {1, 0}, {0, 12}}},
    };
    COutputDlg* panel = view->OutputPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Move& m : c.before) choose(m.output, m.type);
        {
            DialogDriver<CReMap_Dlg> pick([](CReMap_Dlg* d) { Click(d, CReMap_Dlg::IdDefault); });
            ClickButton(CLTM372View::IDC_OUTPUT_MAP);
            ASSERT_EQ(pick.shown, 1);
        }
        // Exactly the positions the outputs drive have a button, each tagged with its output.
        for (int t = 1; t <= kMaxSpeakerType; ++t) {
            SCOPED_TRACE(t);
            int driver = -1;
            for (int o = 0; o < 8; ++o)
                if (GetChannelSpeakerType(o) == t) driver = o;
            CBtnPng* button = panel->PositionButton(t);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isVisible(), driver >= 0);
            if (driver >= 0) EXPECT_EQ(button->GetTag(), driver);
            // Output 7's pop-up offers no position another output drives.
            if (driver >= 0 && driver != 6) {
                const platform::Menu menu = view->RoutePanel(6)->BuildPositionMenu();
                const platform::MenuItem* item =
                    menu.findCommand(COutRoute_Dlg::IdFirstPosition + t);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(item->grayed);
            }
        }
        // A click on each output's button makes that output the one edited.
        for (int o : {3, 1, 5, 0}) {
            SCOPED_TRACE(o);
            CBtnPng* button = panel->PositionButton(GetChannelSpeakerType(o));
            ASSERT_TRUE(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            EXPECT_EQ(CurrentOutputIndex, o);
            EXPECT_EQ(button->GetCheck(), 1);
        }
    }
}

TEST_F(ViewGroups, LockedDataTravelsInAFileAndUnlocksOnlyWithItsCode) {
    Online();
    QTemporaryDir folder;
    const QString path = folder.filePath("Locked.jssh");
    const QString code = QStringLiteral("ab12CD");
    MessageBoxWatcher boxes;

    // Lock: the locked page replaces the editing pages, and every output's lock byte and the
    // code reach the processor.
    {
        DialogDriver<CUnEncryption> enter(EnterCode(code));
        LockCommand();
        ASSERT_EQ(enter.shown, 1);
    }
    EXPECT_EQ(DataLocked.load(), 1);
    EXPECT_TRUE(LockedShown());
    EXPECT_FALSE(OutputShown());
    EXPECT_EQ(Checked(CLTM372View::IDC_DATA_LOCK), 1);
    EXPECT_EQ(LrLinkMode, 1);
    Settle();
    for (int o = 0; o < 8; ++o) {
        ASSERT_FALSE(Writes(4, o, 36).empty()) << o;
        EXPECT_EQ(Writes(4, o, 36).back().payload[1], 33) << o;
    }
    {
        const auto unit = Writes(4, 0, 36).back().payload;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(unit.data()) + 2, 6), "ab12CD");
    }
    view->grab().save(screensFolder() + "/mainview_locked_english.png");

    // Locked data refuses the link and the output map.
    ClickButton(CLTM372View::IDC_LR_LINK);
    ClickButton(CLTM372View::IDC_OUTPUT_MAP);
    EXPECT_EQ(boxes.texts(), (QStringList{"Data is encrypted!", "Data is encrypted!"}));
    EXPECT_EQ(Checked(CLTM372View::IDC_LR_LINK), 0);
    EXPECT_EQ(GetChannelSpeakerType(0), 6);

    // Saved, then read back from the processor over a new link: the processor's data is shown
    // for editing, with its code kept.
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
    {
        PopupChooser chooser([](const auto&) { return CLTM372View::ID_FILE_SAVE; });
        ClickButton(CLTM372View::IDC_PRESET_MENU);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    LockCode = QString();
    Reconnect();
    EXPECT_EQ(DataLocked.load(), 0);
    EXPECT_FALSE(LockedShown());
    EXPECT_EQ(LockCode.get(), code);

    // The locked file loaded: the locked page again.
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, path);
    {
        PopupChooser chooser([](const auto&) { return CLTM372View::ID_FILE_LOAD; });
        ClickButton(CLTM372View::IDC_PRESET_MENU);
    }
    ASSERT_TRUE(waitUntil([&] { return LockedShown(); }));
    EXPECT_EQ(DataLocked.load(), 1);
    EXPECT_EQ(Checked(CLTM372View::IDC_DATA_LOCK), 1);
    // The loaded preset goes to the processor first: the window takes input once it is there.
    ASSERT_TRUE(waitUntil([] { return TransferBusy == 0; }));
    boxes.boxes.clear();
    ClickButton(CLTM372View::IDC_OUTPUT_MAP);
    EXPECT_EQ(boxes.texts(), QStringList{"Data is encrypted!"});

    // A wrong code is refused and the data stays locked.
    boxes.boxes.clear();
    {
        DialogDriver<CUnEncryption> enter(EnterCode("ab12CE"));
        LockCommand();
        ASSERT_EQ(enter.shown, 1);
    }
    EXPECT_EQ(boxes.texts(),
              QStringList{"Password and enter the password to encrypt the file does not match!"});
    EXPECT_EQ(DataLocked.load(), 1);
    EXPECT_TRUE(LockedShown());

    // The right code unlocks: editing pages, lock bytes "not locked" on the processor, and the
    // link command works again.
    Settle();
    ForgetWrites();
    {
        DialogDriver<CUnEncryption> enter(EnterCode(code));
        LockCommand();
        ASSERT_EQ(enter.shown, 1);
    }
    EXPECT_EQ(DataLocked.load(), 0);
    EXPECT_EQ(DataUnlocked.load(), 1);
    EXPECT_FALSE(LockedShown());
    EXPECT_TRUE(OutputShown());
    EXPECT_EQ(Checked(CLTM372View::IDC_DATA_LOCK), 0);
    EXPECT_EQ(LrLinkMode, 0);
    Settle();
    for (int o = 0; o < 8; ++o) EXPECT_EQ(SimOutput(o).lockByte, 32) << o;
    DialogDriver<CAll_Link_Dlg> confirm([](CAll_Link_Dlg* d) { Click(d, platform::IDOK); });
    ClickButton(CLTM372View::IDC_LR_LINK);
    EXPECT_EQ(confirm.shown, 1);
    EXPECT_EQ(LinkGroupOf(1), LinkGroupOf(0));
}

TEST_F(ViewGroups, ResetOfLockedDataRestoresTheDefaultOutputsOnly) {
    Online();
    {
        DialogDriver<CUnEncryption> enter(EnterCode("123456"));
        LockCommand();
    }
    ASSERT_EQ(DataLocked.load(), 1);
    view->GetData()->GetOutput(2)->SetLevel(123);
    InputSlot inputBefore{};
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.inputs[1].bands[3].frequency.set(777);
        inputBefore = CurrentImage.inputs[1];
    }
    Settle();
    ForgetWrites();

    // A short code is not taken: the dialog stays, then the user resets.
    MessageBoxWatcher boxes;
    int step = 0;
    DialogDriver<CUnEncryption> reset([&step](CUnEncryption* d) {
        d->CodeEdit()->setText("12345");
        Click(d, platform::IDOK);
        step = d->isEnded() ? -1 : 1;
        EXPECT_TRUE(d->CodeEdit()->text().isEmpty());
        Click(d, CUnEncryption::IdSecond);
    });
    LockCommand();
    EXPECT_EQ(step, 1);
    EXPECT_EQ(boxes.texts(), QStringList{"The password error, Please enter a 6-digit password!"});
    EXPECT_EQ(DataLocked.load(), 0);
    EXPECT_EQ(DataUnlocked.load(), 0);
    EXPECT_FALSE(LockedShown());
    EXPECT_EQ(view->GetData()->GetOutput(2)->GetLevel(), DefaultOutputRecords[2].level.get());
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(std::memcmp(&CurrentImage.inputs[1], &inputBefore, sizeof inputBefore), 0);
        for (int o = 0; o < 8; ++o)
            EXPECT_EQ(std::memcmp(&CurrentImage.outputs[o].bands, &DefaultOutputRecords[o].bands,
                                  sizeof DefaultOutputRecords[o].bands),
                      0)
                << o;
    }
    // The whole preset went to the processor.
    Settle();
    for (int o = 0; o < 8; ++o) EXPECT_EQ(Writes(4, o, 0).size(), 1u) << o;
    EXPECT_EQ(SimOutput(2).level.get(), DefaultOutputRecords[2].level.get());
}

TEST_F(ViewGroups, MixerAndImageAgreeAfterAPositionForAnotherOutput) {
    Online();
    ClickButton(CLTM372View::IDC_PAGE_SWITCH);
    CMixInPutCom* mixer = view->MixerPage();
    ASSERT_TRUE(mixer->isVisible());
    // Output 7 gets the centre full-range position from its route panel's pop-up: its default
    // mix hears inputs 1, 2, 7 and 8 at half level.
    {
        NestedMenuChooser chooser(COutRoute_Dlg::IdFirstPosition + 21);
        view->RoutePanel(6)->OpenPositionMenu();
        EXPECT_TRUE(chooser.chosen);
        ASSERT_TRUE(waitUntil([] { return GetChannelSpeakerType(6) == 21; }));
    }
    CKTV_Data* data = view->GetData();
    EXPECT_EQ(data->GetOutput(6)->GetMixIn(1), 50);
    EXPECT_EQ(data->GetOutput(6)->GetMixIn(3), 0);
    // The page shows output 1 again.
    EXPECT_EQ(mixer->m_nMixLevel[0], 100);
    EXPECT_EQ(mixer->m_nMixLevel[0], data->GetOutput(0)->GetMixIn(1));

    // 42 typed for input 3 goes to output 1, record and image alike, and to the processor.
    QLineEdit* line = mixer->m_editMix[2]->editControl();
    QApplication::setActiveWindow(view->window());
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); }));
    line->selectAll();
    QTest::keyClicks(line, "42");
    QTest::keyClick(line, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(ModelMutex());
        return CurrentImage.outputs[0].mix1[2] == 42;
    }));
    EXPECT_EQ(data->GetOutput(0)->GetMixIn(3), 42);
    EXPECT_EQ(data->GetOutput(6)->GetMixIn(3), 0);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(CurrentImage.outputs[6].mix1[2], 0);
    }
    Settle();
    EXPECT_EQ(SimOutput(0).mix1[2], 42);
    EXPECT_EQ(SimOutput(6).mix1[2], 0);
}

TEST_F(ViewGroups, InputEqualiserFrequenciesBackOnTheirGrid) {
    Online();
    CMusic_InData* in = view->GetData()->GetMusicIn(2);
    in->GetEq().GetAt(3)->SetFreqAll(700);
    in->GetEq().GetAt(20)->SetFreqAll(9000);
    Settle();
    ForgetWrites();
    view->ResetInputEqFrequencies(2);
    for (int n = 0; n < 31; ++n)
        EXPECT_EQ(in->GetEq().GetAt(n)->GetFreqB(),
                  n < 15 ? Band15Frequencies[n] : IsoBandFrequencies[n])
            << n;
    Settle();
    // One whole block of input 3, nothing for the others.
    ASSERT_EQ(Writes(3, 2).size(), 1u);
    EXPECT_EQ(Writes(3, 2)[0].payload.size(), sizeof(InputSlot));
    EXPECT_TRUE(Writes(3, 1).empty());
    const InputSlot slot = simulator.state().current.inputs[2];
    EXPECT_EQ(slot.bands[3].frequency.get(), 87);
    EXPECT_EQ(slot.bands[20].frequency.get(), 2000);
}

TEST_F(ViewGroups, DialogsOfTheViewInBothLanguages) {
    StartView(false, false);
    // The communication log is there, out of sight.
    ASSERT_NE(CommLogDialog.data(), nullptr);
    EXPECT_EQ(CommLogDialog->parent(), view.get());
    EXPECT_FALSE(CommLogDialog->isVisible());
    struct Texts {
        const char* suffix;
        QString remapText, emptied, def, cancel, remapCaption;
        QString lockCaption, lockOk, lockSecond, unlockOk, unlockSecond, prompt;
        QString linkCaption;
    };
    const Texts languages[] = {
        {"english", "The output map emptied or restore default", "Emptied", "Default", "Cancel",
         "Prompting", "Prompted", "OK", "Cancel", "Unlock", "reset",
         "Enter password(6-digit):", "Prompting"},
        {"chinese", "输出配置清空或恢复默认", "清空", "默认", "取消", "提示", "提示", "确定",
         "取消", "确定", "清除数据", "请输入6位数密码:", "提示"},
    };
    for (const Texts& t : languages) {
        SCOPED_TRACE(t.suffix);
        const QString suffix = QString::fromLatin1(t.suffix);
        {
            DialogDriver<CReMap_Dlg> look([&](CReMap_Dlg* d) {
                EXPECT_EQ(d->windowTitle(), t.remapCaption);
                EXPECT_EQ(d->itemText(platform::IDOK), t.emptied);
                EXPECT_EQ(d->itemText(CReMap_Dlg::IdDefault), t.def);
                EXPECT_EQ(d->itemText(platform::IDCANCEL), t.cancel);
                EXPECT_EQ(d->child(CReMap_Dlg::IdText)->windowTitle(), t.remapText);
                d->grab().save(screensFolder() + "/output_map_dialog_" + suffix + ".png");
                Click(d, platform::IDCANCEL);
            });
            ClickButton(CLTM372View::IDC_OUTPUT_MAP);
            EXPECT_EQ(look.shown, 1);
        }
        {
            DialogDriver<CAll_Link_Dlg> look([&](CAll_Link_Dlg* d) {
                EXPECT_EQ(d->windowTitle(), t.linkCaption);
                d->grab().save(screensFolder() + "/lr_link_dialog_" + suffix + ".png");
                Click(d, platform::IDCANCEL);
            });
            ClickButton(CLTM372View::IDC_LR_LINK);
            EXPECT_EQ(look.shown, 1);
        }
        {
            // Set a code, then the dialog that asks for it.
            int opened = 0;
            DialogDriver<CUnEncryption> look([&](CUnEncryption* d) {
                const bool entering = opened++ == 1;
                EXPECT_EQ(d->m_nMode, entering ? 1 : 0);
                EXPECT_EQ(d->windowTitle(), t.lockCaption);
                EXPECT_EQ(d->itemText(platform::IDOK), entering ? t.unlockOk : t.lockOk);
                EXPECT_EQ(d->itemText(CUnEncryption::IdSecond),
                          entering ? t.unlockSecond : t.lockSecond);
                EXPECT_EQ(d->child(CUnEncryption::IdPrompt)->windowTitle(), t.prompt);
                EXPECT_EQ(d->CodeEdit()->maxLength(), 6);
                EXPECT_EQ(d->CodeEdit()->echoMode(), QLineEdit::Password);
                d->CodeEdit()->setText("secret");
                d->grab().save(screensFolder() + "/lock_code_dialog_" +
                               (entering ? "unlock_" : "lock_") + suffix + ".png");
                Click(d, platform::IDOK);
            });
            LockCommand();
            EXPECT_TRUE(LockedShown());
            view->grab().save(screensFolder() + "/mainview_locked_" + suffix + ".png");
            LockCommand();
            EXPECT_EQ(opened, 2);
            EXPECT_FALSE(LockedShown());
        }
        view->ToggleLanguage(1);
    }
}
