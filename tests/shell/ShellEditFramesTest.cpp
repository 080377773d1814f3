// The frames an edit sends, counted where they arrive: on the simulated processor, with the main
// view online and the user typing, holding an arrow key, resetting the output map or choosing a
// speaker position. Each changed unit goes out once per change, the preset name once when the
// edit changes it, and nothing is sent again that the processor holds already.
#include "tests/shell/ShellWayBackSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/value/NumEdit.h"
#include "model/ChangeScanFlags.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/SpeakerTypeTable.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/ReMap_Dlg.h"

#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace shelltest;

namespace {

constexpr int kWrite = 0xA1;
constexpr int kBlockOutput = 4;
constexpr int kBlockSystem = 9;
constexpr int kMainUnit = 31;
constexpr int kCrossoverUnit = 32;
constexpr int kBand = 5;

// A write the processor received, as it decoded it, in arrival order.
struct Write {
    int blockType;
    int channel;
    int unit;
    std::vector<std::uint8_t> payload;
};

class ViewEditFrames : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        simulator.setLogger([this](const sim::SimExchange& e) {
            NoteStatusPoll(e);
            if (e.request.command != kWrite || !e.request.intact) return;
            std::lock_guard lock(m_mutex);
            m_writes.push_back(
                {e.request.blockType, e.request.channel, e.request.unit, e.request.payload});
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    // Online over USB or the network with the processor's stored preset 1 read back. The link
    // waits as long as it takes for every answer: a busy machine that kept the simulator from
    // answering for a receive time-out would have the worker bridge a drop, and its way back
    // sends again what these tests count once.
    void Online(bool usb) {
        LinkTiming timing = viewTiming();
        timing.netReceiveTimeoutMs = 5000000;
        timing.replyWaitMs = 5000000;
        StartView(usb, !usb, timing);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        Settle();
        Forget();
    }
    // Everything queued and every marked unit has gone out.
    void Settle() { SettleLink(); }
    void Forget() {
        std::lock_guard lock(m_mutex);
        m_writes.clear();
    }
    std::vector<Write> Writes() {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    std::vector<Write> Writes(int blockType, int channel, int unit) {
        std::vector<Write> found;
        for (const Write& w : Writes())
            if (w.blockType == blockType && w.channel == channel && w.unit == unit)
                found.push_back(w);
        return found;
    }
    std::vector<Write> NameWrites() { return Writes(kBlockSystem, 0, 0); }
    // Where the first write of that unit arrived, or -1.
    int FirstIndex(int blockType, int channel, int unit) {
        const std::vector<Write> all = Writes();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].blockType == blockType && all[i].channel == channel && all[i].unit == unit)
                return static_cast<int>(i);
        return -1;
    }

    QLineEdit* Field(int id) {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
        return edit ? edit->editControl() : nullptr;
    }
    void Focus(QLineEdit* line) {
        QApplication::setActiveWindow(view->window());
        line->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); }));
    }
    // Types into a field of the output panel and commits it with Return.
    void Type(int id, const QString& typed) {
        QLineEdit* line = Field(id);
        ASSERT_NE(line, nullptr) << id;
        Focus(line);
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A key held down in a field: the press, then the keyboard's repeats every 40 ms, then the
    // release. Returns the key presses delivered.
    int Hold(int id, Qt::Key key, int repeats) {
        QLineEdit* line = Field(id);
        if (!line) return 0;
        Focus(line);
        QTest::keyPress(line, key);
        for (int i = 0; i < repeats; ++i) {
            QTest::qWait(40);
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(line, &repeat);
        }
        QTest::keyRelease(line, key);
        QCoreApplication::processEvents();
        return repeats + 1;
    }
    // The gain code of a band as the processor holds it.
    int BandGainCode(int output, int band) {
        return simulator.state().current.outputs[output].bands[band].gain.get();
    }
    QString NameLabel() { return view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText(); }

    std::mutex m_mutex;
    std::vector<Write> m_writes;
};

QString NameOf(const Write& w) {
    return QString::fromLatin1(
        reinterpret_cast<const char*>(w.payload.data()),
        static_cast<int>(qstrnlen(reinterpret_cast<const char*>(w.payload.data()),
                                  static_cast<uint>(w.payload.size()))));
}

// The band frame's gain code (bytes 2-3 of the unit).
int GainOf(const Write& w) {
    return w.payload.size() >= 4 ? w.payload[2] | (w.payload[3] << 8) : -1;
}

}  // namespace

TEST_F(ViewEditFrames, TypedGainSendsItsBandOnceAndTheNameOnlyWhenItChanges) {
    Online(true);
    ASSERT_EQ(NameLabel(), "Preset 1");

    // The first edit of the stored preset: its band once, and the preset becomes "Custom" on
    // the processor with one name frame.
    Type(COutputDlg::kBandIds.gain + kBand, "6");
    Settle();
    const auto band = Writes(kBlockOutput, 0, kBand);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(GainOf(band[0]), BandGainCode(0, kBand));
    const auto names = NameWrites();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(NameOf(names[0]), "Custom");
    EXPECT_EQ(Writes().size(), 2u);
    EXPECT_EQ(NameLabel(), "Custom");
    // One copy of the processor's state: the name's two ends must come from the same one.
    const auto state = simulator.state();
    EXPECT_EQ(
        NameOf({0, 0, 0, std::vector<std::uint8_t>(state.current.name, state.current.name + 16)}),
        "Custom");
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(CurrentSlotByte, 0);
    }
    view->grab().save(screensFolder() + "/mainview_custom_after_edit_english.png");

    // The next edit: the name stands already; only the band goes.
    Forget();
    Type(COutputDlg::kBandIds.gain + kBand, "3");
    Settle();
    ASSERT_EQ(Writes(kBlockOutput, 0, kBand).size(), 1u);
    EXPECT_EQ(GainOf(Writes(kBlockOutput, 0, kBand)[0]), BandGainCode(0, kBand));
    EXPECT_TRUE(NameWrites().empty());
    EXPECT_EQ(Writes().size(), 1u);
    EXPECT_EQ(NameLabel(), "Custom");
}

TEST_F(ViewEditFrames, HeldArrowKeySendsEachNewValueOnce) {
    ChineseUi = 1;  // the Chinese view, over the network
    Online(false);
    const int before = BandGainCode(0, kBand);
    const int presses = Hold(COutputDlg::kBandIds.gain + kBand, Qt::Key_Up, 84);
    ASSERT_GT(presses, 0);
    Settle();
    const int after = BandGainCode(0, kBand);
    ASSERT_GT(after, before);

    // Every band frame carries a gain the one before did not, rising to where the key left it;
    // none repeats, and there are never more than the key made steps.
    const auto band = Writes(kBlockOutput, 0, kBand);
    ASSERT_FALSE(band.empty());
    EXPECT_LE(static_cast<int>(band.size()), presses);
    for (std::size_t i = 1; i < band.size(); ++i)
        EXPECT_GT(GainOf(band[i]), GainOf(band[i - 1])) << "frame " << i;
    EXPECT_EQ(GainOf(band.back()), after);
    // The preset became "Custom" once; nothing else was written.
    EXPECT_EQ(NameWrites().size(), 1u);
    EXPECT_EQ(Writes().size(), band.size() + 1);
    EXPECT_EQ(NameLabel(), QStringLiteral("自定义"));
    view->grab().save(screensFolder() + "/mainview_custom_after_edit_chinese.png");
}

TEST_F(ViewEditFrames, OutputMapSendsEachChangedCrossoverOnce) {
    Online(true);
    struct Case {
        const char* name;
        int button;
        bool mixFirst;
    };
    const Case cases[] = {{"emptied", platform::IDOK, true},
                          {"default", CReMap_Dlg::IdDefault, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::SimDeviceState was = simulator.state();
        Forget();
        {
            const int button = c.button;
            bool chosen = false;
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<CReMap_Dlg*>(w); d && d->isVisible() && !chosen) {
                        chosen = true;
                        if (platform::DialogItem* b = d->item(button)) b->click();
                    }
            });
            poll.start();
            QTest::mouseClick(view->child(CLTM372View::IDC_OUTPUT_MAP), Qt::LeftButton, {},
                              QPoint(5, 5));
            ASSERT_TRUE(chosen);
        }
        Settle();
        const sim::SimDeviceState now = simulator.state();
        EXPECT_EQ(Writes(kBlockSystem, 6, 0).size(), 1u);
        EXPECT_EQ(Writes(kBlockSystem, 7, 0).size(), 1u);
        for (int o = 0; o < 8; ++o) {
            SCOPED_TRACE(o);
            // The crossover once, with the position's frequencies, when it changed; else never.
            HpfLpfPair model;
            view->GetData()->GetOutput(o)->GetCrossoverRecord(model);
            EXPECT_EQ(std::memcmp(&now.current.outputs[o].crossover, &model, sizeof model), 0);
            const bool changed = std::memcmp(&was.current.outputs[o].crossover,
                                             &now.current.outputs[o].crossover, sizeof model) != 0;
            EXPECT_EQ(Writes(kBlockOutput, o, kCrossoverUnit).size(), changed ? 1u : 0u);
            // The position in the output's own block too, its main unit once when it moved.
            EXPECT_EQ(now.current.outputs[o].speakerType, GetChannelSpeakerType(o));
            EXPECT_EQ(Writes(kBlockOutput, o, kMainUnit).size(),
                      was.current.outputs[o].speakerType != GetChannelSpeakerType(o) ? 1u : 0u);
            // Each mix unit at most once, whole; an emptied output's mix goes before its
            // crossover, a restored output's after it.
            for (int unit : {33, 34}) {
                const auto mix = Writes(kBlockOutput, o, unit);
                EXPECT_LE(mix.size(), 1u) << unit;
                if (mix.empty() || !changed) continue;
                const bool mixBefore =
                    FirstIndex(kBlockOutput, o, unit) < FirstIndex(kBlockOutput, o, kCrossoverUnit);
                EXPECT_EQ(mixBefore, c.mixFirst) << unit;
            }
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(now.current.outputs[o].mix1[k],
                          view->GetData()->GetOutput(o)->GetMixIn(k + 1));
                EXPECT_EQ(now.current.outputs[o].mix2[k],
                          view->GetData()->GetOutput(o)->GetMixIn(k + 9));
            }
        }
        EXPECT_LE(NameWrites().size(), 1u);
    }
}

TEST_F(ViewEditFrames, SpeakerPositionSendsItsCrossoverOnce) {
    Online(true);
    // Output 5 drives a subwoofer; "none" opens its crossover to the full range.
    ASSERT_NE(GetChannelSpeakerType(4), 0);
    PopupChooser chooser([](const auto&) { return COutRoute_Dlg::IdFirstPosition; });
    view->RoutePanel(4)->OpenPositionMenu();
    ASSERT_TRUE(waitUntil([&] { return GetChannelSpeakerType(4) == 0; }));
    Settle();
    const auto crossover = Writes(kBlockOutput, 4, kCrossoverUnit);
    ASSERT_EQ(crossover.size(), 1u);
    HpfLpfPair model;
    view->GetData()->GetOutput(4)->GetCrossoverRecord(model);
    EXPECT_EQ(std::memcmp(crossover[0].payload.data(), &model, sizeof model), 0);
    const sim::SimDeviceState now = simulator.state();
    EXPECT_EQ(std::memcmp(&now.current.outputs[4].crossover, &model, sizeof model), 0);
    for (int unit : {33, 34}) EXPECT_LE(Writes(kBlockOutput, 4, unit).size(), 1u) << unit;
    EXPECT_EQ(NameWrites().size(), 1u);
}

// A position chosen with the mouse from a route panel's menu reaches the processor's own copy of
// it in the output's block (the main unit, once) as well as system unit 6: the block the
// processor holds is the one the editor shows.
TEST_F(ViewEditFrames, SpeakerPositionReachesTheOutputBlock) {
    Online(false);
    constexpr int kOutput = 5;   // output 6, the right subwoofer at first
    constexpr int kChosen = 16;  // rear right tweeter, two submenus down
    ASSERT_NE(GetChannelSpeakerType(kOutput), kChosen);
    {
        MouseMenuChooser chooser(COutRoute_Dlg::IdFirstPosition + kChosen);
        QTest::mouseClick(view->RoutePanel(kOutput)->PositionButton(), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&] { return chooser.chosen; })) << "the menu never took the choice";
    }
    ASSERT_TRUE(waitUntil([&] { return GetChannelSpeakerType(kOutput) == kChosen; }));
    Settle();
    const sim::SimDeviceState now = simulator.state();
    EXPECT_EQ(now.unit6.speakerType[kOutput], kChosen);
    EXPECT_EQ(now.current.outputs[kOutput].speakerType, kChosen);
    EXPECT_EQ(Writes(kBlockOutput, kOutput, kMainUnit).size(), 1u);
    const PresetImage editor = view->GetData()->EditorImage();
    for (int o = 0; o < OutputBlockCount; ++o)
        EXPECT_EQ(
            std::memcmp(&editor.outputs[o], &now.current.outputs[o], sizeof editor.outputs[o]), 0)
            << "output " << o + 1 << "'s block";
}

// A typed corner reaches the processor in one frame, wherever it was before: one clamped to the
// other corner as well. The processor starts output 1 at 20 Hz / 500 Hz, so each row but the
// last moves its corner by more than an octave; the rows run in order, each from where the one
// before left the output.
TEST_F(ViewEditFrames, TypedCrossoverCornerSendsItsUnitOnce) {
    Online(true);
    struct Case {
        const char* name;
        int field;
        const char* typed;
        int hpf, lpf;  // the corners the processor holds afterwards
    };
    const Case cases[] = {
        {"high-pass above the low-pass, clamped", COutputDlg::IDC_HPF_FREQ, "1000", 500, 500},
        {"high-pass down", COutputDlg::IDC_HPF_FREQ, "30", 30, 500},
        {"low-pass up", COutputDlg::IDC_LPF_FREQ, "16000", 30, 16000},
        {"low-pass below the high-pass, clamped", COutputDlg::IDC_LPF_FREQ, "25", 30, 30},
        {"high-pass within an octave", COutputDlg::IDC_HPF_FREQ, "25", 25, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        Type(c.field, c.typed);
        Settle();
        const auto frames = Writes(kBlockOutput, 0, kCrossoverUnit);
        ASSERT_EQ(frames.size(), 1u);
        HpfLpfPair sent;
        ASSERT_EQ(frames[0].payload.size(), sizeof sent);
        std::memcpy(&sent, frames[0].payload.data(), sizeof sent);
        EXPECT_EQ(sent.hpfFrequency.get(), c.hpf);
        EXPECT_EQ(sent.lpfFrequency.get(), c.lpf);
        const HpfLpfPair held = simulator.state().current.outputs[0].crossover;
        EXPECT_EQ(std::memcmp(&held, &sent, sizeof sent), 0);
        for (int o = 1; o < 8; ++o) EXPECT_TRUE(Writes(kBlockOutput, o, kCrossoverUnit).empty());
    }
}
