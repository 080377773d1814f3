// Crossover editing on the output panel: the corner frequencies (which never cross), families and
// slopes chosen in the drop lists, the hidden preset list, corners dragged on the graph and the
// view's reload of the crossover.
#include "OutputPanelFixture.h"

using namespace paneltest;

namespace {

class CrossoverTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        // Outputs 1 and 3 are linked; output 1 is being edited, online.
        link(0b1010);
        CurrentOutputIndex = 1;
        setCorners(1, 100, 1000);
        setCorners(3, 100, 1000);
        ASSERT_EQ(panel->RefreshChannel(), 1);
        DeviceOnline = 1;
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o) out(o)->ClearChanges(0);
        view->calls.clear();
    }
    void setCorners(int o, int hpf, int lpf) {
        std::lock_guard lock(ModelMutex());
        out(o)->GetHpf()->SetFreq(hpf, 0);
        out(o)->GetLpf()->SetFreq(lpf, 0);
    }
    CFilter* hpf(int o) const { return out(o)->GetHpf(); }
    CFilter* lpf(int o) const { return out(o)->GetLpf(); }
    int marked(CFilter* f) const {
        std::lock_guard lock(ModelMutex());
        return f->IsChanged();
    }
};

}  // namespace

TEST_F(CrossoverTest, CornerFrequenciesGoToTheGroupAndNeverCross) {
    panel->HighlightBandNumber(6, 1);
    type(1004, "250");
    EXPECT_EQ(hpf(1)->GetFreqB(), 250);
    EXPECT_EQ(hpf(3)->GetFreqB(), 250);
    EXPECT_EQ(hpf(2)->GetFreqB(), 20);
    EXPECT_EQ(marked(hpf(1)), 1);
    EXPECT_EQ(marked(hpf(3)), 1);
    EXPECT_EQ(panel->FocusNumber(), nullptr);
    EXPECT_EQ(editedMarks(1), 1);

    // A high-pass above the low-pass lands on the low-pass corner, and the field says so.
    type(1004, "2000");
    EXPECT_EQ(hpf(1)->GetFreqB(), 1000);
    EXPECT_EQ(hpf(3)->GetFreqB(), 1000);
    EXPECT_EQ(text(1004), "1000Hz");

    // A low-pass below the high-pass lands on the high-pass corner.
    setCorners(1, 500, 1000);
    type(1005, "300");
    EXPECT_EQ(lpf(1)->GetFreqB(), 500);
    EXPECT_EQ(lpf(3)->GetFreqB(), 500);
    EXPECT_EQ(text(1005), "500Hz");
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(CrossoverTest, TheTwelveDecibelSlopeHidesItsFamilyList) {
    choose(combo(1012), 0);
    EXPECT_EQ(hpf(1)->GetSlope(), 0);
    EXPECT_EQ(hpf(3)->GetSlope(), 0);
    EXPECT_TRUE(combo(1010)->isHidden());
    choose(combo(1012), 7);  // OFF
    EXPECT_EQ(hpf(1)->GetSlope(), CFilter::kSlopeOff);
    EXPECT_EQ(hpf(3)->GetSlope(), CFilter::kSlopeOff);
    EXPECT_FALSE(combo(1010)->isHidden());

    choose(combo(1013), 0);
    EXPECT_EQ(lpf(1)->GetSlope(), 0);
    EXPECT_TRUE(combo(1011)->isHidden());
    choose(combo(1013), 4);
    EXPECT_EQ(lpf(3)->GetSlope(), 4);
    EXPECT_FALSE(combo(1011)->isHidden());
    EXPECT_EQ(editedMarks(1), 4);
}

TEST_F(CrossoverTest, FamiliesGoToTheLinkedOutputAndAnUnchangedChoiceChangesNothing) {
    ASSERT_EQ(hpf(1)->GetFamily(), CFilter::kBessel);
    choose(combo(1010), 0);
    EXPECT_EQ(hpf(1)->GetFamily(), CFilter::kLinkwitzRiley);
    EXPECT_EQ(hpf(3)->GetFamily(), CFilter::kLinkwitzRiley);
    EXPECT_EQ(hpf(2)->GetFamily(), CFilter::kBessel);
    ASSERT_EQ(combo(1011)->GetCurSel(), 2);
    wheel(combo(1011), 1);  // one entry up: Butterworth
    EXPECT_EQ(lpf(1)->GetFamily(), CFilter::kButterworth);
    EXPECT_EQ(lpf(3)->GetFamily(), CFilter::kButterworth);

    {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o) out(o)->ClearChanges(0);
    }
    view->calls.clear();
    choose(combo(1010), 0);
    EXPECT_EQ(marked(hpf(1)), 0);
    EXPECT_EQ(marked(hpf(3)), 0);
    EXPECT_EQ(editedMarks(1), 1);  // still marked as edited
}

TEST_F(CrossoverTest, ThePresetListSetsTheHighPassToABandCentre) {
    // The list is hidden; its choice arrives as the selector reports it.
    CComBoxBtn* presets = combo(4703);
    presets->SetCurSel(10);  // 200 Hz
    panel->postMessage(WM_DROPLIST_SELECT, COutputDlg::NID_HPF_PRESET, 10);
    pump();
    EXPECT_EQ(hpf(1)->GetFreqB(), 200);
    EXPECT_EQ(hpf(3)->GetFreqB(), 200);
    presets->SetCurSel(25);  // 6300 Hz: above the low-pass
    panel->postMessage(WM_DROPLIST_SELECT, COutputDlg::NID_HPF_PRESET, 25);
    pump();
    EXPECT_EQ(hpf(1)->GetFreqB(), 1000);
    EXPECT_EQ(presets->GetCurSel(), 25);
    // The low-pass preset list does nothing.
    panel->postMessage(WM_DROPLIST_SELECT, COutputDlg::NID_LPF_PRESET, 3);
    pump();
    EXPECT_EQ(lpf(1)->GetFreqB(), 1000);
}

TEST_F(CrossoverTest, ADraggedCornerLeavesExactlyOneHighlightedField) {
    panel->HighlightField(5, 2, 1);
    ASSERT_TRUE(edit(5005)->IsHighlighted());
    // The graph has moved the high-pass corner and reports it.
    {
        std::lock_guard lock(ModelMutex());
        hpf(1)->SetFreq(160, 1);
    }
    panel->m_pGraph->m_bReleased = 1;
    panel->postMessage(WM_GRAPH_CHANGED, 31, GraphChannelOutput(1));
    pump();
    EXPECT_EQ(spin(1351)->Position(), 160);
    EXPECT_EQ(hpf(3)->GetFreqB(), 160);
    EXPECT_EQ(panel->HiliteEdit(), edit(1004));
    int highlighted = 0;
    for (CNumEdit* e : panel->findChildren<CNumEdit*>()) highlighted += e->IsHighlighted();
    EXPECT_EQ(highlighted, 1);
    EXPECT_EQ(panel->m_pGraph->m_bReleased, 0);
    EXPECT_TRUE(hasFocus(1004));
    // A corner drag does not count as an edit of the output.
    EXPECT_EQ(editedMarks(1), 0);
}

// A typed corner selects its filter on the graph without the pointer; the pointer then arriving
// on its handle grabs it at the first press.
TEST_F(CrossoverTest, ATypedCornerIsDraggedAtTheFirstGrab) {
    CCFStatic* graph = panel->m_pGraph;
    auto move = [&](QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), graph->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &e);
    };
    struct Case {
        int editId;
        const char* typed;
        int freq;
        CFilter* filter;
        int dx;
    };
    for (const Case& c :
         {Case{1004, "250", 250, hpf(1), -30}, Case{1005, "4000", 4000, lpf(1), 30}}) {
        type(c.editId, c.typed);
        ASSERT_EQ(c.filter->GetFreqB(), c.freq);
        ASSERT_EQ(graph->GetSelFilter(), c.filter);
        QPoint at;
        {
            std::lock_guard lock(ModelMutex());
            const platform::CPoint centre = c.filter->GetHandleRect().CenterPoint();
            at = QPoint(centre.x, centre.y);
        }
        move(at, Qt::NoButton);  // straight onto the handle
        QTest::mousePress(graph, Qt::LeftButton, {}, at);
        move(at + QPoint(c.dx, 0), Qt::LeftButton);
        QTest::mouseRelease(graph, Qt::LeftButton, {}, at + QPoint(c.dx, 0));
        EXPECT_NE(c.filter->GetFreqB(), c.freq) << c.editId;
        EXPECT_EQ(c.filter->GetFreqB() < c.freq, c.dx < 0) << c.editId;
        // The graph reports the release on its next tick and the panel then focuses the corner's
        // edit: that happens before the next corner is typed, however slow the machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return graph->m_bReleased == 0; }, 5000));
        pump();
    }
}

TEST_F(CrossoverTest, TheViewReloadsTheCrossoverWithoutTouchingTheFamilyLists) {
    combo(1010)->hide();
    {
        std::lock_guard lock(ModelMutex());
        hpf(1)->SetFreq(63, 0);
        hpf(1)->SetFamily(1, 0);
        hpf(1)->SetSlope(3, 0);
        lpf(1)->SetFreq(8000, 0);
        lpf(1)->SetSlope(6, 0);
    }
    panel->LoadCrossover();
    EXPECT_EQ(text(1004), "63Hz");
    EXPECT_EQ(text(1005), "8000Hz");
    EXPECT_EQ(combo(1010)->GetCurSel(), 1);
    EXPECT_EQ(combo(1012)->GetCurSel(), 3);
    EXPECT_EQ(combo(1013)->GetWindowText(), "48dB/Oct");
    EXPECT_TRUE(combo(1010)->isHidden());
    EXPECT_EQ(combo(1012)->GetCount(), 8);
}
