#pragma once
// The explorer's run of one schedule through the assembled program: the real main view over its
// document, against the simulated processor over loopback TCP or the fake HID bus
// (shelltest::SimViewFixture), the user's steps on the real controls, the processor's and the
// link's events through the simulator's faults, and every box answered as the seed says.
//
// After the schedule and the link's quiet, one rule (CheckRule) is checked against the
// explorer's own record of what the user set (ExploreRecord): nothing of the program's own
// bookkeeping is asked what the user did.
#include "controls/skin/Show_Link.h"
#include "tests/explore/ExploreRecord.h"
#include "tests/explore/ExploreSchedule.h"
#include "tests/shell/ShellTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace explore {

// What a run came to: the rule held, or the first thing that broke it.
struct Outcome {
    bool broken = false;
    std::string why;       // every breach, one a line
    std::string firstWhy;  // the first one
    std::string notes;     // steps the program refused or that could not be taken
    std::string summary;   // what the run came to: settings recorded, restarts, boxes
};

// Every message box of a run: its text recorded with the step it came in, and answered as the
// seed says (a box about the processor's other settings Yes or No, a question Yes or No, a
// message OK).
class BoxAnswers : public QObject {
public:
    struct Seen {
        QString text;
        int step = -1;
        bool yes = false;
        // A box about the processor's other settings: what the processor held as it showed, and
        // the groups of the user's changes (those no earlier No withdrew) it lacked then, as the
        // record stood; a box that came while a user's action ran, also with that action taken.
        bool other = false;
        Whole processor{};
        std::set<std::string> lacking;
        bool duringAction = false;
        std::optional<std::set<std::string>> lackingWithAction;
        // What the window showed as the box came (the weighing done, the processor's settings
        // shown): an action the box came inside changed from there what it changed after it.
        Whole shown{};
        // The editor as the event loop last showed it before the box: a box during an action
        // comes in the handler that loads the processor's settings, so this is what the user's
        // action had made of the window when the weighing counted it.
        std::optional<Whole> shownBeforeBox;
        int restart = -1;  // the restart of the record it answers, once the rule has matched it
        // Every change so far came from a field, a button or a menu of one setting: the record
        // counts them as the program does, and the box must tell exactly as many. After a recall,
        // a file, the output map, RESET EQ or the L/R copy the record knows only what it saw
        // change, and the box must tell at least as many.
        bool exact = true;
    };
    explicit BoxAnswers(std::uint64_t seed);
    ~BoxAnswers() override;

    std::vector<Seen> seen;
    int step = -1;  // the step running now
    // The link lamp watched (the view's): as it lights, showing the link connected, an outage
    // is over for the user, and a link that ends after that is told from there.
    QPointer<CShow_Link> lamp;
    // The "Connection failure!" boxes shown before the lamp last lit, and the step it lit in.
    int failuresAtLampLit = 0;
    int lampLitStep = -1;
    // Fills in a box about other settings as it shows.
    std::function<void(Seen&)> onOtherSettings;

    int Count(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::uint64_t m_seed;
};

// A box about the processor's other settings; how many of the user's changes it counted (0 for
// the one that only says the processor's settings are shown), -1 when the text is no such box.
int OtherSettingsCount(const QString& text);
bool IsOtherSettingsBox(const QString& text);
// A frequency field's text in Hz ("480", "1.2k"); -1 when it is none.
int HzOf(const QString& text);

class ExploreFixture : public shelltest::SimViewFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the schedule's kept steps from a fresh program and checks the rule.
    Outcome Run(const Schedule& schedule);

private:
    // ---- the run (ExploreFixture.cpp) ----
    void Start(const Schedule& schedule);
    void Settle();
    void SettlePolls();
    void ReleaseHeld();
    // The editor's side of what the rule compares.
    Whole EditorWhole();
    void WaitProgramMs(double ms);
    // Between and inside steps: a cable the drop pulled plugged in again, a silence that has
    // ended the link lifted.
    void Tend();
    bool WaitInput(int limitMs = 30000);
    // The program will not bring the link back by itself: no link, none being made, no attempt
    // ahead.
    bool GaveUp();
    // The quiet's wait for the program online: the user clicks Connect once the program has
    // ended a link on acknowledgements naming another unit (it does not come back by itself then,
    // by design), and the wait fails as soon as the program gives up otherwise or its own
    // attempts keep failing. True when online.
    bool ComeBackOnline(const std::function<bool()>& online);
    // The window takes the user's input now.
    bool TakesInput();
    void Note(const std::string& text) { m_outcome.notes += text + "\n"; }

    // ---- the user (ExploreActions.cpp) ----
    bool UserAction(const explore::Step& step, int index);
    bool TypeInto(QLineEdit* line, const QString& typed);
    QLineEdit* PanelField(int id);
    QLineEdit* MasterField();
    bool ClickAt(QWidget* w);
    bool ClickConnect();
    bool ChooseInputMode(int entry);
    bool ChoosePosition(int output, int pick);
    bool MapDefault();
    bool ClickLrLink();
    // `atClick`, when given, takes the editor's preset as the memory is clicked: what a store
    // then writes (a read-back ending while the dialog was up before that click replaced it, and
    // its box told the user so).
    bool InMemoryDialog(int button, int memory, bool rightClick, const QString& name,
                        PresetImage* atClick = nullptr);
    bool LoadFile(bool all);
    // A user's action as a step of its own kind would take it, recorded alike.
    bool Act(Kind kind, int a, int b, int index);

    // ---- the processor and the link (ExploreEvents.cpp) ----
    void Event(const explore::Step& step, int index);
    void LinkDown();
    void LinkUp(Back back, int c, int index);
    // Changes what the processor holds as a restart or another processor would; counted as a
    // restart only when it changed what the rule compares.
    void ChangeProcessor(Back back, int c, int index);
    void NoteRestart(const Whole& before, const Whole& after, bool other, int index);
    void OnExchange(const sim::SimExchange& e);
    // The steps aimed inside a transfer: a store cut, and cut again as it goes again; an edit
    // while a way back's read-back runs (its replies slowed so that it lasts the edit).
    void StoreCut(const explore::Step& step, int index);
    void InReadBack(const explore::Step& step, int index);
    // Waits on the link's own events until `done` (true then). Fails, noting `at`, why and where
    // the link stood, as soon as `done` cannot come: the program gave up on the link, its own
    // attempts to bring the link back failed twice in a row (the processor answers later than
    // the link waits for a reply, say), or an open link asked the processor nothing for half a
    // minute of the program's clock.
    bool WaitOnLink(const std::function<bool()>& done, const std::string& at);

    // ---- the rule (ExploreRule.cpp) ----
    void CheckRule();
    void CheckOtherSettingsBoxes();
    void Breach(const std::string& why);
    // The boxes before `box` the user answered No to a box about other settings: the user's
    // changes set before the last of them were withdrawn, so the first box counted from is
    // returned.
    int FirstUnwithdrawnBox(int box) const;

    Outcome m_outcome;
    std::uint64_t m_seed = 0;
    bool m_usb = false;
    bool m_down = false;  // the module is away (or the cable pulled) by a step's doing
    Record m_record;
    std::unique_ptr<BoxAnswers> m_boxes;
    std::unique_ptr<shelltest::QuietHoldMeter> m_holds;
    // Closes a menu or a message box the run left standing with no answer coming (UnansweredGuard
    // in ExploreFixture.cpp), a breach naming it: a wait inside the user's click never outlasts it.
    std::unique_ptr<QObject> m_unanswered;
    std::atomic<shelltest::QuietHoldMeter*> m_holdWatch{nullptr};
    QTemporaryDir m_files;
    QString m_presetFile;
    QString m_allFile;

    // Armed by a step, acted on by the simulator's thread when the drop it waits for comes.
    std::mutex m_armMutex;
    struct DropArm {
        bool armed = false;
        Back back = Back::AsItWas;
        int c = 0;
        int index = 0;
        int silentAfter = -1;
        // A store's drop: again this many of its frames into the pass that sends it again.
        int againAfter = -1;
        int slot = -1;
        // The read-back the drop brings answers slowly enough to outlast a user's action.
        bool slowReadBack = false;
    } m_dropArm;
    struct DropRestart {
        Whole before;
        Whole after;
        bool other = false;
        int index = 0;
    };
    std::vector<DropRestart> m_dropRestarts;  // under m_armMutex
    bool m_dropSilenced = false;              // under m_armMutex
    std::atomic<int> m_polls{0};              // status polls answered
    std::atomic<int> m_outputReads{0};        // reads of the current preset's outputs answered
    std::atomic<int> m_drops{0};              // drops an armed step brought
    std::atomic<int> m_readsAtDrop{0};        // m_outputReads as the last of them came
    bool m_inAction = false;                  // a user's action runs
    // While a user's action runs: the editor as each turn of the event loop showed it.
    Whole m_lastShown{};
    bool m_inReadBack = false;                // it is aimed inside a way back's read-back
    bool m_wholesale = false;                 // a recall, a file, a map, a reset or a copy ran
    // Where each step ran in the run (steps run in the order of their places, not of their
    // indices); -1 for a step left out.
    std::vector<int> m_ranAt;
    // A silence set until the link ends: lifted once "Connection failure!" has come after it.
    bool m_silenced = false;
    int m_failuresAtSilence = 0;
    // Acknowledgements naming another unit the simulator sent (its thread counts them).
    std::atomic<int> m_acksElsewhere{0};
};

}  // namespace explore
