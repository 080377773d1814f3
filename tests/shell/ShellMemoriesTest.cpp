// The processor's preset memories as the main view offers them against the simulated processor:
// the Recall and Store buttons with their memory dialog and name prompt, the right-click delete,
// the refusals of a name, the preset menu's commands that need a link, and the sound-field
// buttons. The frames the processor receives are decoded and compared with the sequences a store,
// a recall and a delete are made of.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/MemoryDialogFlag.h"
#include "controls/skin/XPButton.h"
#include "controls/value/NumEdit.h"
#include "dialogs/ProgramDlg.h"
#include "dialogs/SaveDlg.h"
#include "link/TransferProgress.h"
#include "model/DeviceFrame.h"
#include "model/Filter.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/TextFields.h"
#include "panels/OutputDlg.h"
#include "platform/Text.h"
#include "shell/LoadSaveDlg.h"
#include "shell/ViewGlobals.h"

#include <QLineEdit>
#include <QScopeGuard>

#include <deque>
#include <mutex>

using namespace shelltest;

namespace {

// Counts the times a window is shown and disabled.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* w) : m_w(w) {
        if (w) w->installEventFilter(this);
    }
    ~ShowWatch() override {
        if (m_w) m_w->removeEventFilter(this);
    }
    int shown = 0;
    int disabled = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_w && e->type() == QEvent::Show) ++shown;
        if (o == m_w && e->type() == QEvent::EnabledChange && !m_w->isEnabled()) ++disabled;
        return false;
    }

private:
    QPointer<QWidget> m_w;
};

// One request as the processor decoded it, in a compact form: "w 9.97 s0" is a system write of
// command 97 for slot 0, "r 4.7 s3 u0" the read of output block 7 of slot 3, unit 0.
QString Describe(const sim::SimRequest& r) {
    QString text = QStringLiteral("%1 %2.%3 s%4")
                       .arg(r.command == FrameCommandWrite ? "w" : "r")
                       .arg(r.blockType)
                       .arg(r.channel)
                       .arg(r.slot);
    if (r.blockType != BlockSystem) text += QStringLiteral(" u%1").arg(r.unit, 0, 16);
    return text;
}

std::string Join(const QStringList& list) {
    return list.join(", ").toStdString();
}

QByteArray NameBytes(const QString& name) {
    return QByteArray::fromStdString(platform::toGb(name));
}

QByteArray FieldText(const std::uint8_t* field) {
    return QByteArray(reinterpret_cast<const char*>(field));
}

class ViewMemories : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        simulator.setLogger([this](const sim::SimExchange& e) {
            std::lock_guard lock(m_framesMutex);
            m_frames.push_back(e.request);
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    void ClearFrames() {
        std::lock_guard lock(m_framesMutex);
        m_frames.clear();
    }
    // The frames without the status polls, which run all the time.
    std::vector<sim::SimRequest> Frames() {
        std::lock_guard lock(m_framesMutex);
        std::vector<sim::SimRequest> frames;
        for (const auto& r : m_frames)
            if (!(r.blockType == BlockSystem && r.channel == 3)) frames.push_back(r);
        return frames;
    }
    QStringList Described() {
        QStringList list;
        for (const auto& r : Frames()) list << Describe(r);
        return list;
    }

    // Waits until the queue is empty and no transfer is running.
    bool WaitIdle() {
        return waitUntil([this] {
            return view->Engine().GetCount() == 0 && TransferBusy == 0 && view->isEnabled();
        });
    }

    // Clicks a button of the view as the user does.
    void ClickView(int id) {
        QWidget* button = view->child(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    }

    static void ClickMemory(CLoadSaveDlg* dlg, int memory) {
        QTest::mouseClick(dlg->MemoryButton(memory), Qt::LeftButton, {}, QPoint(20, 20));
    }
    // Closes the memory dialog with its close button once the transfer it started has let go.
    static void CloseWhenFree(CLoadSaveDlg* dlg) {
        QPointer<CLoadSaveDlg> alive(dlg);
        waitUntil([alive] { return !alive || (TransferBusy == 0 && alive->isEnabled()); });
        if (alive) QTest::mouseClick(alive->CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    static void TypeName(CSaveDlg* dlg, const QString& name) {
        dlg->NameEdit()->setText(name);
        dlg->item(platform::IDOK)->click();
    }
    static void Save(QWidget* w, const QString& file) {
        EXPECT_TRUE(w->grab().save(screensFolder() + "/" + file)) << file.toStdString();
    }

    // Stores the current settings into a memory through the Store button, the memory dialog and
    // the name prompt; returns the memory button's caption after the store.
    QString StoreThroughTheView(int memory, const QString& name, const QString& shotSuffix = {}) {
        ModalSteps steps;
        QString caption;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeStore);
            if (!shotSuffix.isEmpty()) Save(dlg, "memory_dialog_store_" + shotSuffix + ".png");
            // The transfer shows the progress window, which holds the dialog meanwhile.
            ShowWatch progress(dynamic_cast<QWidget*>(ProgressWindow.load()));
            ShowWatch held(dlg);
            ClickMemory(dlg, memory);
            EXPECT_EQ(progress.shown, 1);
            EXPECT_EQ(held.disabled, 1);
            caption = dlg->MemoryButton(memory)->GetWindowText();
            waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
            if (!shotSuffix.isEmpty())
                Save(dlg, "memory_dialog_after_store_" + shotSuffix + ".png");
            CloseWhenFree(dlg);
        });
        steps.on<CSaveDlg>([&](CSaveDlg* dlg) {
            EXPECT_EQ(dlg->m_nNumber, memory);
            if (!shotSuffix.isEmpty()) {
                dlg->NameEdit()->setText(name);
                Save(dlg, "name_dialog_" + shotSuffix + ".png");
            }
            TypeName(dlg, name);
        });
        ClickView(CLTM372View::IDC_STORE);
        EXPECT_TRUE(steps.done());
        return caption;
    }

    // Recalls a memory through the Recall button and the memory dialog.
    void RecallThroughTheView(int memory) {
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            EXPECT_EQ(dlg->GetMode(), CLoadSaveDlg::ModeRecall);
            Save(dlg, "memory_dialog_recall_english.png");
            const QString before = dlg->MemoryButton(memory)->GetWindowText();
            ClickMemory(dlg, memory);
            waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
            // A recall leaves the captions alone.
            EXPECT_EQ(dlg->MemoryButton(memory)->GetWindowText(), before);
            CloseWhenFree(dlg);
        });
        ClickView(CLTM372View::IDC_RECALL);
        EXPECT_TRUE(steps.done());
    }

    // Puts values into every channel that no processor has by default.
    void EditEveryChannel(int seed) {
        CKTV_Data* data = view->GetData();
        for (int o = 0; o < 8; ++o) {
            CKTV_OutData* out = data->GetOutput(o);
            out->SetLevel(400 + seed + o * 7);
            out->SetDelay(40 + seed + o);
            out->SetPolarity((seed + o) % 2);
            {
                // The channel setters lock for themselves; the bands leave it to their callers.
                std::lock_guard lock(ModelMutex());
                out->GetBand(o)->SetGainCode(210 + seed + o);
            }
            out->SetMixIn(1 + o, 50 + seed);
        }
        for (int i = 0; i < 4; ++i) data->GetMusicIn(i)->SetDelay(10 + seed + i);
        // As after the user's edits, the panels show the new values.
        view->RefreshPanels();
    }

    // Every edit of EditEveryChannel has reached the processor, and the edited preset is
    // "Custom" there and in the view.
    bool WaitEditsSent() {
        return waitUntil([this] {
            const sim::SimDeviceState st = simulator.state();
            CKTV_Data* data = view->GetData();
            for (int o = 0; o < 8; ++o) {
                const CKTV_OutData* out = data->GetOutput(o);
                const OutputBlock& b = st.current.outputs[o];
                if (b.level.get() != out->GetLevel() || b.delay.get() != out->GetDelay() ||
                    b.polarity != out->GetPolarity() || b.mix1[o] != out->GetMixIn(1 + o) ||
                    b.bands[o].gain.get() != out->GetBand(o)->GetGainCode() + 400)
                    return false;
            }
            for (int i = 0; i < 4; ++i)
                if (st.current.inputs[i].delay.get() != data->GetMusicIn(i)->GetDelay())
                    return false;
            return FieldText(st.current.name) == "Custom" &&
                   view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText() ==
                       (ChineseUi ? QStringLiteral("自定义") : QStringLiteral("Custom")) &&
                   view->Engine().GetCount() == 0;
        });
    }

    struct ChannelValues {
        std::vector<int> values;
        bool operator==(const ChannelValues&) const = default;
    };
    ChannelValues Values() {
        ChannelValues v;
        CKTV_Data* data = view->GetData();
        for (int o = 0; o < 8; ++o) {
            CKTV_OutData* out = data->GetOutput(o);
            v.values.insert(v.values.end(), {out->GetLevel(), out->GetDelay(), out->GetPolarity(),
                                             out->GetBand(o)->GetGainCode(), out->GetMixIn(1 + o)});
        }
        for (int i = 0; i < 4; ++i) v.values.push_back(data->GetMusicIn(i)->GetDelay());
        return v;
    }
    QString ShownLevel() {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(COutputDlg::IDC_LEVEL));
        return edit ? edit->GetWindowText() : QStringLiteral("(no level edit)");
    }

    // The store sequence of memory m with the full flag: slot marks around the memory's name,
    // the speaker units, the current name and slot, then every block of the memory.
    static QStringList StoreSequence(int m) {
        QStringList s;
        s << "w 9.97 s0" << QStringLiteral("w 9.0 s%1").arg(m) << "w 9.6 s0"
          << "w 9.7 s0"
          << "w 9.0 s0"
          << "w 9.52 s0";
        for (int c = 0; c < 4; ++c) s << QStringLiteral("w 3.%1 s%2 u0").arg(c).arg(m);
        for (int c = 0; c < 8; ++c) s << QStringLiteral("w 4.%1 s%2 u0").arg(c).arg(m);
        s << "w 9.97 s0";
        return s;
    }

    std::mutex m_framesMutex;
    std::vector<sim::SimRequest> m_frames;
};

}  // namespace

TEST_F(ViewMemories, StoreRecallAndDeleteMemoryThreeThroughTheViewsButtons) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes(platform::IDYES);

    struct Store {
        QString name;
        int seed;
        QString shots;
    };
    const Store stores[] = {{QStringLiteral("低音炮"), 11, "english"}, {"Bass Boost", 23, {}}};
    ChannelValues stored;
    QString storedLevel;
    for (const Store& s : stores) {
        EditEveryChannel(s.seed);
        ASSERT_TRUE(WaitEditsSent());
        stored = Values();
        storedLevel = ShownLevel();
        ClearFrames();

        const QString caption = StoreThroughTheView(3, s.name, s.shots);
        EXPECT_EQ(caption, s.name);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(boxes.boxes.empty()) << Join(boxes.texts());

        // The processor received the store sequence, its name and its blocks, byte for byte.
        const std::vector<sim::SimRequest> frames = Frames();
        const QStringList described = Described();
        const int begin = static_cast<int>(described.indexOf("w 9.97 s0"));
        ASSERT_GE(begin, 0) << Join(described);
        EXPECT_EQ(Join(described.mid(begin, 19)), Join(StoreSequence(3)));
        const sim::SimDeviceState state = simulator.state();
        const PresetImage& memory = state.memories[2];
        EXPECT_EQ(frames[begin].payload[0], 1);
        EXPECT_EQ(frames[begin].payload[1], 3);
        EXPECT_EQ(frames[begin + 18].payload[0], 0);
        EXPECT_EQ(frames[begin + 18].payload[1], 3);
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(frames[begin + 1].payload.data()),
                               static_cast<int>(frames[begin + 1].payload.size()))
                        .startsWith(NameBytes(s.name)));
        EXPECT_EQ(FieldText(memory.name), NameBytes(s.name));
        EXPECT_EQ(state.currentSlot, 3);
        for (int c = 0; c < 8; ++c) {
            const auto& payload = frames[begin + 10 + c].payload;
            ASSERT_EQ(payload.size(), sizeof(OutputBlock)) << c;
            EXPECT_EQ(std::memcmp(payload.data(), &memory.outputs[c], payload.size()), 0) << c;
        }
        {
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(std::memcmp(&memory.outputs, &CurrentImage.outputs, sizeof memory.outputs),
                      0);
            EXPECT_EQ(std::memcmp(&memory.inputs, &CurrentImage.inputs, sizeof memory.inputs), 0);
            EXPECT_EQ(FieldText(PresetMemories[2].name), NameBytes(s.name));
        }
        EXPECT_EQ(view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText(), s.name);
    }

    // The processor is switched off and on: it plays something else, and the view reads it back.
    simulator.edit([](sim::SimDeviceState& st) {
        for (auto& out : st.current.outputs) out.level.set(100);
        st.currentSlot = 0;
    });
    ClickView(CLTM372View::IDC_CONNECT);
    ASSERT_EQ(view->IsConnected(), 0);
    ClickView(CLTM372View::IDC_CONNECT);
    ASSERT_TRUE(WaitOnline());
    ASSERT_NE(Values(), stored);
    EXPECT_NE(ShownLevel(), storedLevel);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(FieldText(PresetMemories[2].name), "Bass Boost");  // as the processor reports
    }

    // Recall: the memory's blocks are read into the editor, the panels show them.
    ClearFrames();
    RecallThroughTheView(3);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(waitUntil([this] { return DeviceOnline.load() == 1; }));
    EXPECT_EQ(Values(), stored);
    EXPECT_EQ(ShownLevel(), storedLevel);
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText(), "Bass Boost");
    Save(view.get(), "mainview_after_memory_recall.png");
    {
        QStringList reads;
        for (int c = 0; c < 4; ++c) reads << QStringLiteral("r 3.%1 s3 u0").arg(c);
        for (int c = 0; c < 8; ++c) reads << QStringLiteral("r 4.%1 s3 u0").arg(c);
        const QStringList described = Described();
        const int first = static_cast<int>(described.indexOf("r 3.0 s3 u0"));
        ASSERT_GE(first, 0) << Join(described);
        EXPECT_EQ(Join(described.mid(first, 12)), Join(reads));
        // The recalled name follows as the current preset's.
        ASSERT_GT(described.size(), first + 12);
        EXPECT_EQ(described[first + 12].toStdString(), "w 9.0 s0");
        EXPECT_EQ(FieldText(simulator.state().current.name), "Bass Boost");
        EXPECT_EQ(simulator.state().currentSlot, 3);
    }

    // Delete by a right click, answered YES: memory 3 is the one playing, so the empty name is
    // followed by the select command.
    ClearFrames();
    {
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            QTest::mousePress(dlg->MemoryButton(3), Qt::RightButton, {}, QPoint(20, 20));
            QTest::mouseRelease(dlg->MemoryButton(3), Qt::RightButton, {}, QPoint(20, 20));
            waitUntil([&] { return !boxes.boxes.empty(); });
            waitUntil([dlg] { return dlg->MemoryButton(3)->GetWindowText() == "Memory3"; });
            EXPECT_EQ(dlg->MemoryButton(3)->GetWindowText(), "Memory3");
            CloseWhenFree(dlg);
        });
        ClickView(CLTM372View::IDC_RECALL);
        EXPECT_TRUE(steps.done());
    }
    EXPECT_EQ(Join(boxes.texts()), "Are you delete No.3 preset?");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Join(Described()), "w 9.0 s3, w 9.52 s0");
    EXPECT_EQ(simulator.state().memories[2].name[0], 0);

    // Read back after reconnecting: memory 3 is empty, its button shows the default caption.
    ClickView(CLTM372View::IDC_CONNECT);
    ClickView(CLTM372View::IDC_CONNECT);
    ASSERT_TRUE(WaitOnline());
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(PresetMemories[2].name[0], 0);
    }
    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        EXPECT_EQ(dlg->MemoryButton(3)->GetWindowText(), "Memory3");
        CloseWhenFree(dlg);
    });
    ClickView(CLTM372View::IDC_STORE);
    EXPECT_TRUE(steps.done());
}

// A band moved by three octaves reaches the processor's current set an octave at a time. A
// store made while that run stands on its first step gives the memory the frequency the user
// typed, and the run still takes the current set the rest of the way.
TEST_F(ViewMemories, AStoreDuringAFrequencyRunKeepsTheTypedFrequency) {
    constexpr int kBand = 3;
    constexpr int kMemory = 4;
    CurrentOutputIndex = 0;
    LinkTiming timing = viewTiming();
    timing.replyWaitMs = 5000000;
    StartView(true, false, timing);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes(platform::IDYES);
    const auto current = [this] {
        return static_cast<int>(simulator.state().current.outputs[0].bands[kBand].frequency.get());
    };
    const int from = current();
    ASSERT_GT(from, 0);

    // The answer to the run's first step is held until the store has been queued behind it.
    simulator.addFault({sim::SimFault::HeldReply, 1, 0, 0, BlockOutput, 0, FrameCommandWrite});
    const auto release = qScopeGuard([this] {
        simulator.clearFault(sim::SimFault::HeldReply);
        simulator.releaseHeld();
    });
    TypeIntoOutputPanel(COutputDlg::kBandIds.freq + kBand, QString::number(from * 8));
    const int target = view->GetData()->EditorImage().outputs[0].bands[kBand].frequency.get();
    ASSERT_EQ(target, from * 8);
    ASSERT_TRUE(waitUntil([&] { return current() == from * 2; }))
        << "the run's first step never reached the processor: it holds " << current();

    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        ClickMemory(dlg, kMemory);
        // The store is queued behind the held step, which the processor holds still.
        EXPECT_EQ(current(), from * 2);
        simulator.clearFault(sim::SimFault::HeldReply);
        simulator.releaseHeld();
        CloseWhenFree(dlg);
    });
    steps.on<CSaveDlg>([&](CSaveDlg* dlg) { TypeName(dlg, "Far band"); });
    ClickView(CLTM372View::IDC_STORE);
    EXPECT_TRUE(steps.done());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(waitUntil([&] { return current() == target; }))
        << "the run never reached the target: the processor holds " << current();
    EXPECT_TRUE(boxes.boxes.empty()) << Join(boxes.texts());

    const sim::SimDeviceState state = simulator.state();
    const PresetImage& memory = state.memories[kMemory - 1];
    EXPECT_EQ(FieldText(memory.name), "Far band");
    EXPECT_EQ(memory.outputs[0].bands[kBand].frequency.get(), target);
    // Every other field of the memory is the editor's as the user left it.
    PresetImage editor = view->GetData()->EditorImage();
    EXPECT_EQ(std::memcmp(&memory.outputs, &editor.outputs, sizeof memory.outputs), 0);
    EXPECT_EQ(std::memcmp(&memory.outputs, &state.current.outputs, sizeof memory.outputs), 0);
}

TEST_F(ViewMemories, ChineseDialogsNameTheirMemoriesAndTheirButtons) {
    ChineseUi = 1;
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    {
        std::lock_guard lock(ModelMutex());
        ASSERT_EQ(FieldText(PresetMemories[1].name), "Preset 2");
    }
    ClearFrames();
    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        Save(dlg, "memory_dialog_store_chinese.png");
        EXPECT_EQ(dlg->MemoryButton(2)->GetWindowText(), "Preset 2");
        ClickMemory(dlg, 2);
        // Cancelled: the caption stays.
        EXPECT_EQ(dlg->MemoryButton(2)->GetWindowText(), "Preset 2");
        EXPECT_TRUE(dlg->LastName().isEmpty());
        CloseWhenFree(dlg);
    });
    steps.on<CSaveDlg>([&](CSaveDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("请输入场景名"));
        EXPECT_EQ(dlg->itemText(CSaveDlg::IdNumber), QStringLiteral("序号:2"));
        EXPECT_EQ(dlg->itemText(platform::IDOK), QStringLiteral("确定"));
        EXPECT_EQ(dlg->itemText(platform::IDCANCEL), QStringLiteral("取消"));
        // The memory's present name, ready to be typed over.
        EXPECT_EQ(dlg->NameEdit()->text(), "Preset 2");
        EXPECT_EQ(dlg->NameEdit()->maxLength(), 13);
        dlg->NameEdit()->setText(QStringLiteral("人声"));
        Save(dlg, "name_dialog_chinese.png");
        dlg->item(platform::IDCANCEL)->click();
    });
    ClickView(CLTM372View::IDC_STORE);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Join(Described()).find("w 9.97"), std::string::npos) << Join(Described());

    ModalSteps recall;
    recall.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        Save(dlg, "memory_dialog_recall_chinese.png");
        // Neither Enter nor Escape ends it; only its close button does.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(dlg->MemoryButton(1), key);
            QTest::keyClick(dlg, key);
        }
        EXPECT_FALSE(dlg->isEnded());
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(MemoryDialogOpen, 1);
        CloseWhenFree(dlg);
    });
    ClickView(CLTM372View::IDC_RECALL);
    EXPECT_TRUE(recall.done());
    EXPECT_EQ(MemoryDialogOpen, 0);
}

TEST_F(ViewMemories, RefusedNamesChangeNothingAndSayWhy) {
    // Memory 5 carries a name longer than the prompt takes.
    simulator.edit(
        [](sim::SimDeviceState& st) { std::memcpy(st.memories[4].name, "ABCDEFGHIJKLMNO", 15); });
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    struct Case {
        int memory;
        QString typed;
        QString message;  // empty: stored
    };
    const Case cases[] = {
        {2, "", QStringLiteral("请输入场景名!")},
        {2, "   ", "The machine preset name can not be all spaces!"},
        {2, QStringLiteral("低音炮低音炮低"), "Char len error!"},  // 7 characters, 14 bytes
        {2, "Preset 6", "Have been the same machine preset name!"},
        {2, "ABCDEFGHIJKLM", "Have been the same machine preset name!"},  // 13 bytes equal
        {2, "preset 6", {}},                                              // case counts
        {6, "Preset 6", {}},                                              // the memory's own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(WaitIdle());
        ClearFrames();
        boxes.boxes.clear();
        PresetImage before;
        {
            std::lock_guard lock(ModelMutex());
            before = *PresetMemory(c.memory);
        }
        ModalSteps steps;
        steps.on<CSaveDlg>([&](CSaveDlg* dlg) { TypeName(dlg, c.typed); });
        const QString result = view->StoreOrRecallMemory(0, c.memory);
        EXPECT_TRUE(steps.done());
        ASSERT_TRUE(WaitIdle());
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, c.typed);
            EXPECT_TRUE(boxes.boxes.empty()) << Join(boxes.texts());
            EXPECT_EQ(FieldText(simulator.state().memories[c.memory - 1].name), NameBytes(c.typed));
            continue;
        }
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(Join(boxes.texts()), c.message.toStdString());
        EXPECT_TRUE(Described().isEmpty()) << Join(Described());
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(std::memcmp(&before, PresetMemory(c.memory), sizeof before), 0);
    }

    // The processor's name replies carry 13 bytes at most: the long name arrives cut and takes
    // one line on its button.
    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        EXPECT_EQ(dlg->MemoryButton(5)->GetWindowText(), "ABCDEFGHIJKLM");
        Save(dlg, "memory_dialog_long_name.png");
        CloseWhenFree(dlg);
    });
    ClickView(CLTM372View::IDC_RECALL);
    EXPECT_TRUE(steps.done());
}

TEST_F(ViewMemories, WithoutTheProcessorNothingIsSentAndTheMenuGreysItsDeviceCommands) {
    StartView(false, false);
    auto menuStates = [this] {
        std::vector<std::pair<int, bool>> states;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) states.emplace_back(a->data().toInt(), a->isEnabled());
            menu->close();
        });
        poll.start();
        ClickView(CLTM372View::IDC_PRESET_MENU);
        return states;
    };
    using States = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(menuStates(), (States{{723, true}, {725, true}, {724, false}, {726, false}}));

    MessageBoxWatcher boxes(platform::IDYES);
    ModalSteps steps;
    steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
        for (int m = 1; m <= 6; ++m)
            EXPECT_EQ(dlg->MemoryButton(m)->GetWindowText(), QStringLiteral("Memory%1").arg(m));
        ClickMemory(dlg, 1);
        EXPECT_EQ(Join(boxes.texts()), "Not connected to device!");
        // Deleting without the processor only gives the caption back.
        dlg->MemoryButton(4)->SetWindowText("Kept");
        QTest::mousePress(dlg->MemoryButton(4), Qt::RightButton, {}, QPoint(20, 20));
        QTest::mouseRelease(dlg->MemoryButton(4), Qt::RightButton, {}, QPoint(20, 20));
        waitUntil([dlg] { return dlg->MemoryButton(4)->GetWindowText() == "Memory4"; });
        EXPECT_EQ(dlg->MemoryButton(4)->GetWindowText(), "Memory4");
        CloseWhenFree(dlg);
    });
    {
        std::lock_guard lock(ModelMutex());
        StringToFixedField(PresetMemory(4)->name, 16, "Kept");
    }
    ClickView(CLTM372View::IDC_STORE);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(Join(boxes.texts()), "Not connected to device!, Are you delete No.4 preset?");
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(FieldText(PresetMemory(4)->name), "Kept");
    }
    EXPECT_TRUE(Described().isEmpty()) << Join(Described());

    // Linked: the two commands are offered.
    device.setPresent(true);
    ClickView(CLTM372View::IDC_CONNECT);
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(menuStates(), (States{{723, true}, {725, true}, {724, true}, {726, true}}));
}

TEST_F(ViewMemories, DeletingAnotherMemorySendsItsEmptyNameOnly) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    ASSERT_EQ(simulator.state().currentSlot, 1);
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        ASSERT_TRUE(WaitIdle());
        ClearFrames();
        MessageBoxWatcher boxes(answer);
        EXPECT_EQ(view->DeleteMemory("Preset 4", 4), answer == platform::IDYES ? 1 : 0);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Join(Described()), answer == platform::IDYES ? "w 9.0 s4" : "");
        EXPECT_EQ(FieldText(simulator.state().memories[3].name),
                  answer == platform::IDYES ? "" : "Preset 4");
    }
    EXPECT_EQ(simulator.state().currentSlot, 1);
}

TEST_F(ViewMemories, SoundFieldButtonsSendTheSettingsOnlyOnAChange) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    for (const int entry : {2, 2, 0}) {
        ASSERT_TRUE(WaitIdle());
        ClearFrames();
        const int before = simulator.state().settings[SoundFieldIndexByte];
        view->XPButton(CLTM372View::IDC_SOUND_FIELD_1 + entry)->Click();
        ASSERT_TRUE(WaitIdle());
        const std::vector<sim::SimRequest> frames = Frames();
        if (before == entry) {
            EXPECT_TRUE(frames.empty()) << Join(Described());
            continue;
        }
        ASSERT_EQ(Join(Described()), "w 9.64 s0");
        ASSERT_GT(frames[0].payload.size(), static_cast<std::size_t>(SoundFieldIndexByte));
        EXPECT_EQ(frames[0].payload[SoundFieldIndexByte], entry);
        EXPECT_EQ(simulator.state().settings[SoundFieldIndexByte], entry);
    }
}

TEST_F(ViewMemories, AStoreTheLinkCutsIsToldAndMarkedUntilItIsStoredAgain) {
    struct Case {
        const char* name;
        bool usb;  // the cable is pulled; else the network module stays unreachable
        int chinese;
        QString preset;
        QString linkLost;
        QString unfinished;
        QString marked;  // memory 3's caption once the link is gone, and after it is back
    };
    const Case cases[] = {
        {"usb pulled, english", true, 0, "Halfway", "Connection failure!",
         "No.3 preset \"Halfway\" was not stored completely! Please store it again.",
         "Halfway\n(incomplete)"},
        {"network lost, chinese", false, 1, QStringLiteral("半途"),
         QStringLiteral("连接失败  请检查WIFI是否已连接到设备或\n该设备已经连接上了另一软件!"),
         QStringLiteral("第3组场景“半途”未完整保存! 请重新保存。"),
         QStringLiteral("半途\n(未完成)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ChineseUi = c.chinese;
        StartView(c.usb, !c.usb);
        ASSERT_TRUE(WaitOnline());
        ASSERT_EQ(LinkType.load(), c.usb ? 1 : 2);
        EditEveryChannel(5);
        ASSERT_TRUE(WaitEditsSent());
        MessageBoxWatcher boxes;

        // The link goes as the fourth output block is written, for good: the unplugged device
        // stays away, the module drops every attempt.
        sim::FaultSpec drop;
        drop.fault = sim::SimFault::DropConnection;
        drop.count = c.usb ? 1 : -1;
        drop.blockType = BlockOutput;
        drop.channel = 3;
        simulator.addFault(drop);
        QString cutCaption;
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            ClickMemory(dlg, 3);
            waitUntil([&] { return boxes.boxes.size() >= 2; }, 30000);
            waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
            cutCaption = dlg->MemoryButton(3)->GetWindowText();
            Save(dlg,
                 QStringLiteral("memory_dialog_store_cut_%1.png").arg(c.chinese ? "cn" : "en"));
            CloseWhenFree(dlg);
        });
        steps.on<CSaveDlg>([&](CSaveDlg* dlg) { TypeName(dlg, c.preset); });
        ClickView(CLTM372View::IDC_STORE);
        ASSERT_TRUE(steps.done());
        // The view tries again by itself meanwhile, and the module drops every attempt.
        EXPECT_TRUE(waitUntil([&] { return !view->IsConnected(); }, 20000));
        // Told once that the link went, then which memory did not finish.
        EXPECT_EQ(boxes.texts(), (QStringList{c.linkLost, c.unfinished}));
        // The memory dialog does not show the new name as a good memory.
        EXPECT_EQ(cutCaption, c.marked);
        {
            // What the processor holds: the new name over the first blocks of the new settings
            // and the rest of the old ones.
            const sim::SimDeviceState st = simulator.state();
            const PresetImage& memory = st.memories[2];
            EXPECT_EQ(FieldText(memory.name), NameBytes(c.preset));
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(
                std::memcmp(&memory.outputs[2], &CurrentImage.outputs[2], sizeof(OutputBlock)), 0);
            EXPECT_NE(
                std::memcmp(&memory.outputs[3], &CurrentImage.outputs[3], sizeof(OutputBlock)), 0);
        }

        // Opened without the link, the dialog marks it as well.
        ModalSteps offline;
        QString offlineCaption;
        offline.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            offlineCaption = dlg->MemoryButton(3)->GetWindowText();
            CloseWhenFree(dlg);
        });
        ClickView(CLTM372View::IDC_RECALL);
        ASSERT_TRUE(offline.done());
        EXPECT_EQ(offlineCaption, c.marked);

        // The link comes back: the processor reports the memory under its new name, which the
        // dialog still marks. Stored again in full, the mark goes. Meanwhile another program
        // has renamed memory 5: every name is read again, not only the one left unfinished.
        simulator.clearFaults();
        simulator.edit([](sim::SimDeviceState& s) {
            std::fill(std::begin(s.memories[4].name), std::end(s.memories[4].name), 0);
            std::copy_n("Elsewhere", 9, s.memories[4].name);
        });
        device.setPresent(c.usb);
        ASSERT_TRUE(WaitOnline());
        EXPECT_TRUE(waitUntil([this] {
            const sim::SimDeviceState st = simulator.state();
            std::lock_guard lock(ModelMutex());
            for (int m = 0; m < 6; ++m)
                if (FieldText(PresetMemories[m].name) != FieldText(st.memories[m].name))
                    return false;
            return true;
        }));
        {
            std::lock_guard lock(ModelMutex());
            EXPECT_EQ(FieldText(PresetMemories[4].name), "Elsewhere");
        }
        EditEveryChannel(9);
        ASSERT_TRUE(WaitEditsSent());
        boxes.boxes.clear();
        QString onlineCaption;
        QString storedCaption;
        ModalSteps again;
        again.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            onlineCaption = dlg->MemoryButton(3)->GetWindowText();
            ClickMemory(dlg, 3);
            waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
            CloseWhenFree(dlg);
        });
        again.on<CSaveDlg>([&](CSaveDlg* dlg) { TypeName(dlg, c.preset); });
        ClickView(CLTM372View::IDC_STORE);
        ASSERT_TRUE(again.done());
        ASSERT_TRUE(WaitIdle());
        ModalSteps reopened;
        reopened.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            storedCaption = dlg->MemoryButton(3)->GetWindowText();
            CloseWhenFree(dlg);
        });
        ClickView(CLTM372View::IDC_STORE);
        ASSERT_TRUE(reopened.done());
        EXPECT_EQ(onlineCaption, c.marked);
        EXPECT_EQ(storedCaption, c.preset);
        EXPECT_TRUE(boxes.boxes.empty()) << Join(boxes.texts());
        const sim::SimDeviceState st = simulator.state();
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(std::memcmp(&st.memories[2].outputs, &CurrentImage.outputs,
                              sizeof CurrentImage.outputs),
                  0);
    }
}

// The processor keeps a half-stored memory when the program ends: a new run marks it as the last
// one did, until a store in full clears the mark for this run and the next.
TEST_F(ViewMemories, AnUnfinishedMarkOutlivesTheProgramUntilAFullStore) {
    // The program started again over the same settings and the same processor.
    auto restart = [&] {
        RestartView(true, false);
        ASSERT_TRUE(WaitOnline());
    };
    auto caption = [&](int memory) {
        QString text;
        ModalSteps steps;
        steps.on<CLoadSaveDlg>([&](CLoadSaveDlg* dlg) {
            text = dlg->MemoryButton(memory)->GetWindowText();
            CloseWhenFree(dlg);
        });
        ClickView(CLTM372View::IDC_RECALL);
        EXPECT_TRUE(steps.done());
        return text;
    };
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    EditEveryChannel(3);
    ASSERT_TRUE(WaitEditsSent());
    {
        MessageBoxWatcher boxes;
        sim::FaultSpec drop;
        drop.fault = sim::SimFault::DropConnection;
        drop.count = 1;
        drop.blockType = BlockOutput;
        drop.channel = 3;
        simulator.addFault(drop);
        StoreThroughTheView(2, "Halfway");
        EXPECT_EQ(boxes.count("No.2 preset \"Halfway\" was not stored completely! Please store it "
                              "again."),
                  1)
            << Join(boxes.texts());
    }
    simulator.clearFaults();
    device.setPresent(true);

    restart();
    EXPECT_EQ(caption(2), "Halfway\n(incomplete)");
    // Another memory stored in full leaves the mark alone; memory 2 stored in full clears it.
    EXPECT_EQ(StoreThroughTheView(5, "Other"), "Other");
    EXPECT_EQ(caption(2), "Halfway\n(incomplete)");
    EXPECT_EQ(StoreThroughTheView(2, "Halfway"), "Halfway");
    EXPECT_EQ(caption(2), "Halfway");

    restart();
    EXPECT_EQ(caption(2), "Halfway");
    platform::RegKey marks;
    EXPECT_FALSE(marks.open(CUnfinishedStores::KeyName) && marks.hasValue("2"));
}

TEST_F(ViewMemories, MachinePresetSaveAsAsksForTheNameWithThePrompt) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ModalSteps steps;
    steps.on<CProgramDlg>([&](CProgramDlg* dlg) {
        dlg->item(CProgramDlg::IdAction)->click();  // row 1 has the focus
        QPointer<CProgramDlg> alive(dlg);
        waitUntil([alive] { return !alive || (TransferBusy == 0 && alive->isEnabled()); });
        if (alive) alive->item(CProgramDlg::IdQuit)->click();
    });
    steps.on<CSaveDlg>([&](CSaveDlg* dlg) {
        EXPECT_EQ(dlg->m_nNumber, 1);
        EXPECT_EQ(dlg->NameEdit()->text(), "Preset 1");
        TypeName(dlg, "Grid");
    });
    view->OnSaveAsMachinePreset();
    EXPECT_TRUE(steps.done());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(boxes.boxes.empty()) << Join(boxes.texts());
    EXPECT_EQ(FieldText(simulator.state().memories[0].name), "Grid");
    EXPECT_EQ(OpenPresetDialog, nullptr);
}

TEST(MemoryCaptions, NamesWrapAtThirteenBytesWithoutSplittingACharacter) {
    struct Case {
        QString name;
        QString caption;
    };
    const Case cases[] = {
        {"", ""},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLM\nN"},
        {QStringLiteral("低音炮低音炮低A"), QStringLiteral("低音炮低音炮\n低A")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLoadSaveDlg::WrapName(c.name, 13), c.caption) << c.name.toStdString();
}
