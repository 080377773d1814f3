// The user's side of a schedule, through the real controls: fields typed and committed with
// Return, buttons clicked, the route panel's and the preset menu's entries chosen with the
// keyboard, the memory dialog clicked. Right after each action the explorer takes what the
// window then shows of the settings the action touched into its own record.
#include "tests/explore/ExploreFixture.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/value/NumEdit.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/SaveDlg.h"
#include "model/KTV_Data.h"
#include "model/LinkGroupTable.h"
#include "panels/GainDlg.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/LoadSaveDlg.h"
#include "shell/ReMap_Dlg.h"
#include "shell/ViewGlobals.h"

#include <QLineEdit>
#include <QMenu>

#include <cstring>
#include <set>

using namespace shelltest;

namespace explore {

namespace {

// Takes an entry of the next pop-up menu, opening its submenus on the way with the keyboard:
// the entry with the command, or (command 0) the pick-th of its entries, counted round.
class MenuPick : public QObject {
public:
    MenuPick(int command, int pick) : MenuPick(std::vector<int>{command}, pick) {}
    // The first of the commands the menu offers (the menu closed when it offers none of them).
    MenuPick(std::vector<int> commands, int pick)
        : m_commands(std::move(commands)), m_command(m_commands.front()), m_pick(pick) {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    bool chosen = false;

private:
    static void Leaves(QMenu* menu, std::vector<QAction*>& out) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu())
                Leaves(a->menu(), out);
            else if (a->data().toInt() != 0 && a->isEnabled())
                out.push_back(a);
        }
    }
    static bool Holds(QMenu* menu, int command) {
        for (QAction* a : menu->actions())
            if (a->menu() ? Holds(a->menu(), command) : a->data().toInt() == command) return true;
        return false;
    }
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || chosen) return;
        for (int c : m_commands)
            if (c != 0 && Holds(menu, c)) {
                m_command = c;
                break;
            }
        if (m_command == 0) {
            std::vector<QAction*> leaves;
            Leaves(menu, leaves);
            if (leaves.empty()) {
                menu->close();
                return;
            }
            m_command = leaves[static_cast<std::size_t>(m_pick) % leaves.size()]->data().toInt();
        }
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu() ? !Holds(a->menu(), m_command) : a->data().toInt() != m_command) continue;
            if (!a->isEnabled()) break;
            menu->setActiveAction(a);
            chosen = !a->menu();
            QTest::keyClick(menu, a->menu() ? Qt::Key_Right : Qt::Key_Return);
            return;
        }
        // Not offered (greyed, or no longer there): the user closes the menu.
        menu->close();
    }

    std::vector<int> m_commands;
    int m_command;
    int m_pick;
    QTimer m_timer;
};

QString Number(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// Output 1 and the outputs linked with it now: an edit of output 1's bands, level or delay goes
// to each of them (the L/R link joins output 1 with its right-hand partner, wherever the speaker
// positions put it).
std::set<int> LinkedWithFirst() {
    std::set<int> out;
    std::lock_guard lock(ModelMutex());
    for (int i = 0; i < OutputBlockCount; ++i)
        if (LinkGroupTable.group[i] == LinkGroupTable.group[0]) out.insert(i);
    return out;
}

}  // namespace

// A frequency field's text in Hz ("480", "1.2k").
int HzOf(const QString& text) {
    QString t = text.trimmed();
    double scale = 1;
    if (t.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) {
        scale = 1000;
        t.chop(1);
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? static_cast<int>(v * scale + 0.5) : -1;
}

QLineEdit* ExploreFixture::PanelField(int id) {
    auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
    return edit ? edit->editControl() : nullptr;
}

QLineEdit* ExploreFixture::MasterField() {
    auto* edit = qobject_cast<CNumEdit*>(view->MasterStrip()->child(CGainDlg::IdValueEdit));
    return edit ? edit->editControl() : nullptr;
}

// Types into a field and commits it with Return. A field asked for the focus while its window is
// held never gets it, so it is asked again once the window takes input.
bool ExploreFixture::TypeInto(QLineEdit* line, const QString& typed) {
    if (!line) return false;
    const bool focused = waitUntil([&] {
        Tend();
        if (!line->hasFocus() && TakesInput()) {
            QApplication::setActiveWindow(view->window());
            line->setFocus(Qt::MouseFocusReason);
        }
        return line->hasFocus();
    });
    if (!focused) return false;
    line->selectAll();
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}

bool ExploreFixture::ClickAt(QWidget* w) {
    if (!w || !WaitInput()) return false;
    if (!w->isVisible() || !w->isEnabled()) return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    return true;
}

// Connect offers a menu when more than one way to the processor is open (the USB device and the
// network): the user takes the run's own, over USB the cable or its first device.
bool ExploreFixture::ClickConnect() {
    MenuPick choose(
        m_usb ? std::vector<int>{CLTM372View::ID_LINK_USB, CLTM372View::ID_USB_DEVICE_FIRST}
              : std::vector<int>{CLTM372View::ID_LINK_NETWORK},
        0);
    return ClickAt(view->child(CLTM372View::IDC_CONNECT));
}

bool ExploreFixture::ChooseInputMode(int entry) {
    CComBoxBtn* selector = view->InputModeSelector();
    if (!selector || !WaitInput() || !selector->isVisible() || !selector->isEnabled()) return false;
    QWidget* top = selector->window();
    const QPoint at = selector->mapTo(top, QPoint(5, 5));
    QTest::mouseMove(top->windowHandle(), at);
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
    CDropList* list = selector->GetDropList();
    if (!list || !waitUntil([&] { return list->isVisible(); }, 5000)) return false;
    if (entry >= list->GetCount()) entry = list->GetCount() - 1;
    const QPoint item = list->GetItemRect(entry).toQRect().center();
    QTest::mouseMove(list, item);
    QWidget* popup = list->window();
    const QPoint there = list->mapTo(popup, item);
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, there);
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, there);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return true;
}

bool ExploreFixture::ChoosePosition(int output, int pick) {
    MenuPick choose(0, pick);
    if (!ClickAt(view->RoutePanel(output)->PositionButton())) return false;
    waitUntil([&] { return choose.chosen; }, 2000);
    QCoreApplication::processEvents();
    return choose.chosen;
}

bool ExploreFixture::MapDefault() {
    ModalSteps steps;
    steps.on<CReMap_Dlg>([](CReMap_Dlg* d) {
        if (platform::DialogItem* b = d->item(CReMap_Dlg::IdDefault)) b->click();
    });
    if (!ClickAt(view->child(CLTM372View::IDC_OUTPUT_MAP))) return false;
    return waitUntil([&] { return steps.done(); }, 5000);
}

bool ExploreFixture::ClickLrLink() {
    ModalSteps steps;
    steps.on<CAll_Link_Dlg>([](CAll_Link_Dlg* d) {
        if (platform::DialogItem* ok = d->item(platform::IDOK)) ok->click();
    });
    // Turning the link off asks nothing.
    return ClickAt(view->child(CLTM372View::IDC_LR_LINK));
}

// Opens the memory dialog with its button, clicks the memory (the right button deletes it),
// names a store, and closes the dialog once what it started has let go of it.
bool ExploreFixture::InMemoryDialog(int button, int memory, bool rightClick, const QString& name,
                                    PresetImage* atClick) {
    bool acted = false;
    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        QPointer<CLoadSaveDlg> alive(dlg);
        acted = true;
        const Qt::MouseButton which = rightClick ? Qt::RightButton : Qt::LeftButton;
        if (atClick) *atClick = EditorWhole().preset;
        QTest::mousePress(dlg->MemoryButton(memory), which, {}, QPoint(20, 20));
        if (alive) QTest::mouseRelease(dlg->MemoryButton(memory), which, {}, QPoint(20, 20));
        waitUntil([&] {
            Tend();
            return !alive || (TransferBusy == 0 && alive->isEnabled() &&
                              QApplication::activeModalWidget() == alive);
        });
        if (alive) QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    if (!name.isEmpty())
        steps.on<CSaveDlg>([name](CSaveDlg* dlg) {
            dlg->NameEdit()->setText(name);
            dlg->item(platform::IDOK)->click();
        });
    if (!ClickAt(view->child(button))) return false;
    waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 60000);
    return acted;
}

bool ExploreFixture::LoadFile(bool all) {
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile,
                                    all ? m_allFile : m_presetFile);
    MenuPick choose(all ? CLTM372View::ID_ALL_LOAD : CLTM372View::ID_FILE_LOAD, 0);
    const bool clicked = ClickAt(view->child(CLTM372View::IDC_PRESET_MENU));
    if (!clicked || !choose.chosen) platform::ScriptedAnswers::clear();
    WaitInput(60000);
    return clicked && choose.chosen;
}

bool ExploreFixture::Act(Kind kind, int a, int b, int index) {
    Step step;
    step.kind = kind;
    step.a = a;
    step.b = b;
    const std::size_t boxes = m_boxes->seen.size();
    m_inAction = true;
    // A box that comes during the action comes in the handler that has just loaded the
    // processor's settings over what the action made: the editor is looked at on every turn of
    // the event loop, so the box knows what the window held as the weighing counted.
    m_lastShown = EditorWhole();
    QTimer looker;
    looker.setInterval(0);
    QObject::connect(&looker, &QTimer::timeout, &looker, [this] { m_lastShown = EditorWhole(); });
    looker.start();
    switch (kind) {
        case Kind::Recall:
        case Kind::LoadFile:
        case Kind::LoadAll:
        case Kind::MapDefault:
        case Kind::ResetEq:
        case Kind::LrCopy:
            m_wholesale = true;
            break;
        default:
            break;
    }
    const bool done = UserAction(step, index);
    looker.stop();
    m_inAction = false;
    // A box that came while the action ran may or may not have counted it: the weighing and the
    // action raced. Where the action's setting is known as the window held it before the box
    // (UserAction), that is what counts; otherwise what the window shows after the action.
    for (std::size_t i = boxes; i < m_boxes->seen.size(); ++i) {
        BoxAnswers::Seen& box = m_boxes->seen[i];
        if (box.other && box.duringAction && !box.lackingWithAction)
            box.lackingWithAction =
                m_record.Lacking(box.processor, FirstUnwithdrawnBox(static_cast<int>(i)));
    }
    return done;
}

bool ExploreFixture::UserAction(const explore::Step& step, int index) {
    const Whole before = EditorWhole();
    const int boxes = static_cast<int>(m_boxes->seen.size());
    const Record recordBefore = m_record;
    const std::string out1 = "output 1";
    std::function<bool(const Range&)> scope = [](const Range&) { return false; };
    const auto group = [](std::string g) { return [g](const Range& r) { return r.group == g; }; };
    // The outputs linked with output 1 before the action or after it: a read-back that ends
    // while a field is typed may part them, and then only output 1 changes in the window.
    std::set<int> linked = LinkedWithFirst();
    // The same setting of output 1 and of every output linked with it ("level", "band 4").
    const auto linkedGroup = [&linked](std::string what) {
        return [&linked, what](const Range& r) {
            return linked.count(r.output) != 0 &&
                   r.group == "output " + std::to_string(r.output + 1) + " " + what;
        };
    };
    const std::string bandName = "band " + std::to_string(step.a + 1);
    const std::string band = out1 + " " + bandName;
    bool done = false;
    switch (step.kind) {
        case Kind::Gain:
            done =
                TypeInto(PanelField(COutputDlg::kBandIds.gain + step.a), Number(step.b / 10.0, 1));
            scope = linkedGroup(bandName);
            break;
        case Kind::Frequency:
            done =
                TypeInto(PanelField(COutputDlg::kBandIds.freq + step.a), QString::number(step.b));
            scope = linkedGroup(bandName);
            break;
        case Kind::Level:
            done = TypeInto(PanelField(COutputDlg::IDC_LEVEL), Number(step.b / 10.0, 1));
            // The whole group takes the level; output 1 is switched on by a level that moves.
            scope = [level = linkedGroup("level")](const Range& r) {
                return level(r) || r.group == "output 1 on";
            };
            break;
        case Kind::Delay:
            done = TypeInto(PanelField(COutputDlg::IDC_DELAY), Number(step.b / 100.0, 2));
            scope = linkedGroup("delay");
            break;
        case Kind::Polarity:
            done = ClickAt(view->OutputPanel()->child(COutputDlg::IDC_POLARITY));
            scope = group(out1 + " polarity");
            break;
        case Kind::Mute:
            done = ClickAt(view->MasterStrip()->child(CGainDlg::IdMute));
            scope = group("MUTE");
            break;
        case Kind::Master:
            done = TypeInto(MasterField(), QString::number(step.b));
            scope = group("master volume");
            break;
        case Kind::InputMode:
            done = ChooseInputMode(step.a);
            scope = [](const Range& r) {
                return r.group == "input mode" || r.group == "input source";
            };
            break;
        case Kind::Position:
            done = ChoosePosition(step.a, step.b);
            scope = [o = step.a](const Range& r) { return r.output == o; };
            break;
        case Kind::MapDefault:
            done = MapDefault();
            scope = [](const Range& r) { return r.output >= 0; };
            break;
        case Kind::ResetEq:
            done = ClickAt(view->OutputPanel()->child(COutputDlg::IDC_RESET_EQ));
            scope = [&linked](const Range& r) { return linked.count(r.output) != 0; };
            break;
        case Kind::LrCopy:
            done = ClickLrLink();
            // The copy goes along every left/right pair the speaker positions make (a file's
            // positions may pair output 1 with output 3): any output may take it.
            scope = [](const Range& r) { return r.output >= 0; };
            break;
        case Kind::Store: {
            const QString name = QStringLiteral("Step %1").arg(index);
            // The memory takes what the editor shows when it is clicked: the dialog may have been
            // up while a read-back ended and its box said the processor's settings are shown.
            PresetImage atClick = before.preset;
            done = InMemoryDialog(CLTM372View::IDC_STORE, step.a, false, name, &atClick);
            bool stored = false;
            {
                std::lock_guard lock(ModelMutex());
                stored = QString::fromLatin1(reinterpret_cast<const char*>(
                             PresetMemories[step.a - 1].name)) == name;
            }
            if (stored)
                m_record.NoteStore({step.a, name.toStdString(), atClick, index, boxes, false});
            return done;
        }
        case Kind::Recall:
            done = InMemoryDialog(CLTM372View::IDC_RECALL, step.a, false, {});
            m_record.Replace();
            return done;
        case Kind::Delete: {
            done = InMemoryDialog(CLTM372View::IDC_RECALL, step.a, true, {});
            std::lock_guard lock(ModelMutex());
            if (PresetMemories[step.a - 1].name[0] == 0) m_record.NoteDelete(step.a, index);
            return done;
        }
        case Kind::LoadFile:
        case Kind::LoadAll:
            // What the file set replaces the user's earlier settings and is the user's own.
            done = LoadFile(step.kind == Kind::LoadAll);
            m_record.Replace();
            // An all-presets file brings its own memories with it.
            if (done && step.kind == Kind::LoadAll) m_record.ForgetStores();
            scope = [](const Range&) { return true; };
            break;
        default:
            return false;
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const Whole after = EditorWhole();
    linked.merge(LinkedWithFirst());
    m_record.TakeChanges(before, after, scope, index, boxes);
    // A box about other settings that came while the action ran showed the processor's settings
    // first: whether the user's input landed before the weighing or after it, what the window
    // holds now other than that box showed is the user's, set after the box (a click after a box
    // that only says the processor's settings are shown is no change that box withdrew).
    std::optional<Whole> inside;
    int afterInside = 0;
    for (std::size_t i = static_cast<std::size_t>(boxes); i < m_boxes->seen.size(); ++i)
        if (m_boxes->seen[i].other) {
            inside = m_boxes->seen[i].shown;
            afterInside = static_cast<int>(i) + 1;
        }
    if (inside) m_record.TakeChanges(*inside, after, scope, index, afterInside);
    // A box about other settings that came during the action, answered No, has put the
    // processor's settings back over what the action set: the weighing counted the action as
    // the window held it just before the box.
    for (std::size_t i = static_cast<std::size_t>(boxes); i < m_boxes->seen.size(); ++i) {
        BoxAnswers::Seen& box = m_boxes->seen[i];
        if (!box.other || !box.duringAction || !box.shownBeforeBox) continue;
        Record withAction = recordBefore;
        withAction.TakeChanges(before, *box.shownBeforeBox, scope, index, boxes);
        box.lackingWithAction =
            withAction.Lacking(box.processor, FirstUnwithdrawnBox(static_cast<int>(i)));
    }
    // Moving the master volume unmutes: the strip turns a muted master on as it takes a volume
    // other than the one it held, and MUTE off is then the user's as much as the volume is.
    const auto unmutes = [&](const Whole& from) {
        return from.masterOn == 0 &&
               from.masterVolume.getSigned() != after.masterVolume.getSigned();
    };
    if (step.kind == Kind::Master && (unmutes(before) || (inside && unmutes(*inside))))
        m_record.Set("MUTE (master on)", {1}, index, boxes);
    if (step.kind == Kind::Frequency && done) {
        // The frequency the field shows is the user's: the editor's image may hold only the
        // first of the steps the program hands a far jump over in.
        const int hz = HzOf(PanelField(COutputDlg::kBandIds.freq + step.a)->text());
        if (hz > 0)
            m_record.Set(band + " frequency",
                         {static_cast<std::uint8_t>(hz & 0xFF), static_cast<std::uint8_t>(hz >> 8)},
                         index, boxes);
    }
    if (inside) m_record.SetAfterBox(*inside, index, afterInside);
    return done;
}

}  // namespace explore
