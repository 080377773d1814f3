// The response graph live: binding and channel codes, hover selection, band, bandwidth and
// crossover drags through the filters' own drag operations, the cursor, and the reports to the
// notify window throttled by the 200 ms timer.
#include "model/ChangeScanFlags.h"
#include "tests/controls/value/ResponseGraphFixture.h"
#include "tests/support/WaitScale.h"

#include <QLineEdit>

#include <atomic>
#include <thread>

namespace {

class ResponseGraphMouseTest : public ResponseGraphTest {
protected:
    void SetUp() override {
        ResponseGraphTest::SetUp();
        // 1 kHz, +6 dB, one octave: handle (371, 62, 387, 78), side handles (335, 76, 343, 84)
        // and (415, 76, 423, 84).
        SetBand(Band(17), 1000, 6.0, 1.0);
    }
    Qt::CursorShape Cursor() const { return graph->cursor().shape(); }
};

TEST_F(ResponseGraphMouseTest, SelectorsSetEqualiserModeAndChannelCode) {
    struct Case {
        const char* name;
        std::function<void()> select;
        int mode;
        int kind;
        int code;
        CKTVEQ* eq;
    };
    const Case cases[] = {
        {"effect", [&] { graph->SelectEffect(); }, 1, 0, 0, &data->GetEffectData()->GetEQ()},
        {"mic 0", [&] { graph->SelectMicChannel(0); }, 2, 1, 0x100, &data->GetMicIn(0)->GetEq()},
        {"music 2", [&] { graph->SelectMusicChannel(2); }, 3, 2, 2, &data->GetMusicIn(2)->GetEq()},
        {"output 5", [&] { graph->SelectOutputChannel(5); }, 4, 3, 0x305, &Output(5)->GetEq()},
    };
    for (const Case& c : cases) {
        graph->Redraw(3);  // something selected before
        c.select();
        EXPECT_EQ(graph->GetMode(), c.mode) << c.name;
        EXPECT_EQ(graph->GetDataKind(), c.kind) << c.name;
        EXPECT_EQ(graph->GetChannelCode(), c.code) << c.name;
        EXPECT_EQ(graph->GetEq(), c.eq) << c.name;
        EXPECT_EQ(graph->GetSelFilter(), nullptr) << c.name;
    }
    // A channel the data set does not have shows nothing and ignores the mouse.
    graph->SelectOutputChannel(9);
    EXPECT_EQ(graph->GetEq(), nullptr);
    Move({379, 70});
    EXPECT_EQ(graph->GetSelFilter(), nullptr);
}

TEST_F(ResponseGraphMouseTest, HoverSelectsTheBandAndKeepsItWhenLeft) {
    Move({379, 70});
    EXPECT_EQ(graph->GetSelFilter(), Band(17));
    EXPECT_EQ(graph->GetItem(), 17);
    EXPECT_EQ(graph->IsHit(), 1);
    EXPECT_EQ(Band(17)->m_handleHot, 1);
    EXPECT_EQ(Cursor(), Qt::SizeAllCursor);
    // Off every handle: the band stays selected, the pointer is no longer on it.
    Move({500, 30});
    EXPECT_EQ(graph->GetSelFilter(), Band(17));
    EXPECT_EQ(graph->IsHit(), 0);
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);
    // Onto another handle: that band is selected.
    Move(Centre(Band(20)->GetHandleRect()));
    EXPECT_EQ(graph->GetSelFilter(), Band(20));
    EXPECT_EQ(graph->GetItem(), 20);
}

TEST_F(ResponseGraphMouseTest, OverlappingHandlesPreferTheSelectedThenTheLowerIndex) {
    SetBand(Band(18), 1000, 6.0, 1.0);
    ASSERT_EQ(Band(18)->GetHandleRect(), Band(17)->GetHandleRect());
    Move({379, 70});
    EXPECT_EQ(graph->GetSelFilter(), Band(17));

    graph->Redraw(18);
    Move({380, 71});
    EXPECT_EQ(graph->GetSelFilter(), Band(18));
    EXPECT_EQ(graph->GetItem(), 18);
}

TEST_F(ResponseGraphMouseTest, BandDragSetsFrequencyAndGainAndReportsAtTheTick) {
    Drag({379, 70}, {{399, 80}, {409, 90}, {419, 100}});
    // The grab was at the handle's centre, so the pointer is the band's new point: x 379 and
    // y 90 in the plot, the gain 12 - 9 in whole decibels.
    EXPECT_EQ(Band(17)->GetFreqB(), PixelToFreq(379, kW));
    EXPECT_NEAR(Band(17)->GetFreqB(), 1570, 1);
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 3.0);
    EXPECT_EQ(Band(17)->m_draggingHandle, 0);
    EXPECT_EQ(graph->IsPending(), 1);

    // Nothing is posted before the tick, one message for the whole drag at it.
    Pump();
    EXPECT_TRUE(Changes().empty());
    graph->Tick();
    Pump();
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].wParam, 17u);
    EXPECT_EQ(Changes()[0].lParam, 0x300);
    EXPECT_EQ(graph->IsPending(), 0);

    // After the release the report repeats until the panel clears the released flag.
    graph->Tick();
    Pump();
    EXPECT_EQ(Changes().size(), 2u);
    graph->m_bReleased = 0;
    graph->Tick();
    graph->Tick();
    Pump();
    EXPECT_EQ(Changes().size(), 2u);
}

TEST_F(ResponseGraphMouseTest, TheTimerReportsOnItsOwn) {
    graph->UseOwnTimer();
    graph->SelectOutputChannel(2);
    SetBand(Band(17, 2), 1000, 6.0, 1.0);
    Drag({379, 70}, {{419, 100}});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Changes().empty(); }, testsupport::ScaledWaitMs(10000)));
    EXPECT_EQ(Changes()[0].wParam, 17u);
    EXPECT_EQ(Changes()[0].lParam, 0x302);
}

TEST_F(ResponseGraphMouseTest, DraggingToTheTopEdgeGivesTwelveDecibelsAndAlwaysAChange) {
    Move({379, 70});
    Press({379, 70});
    Move({379, 5}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 12.0);
    graph->Tick();  // clears the pending flag
    Move({379, 5}, Qt::LeftButton);
    EXPECT_EQ(graph->IsChanged(), 1) << "the top edge always reports a change";
    EXPECT_EQ(graph->IsPending(), 1);
    Move({379, 400}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), -12.0) << "below the plot";
    Release({379, 400});
}

TEST_F(ResponseGraphMouseTest, SideHandleDragSetsTheBandwidth) {
    Move({379, 70});  // select the band
    Move({419, 80});  // onto its right side handle
    EXPECT_EQ(Band(17)->m_highSideHot, 1);
    EXPECT_EQ(graph->IsHit(), 1);
    EXPECT_EQ(Cursor(), Qt::SizeHorCursor);
    Press({419, 80});
    EXPECT_EQ(Band(17)->m_draggingHighSide, 1);
    Move({459, 80}, Qt::LeftButton);
    // 2 log2(f / 1000) with f the frequency at x 419 of the plot (about 2489 Hz).
    const double expected = 2.0 * std::log2(PixelToFreq(419, kW) / 1000.0);
    EXPECT_NEAR(Band(17)->GetBandwidth(), expected, 0.006);
    EXPECT_EQ(Band(17)->GetFreqB(), 1000);
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 6.0);

    // Without moving, each move still reports a change.
    graph->Tick();
    Pump();
    const std::size_t reports = Changes().size();
    Move({459, 80}, Qt::LeftButton);
    EXPECT_EQ(graph->IsPending(), 1);
    graph->Tick();
    Pump();
    EXPECT_EQ(Changes().size(), reports + 1);

    // The left side pulled far out stops at three octaves.
    Release({459, 80});
    EXPECT_EQ(Band(17)->m_draggingHighSide, 0);
    const QPoint low = Centre(Band(17)->GetLowSideRect());
    Move(low);
    EXPECT_EQ(Band(17)->m_lowSideHot, 1);
    Press(low);
    Move({45, low.y()}, Qt::LeftButton);
    Release({45, low.y()});
    EXPECT_DOUBLE_EQ(Band(17)->GetBandwidth(), 3.0);
}

TEST_F(ResponseGraphMouseTest, ShelvesOfferNoBandwidthDrag) {
    {
        std::lock_guard lock(ModelMutex());
        Band(17)->SetKind(CFilter::kHighShelf);
    }
    SetBand(Band(17), 4000, 6.0, 1.0);
    Move(Centre(Band(17)->GetHandleRect()));
    const QPoint side = Centre(Band(17)->GetHighSideRect());
    Move(side);
    EXPECT_EQ(Band(17)->m_highSideHot, 1);
    Press(side);
    EXPECT_EQ(Band(17)->m_draggingHighSide, 0);
    const double before = Band(17)->GetBandwidth();
    Move({side.x() + 40, side.y()}, Qt::LeftButton);
    Release({side.x() + 40, side.y()});
    EXPECT_DOUBLE_EQ(Band(17)->GetBandwidth(), before);

    // A high shelf dragged below 2 kHz ends at 2 kHz.
    const QPoint handle = Centre(Band(17)->GetHandleRect());
    Drag(handle, {{handle.x() - 150, handle.y()}});
    EXPECT_EQ(Band(17)->GetFreqB(), 2000);
}

TEST_F(ResponseGraphMouseTest, BypassedEqualiserDragsOnlyTheGain) {
    Output()->SetEqBypass(1);
    Move({379, 70});
    EXPECT_EQ(graph->GetSelFilter(), Band(17));
    EXPECT_EQ(Cursor(), Qt::SizeVerCursor);
    // The side handles are not offered: over one the pointer finds nothing of the band.
    Move({419, 80});
    EXPECT_EQ(Band(17)->m_highSideHot, 0);
    EXPECT_EQ(graph->IsHit(), 0);

    Drag({379, 70}, {{419, 100}});
    EXPECT_EQ(Band(17)->GetFreqB(), 1000);
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 3.0);
}

TEST_F(ResponseGraphMouseTest, CrossoverDragStopsAtTheOtherCrossover) {
    {
        std::lock_guard lock(ModelMutex());
        Output()->GetHpf()->SetFreq(100, 0);
        Output()->GetLpf()->SetFreq(1000, 0);
    }
    ASSERT_EQ(Output()->GetHpf()->GetHandleRect(), platform::CRect(171, 200, 187, 216));
    Move({179, 208});
    EXPECT_EQ(graph->GetSelFilter(), Output()->GetHpf());
    EXPECT_EQ(Cursor(), Qt::SizeHorCursor);
    Press({179, 208});
    Move({300, 208}, Qt::LeftButton);
    EXPECT_EQ(Output()->GetHpf()->GetFreqB(), PixelToFreq(260, kW));
    Move({620, 208}, Qt::LeftButton);
    EXPECT_EQ(Output()->GetHpf()->GetFreqB(), 1000) << "stops at the low-pass frequency";
    EXPECT_EQ(graph->IsHit(), 1);
    Release({620, 208});
    graph->Tick();
    Pump();
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].wParam, 31u);

    // The low-pass dragged below the high-pass stops at it.
    const QPoint lpf = Centre(Output()->GetLpf()->GetHandleRect());
    Drag(lpf, {{60, lpf.y()}});
    EXPECT_EQ(Output()->GetLpf()->GetFreqB(), 1000);
    {
        std::lock_guard lock(ModelMutex());
        Output()->GetHpf()->SetFreq(300, 0);
    }
    Move({60, 30});  // released on its handle: leave it before the next drag
    Drag(lpf, {{60, lpf.y()}});
    EXPECT_EQ(Output()->GetLpf()->GetFreqB(), 300);
    graph->m_bReleased = 0;
    graph->Tick();
    Pump();
    EXPECT_EQ(Changes().back().wParam, 32u);
}

TEST_F(ResponseGraphMouseTest, ACrossoverReleasedOnItsHandleNeedsTheHandleLeftBeforeAnotherDrag) {
    {
        std::lock_guard lock(ModelMutex());
        Output()->GetHpf()->SetFreq(100, 0);
        Output()->GetLpf()->SetFreq(10000, 0);
    }
    Move({179, 208});
    Press({179, 208});
    Release({179, 208});
    EXPECT_EQ(graph->IsHit(), 0);
    Press({179, 208});
    Move({181, 208}, Qt::LeftButton);
    Release({181, 208});
    Move({183, 209});
    Press({183, 209});
    Move({260, 209}, Qt::LeftButton);  // off the handle, not dragging: let go
    EXPECT_EQ(Output()->GetHpf()->GetFreqB(), 100);
    EXPECT_EQ(graph->GetSelFilter(), nullptr);
    Release({260, 209});

    // Leaving and coming back makes it draggable again.
    Drag({179, 208}, {{200, 208}});
    EXPECT_EQ(Output()->GetHpf()->GetFreqB(), PixelToFreq(160, kW));
}

TEST_F(ResponseGraphMouseTest, MusicModeSearchesOnlyItsFirstFifteenFilters) {
    graph->BindData(data.get(), 3);
    graph->SelectMusicChannel(0);
    CMusic_InData* music = data->GetMusicIn(0);
    {
        std::lock_guard lock(ModelMutex());
        music->GetHpf()->SetFreq(100, 0);
    }
    Move(Centre(music->GetHpf()->GetHandleRect()));
    EXPECT_EQ(graph->GetSelFilter(), nullptr);
    EXPECT_EQ(graph->IsHit(), 0);
    SetBand(music->GetEq().GetAt(14), 1000, 6.0, 1.0);
    Drag({379, 70}, {{419, 100}});
    EXPECT_DOUBLE_EQ(music->GetEq().GetAt(14)->GetGain(), 3.0);
    graph->Tick();
    Pump();
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(Changes().back().wParam, 14u);
    EXPECT_EQ(Changes().back().lParam, 0);
}

TEST_F(ResponseGraphMouseTest, EffectModeDragsItsBands) {
    graph->BindData(data.get(), 1);
    graph->SelectEffect();
    CEffect_Data* effect = data->GetEffectData();
    CFilter* band = effect->GetEQ().GetAt(0);
    SetBand(band, 1000, 6.0, 1.0);
    Drag({379, 70}, {{419, 100}});
    EXPECT_DOUBLE_EQ(band->GetGain(), 3.0);
    EXPECT_EQ(graph->GetItem(), 0);
    EXPECT_EQ(graph->GetSelFilter(), band) << "the mouse selects in every mode";
    graph->Tick();
    Pump();
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(Changes().back().lParam, 0);
}

TEST_F(ResponseGraphMouseTest, PressingOffTheHandlesStillReportsTheReleaseWithTheLastItem) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    Move({379, 70});
    Move({500, 30});
    Press({500, 30});
    EXPECT_TRUE(graph->hasFocus());
    EXPECT_EQ(graph->m_bReleased, 0);
    EXPECT_EQ(Band(17)->GetGain(), 6.0);
    Release({500, 30});
    EXPECT_EQ(graph->m_bReleased, 1);
    graph->Tick();
    Pump();
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].wParam, 17u);

    // Losing the focus is reported too.
    auto* edit = new QLineEdit(host.get());
    edit->show();
    edit->setFocus();
    Pump();
    EXPECT_EQ(host->all(WM_GRAPH_KILLFOCUS).size(), 1u);
}

TEST_F(ResponseGraphMouseTest, WithoutANotifyWindowEditsStillHappen) {
    graph->SetNotifyWnd(nullptr);
    Drag({379, 70}, {{419, 100}});
    EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 3.0);
    graph->Tick();
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(graph->IsPending(), 1) << "kept for a notify window to come";
}

TEST_F(ResponseGraphMouseTest, ModeZeroAndUnknownModesIgnoreTheMouse) {
    for (int mode : {0, 5}) {
        graph->SetMode(mode);
        Drag({379, 70}, {{419, 100}});
        EXPECT_EQ(graph->GetSelFilter(), nullptr) << mode;
        EXPECT_DOUBLE_EQ(Band(17)->GetGain(), 6.0) << mode;
    }
}

TEST_F(ResponseGraphMouseTest, ADragWhileOnlineMarksTheBandForTheScan) {
    DeviceOnline = 1;
    Drag({379, 70}, {{419, 100}});
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(Band(17)->IsChanged(), 1);
    EXPECT_EQ(Band(20)->IsChanged(), 0);
}

// The I/O worker scans the filters while the user drags them; both sides go through the model
// mutex, so the scan sends every step and ends with the band where the drag left it.
TEST_F(ResponseGraphMouseTest, DraggingWhileTheWorkerScans) {
    DeviceOnline = 1;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread worker([&] {
        while (!stop) {
            data->SendNextChange();
            ++frames;
        }
    });
    Move({379, 70});
    Press({379, 70});
    for (int i = 0; i < 60; ++i) Move({379 + (i % 20) * 8, 70 + (i % 15) * 8}, Qt::LeftButton);
    Release({379 + 19 * 8, 70 + 14 * 8});
    while (frames < 100) std::this_thread::yield();
    stop = true;
    worker.join();
    for (int i = 0; i < 200; ++i) data->SendNextChange();
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(Band(17)->IsChanged(), 0);
    EXPECT_EQ(Band(17)->GetDeviceFreq(), Band(17)->GetFreqB());
    PresetEdited = 0;
    NameWritePending = 0;
    PendingSystemUnit5 = 0;
    PendingSystemUnit2 = 0;
    MixUnitsFirst = 0;
}

}  // namespace
