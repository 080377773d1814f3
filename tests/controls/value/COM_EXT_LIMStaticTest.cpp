// The dynamics-curve graph: scales and knee geometry, the curve colour by output, and the
// threshold drag that updates the bound spins and edits and the output's limiter threshold.
#include "controls/value/COM_EXT_LIMStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "tests/controls/value/GraphFixture.h"

#include <QMouseEvent>

namespace {

class DynamicsGraphTest : public GraphModelTest {
protected:
    // 460 x 215: the plot is 430 x 195 from (20, 5).
    void SetUp() override {
        GraphModelTest::SetUp();
        graph = new CCOM_EXT_LIMStatic(host.get());
        graph->setGeometry(10, 10, 460, 215);
        graph->show();
        graph->Layout();
        graph->SetMode(3);
        graph->SetData(data.get());
        graph->SelectChannel(0);
    }
    // The two threshold spin and edit pairs of a limiter page, range 0..420.
    void Bind() {
        for (int i = 0; i < 2; ++i) {
            edit[i] = new CNumEdit(host.get());
            edit[i]->setGeometry(480, 10 + 30 * i, 60, 22);
            spin[i] = new CNumSpin(host.get());
            spin[i]->setGeometry(540, 10 + 30 * i, 16, 22);
            spin[i]->SetBuddy(edit[i]);
            spin[i]->SetRange32(0, 420);
        }
        graph->BindFirstControls(spin[0], edit[0]);
        graph->BindSecondControls(spin[1], edit[1]);
    }
    // Both pairs show the code and both edits are highlighted.
    void ExpectShown(int code) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(spin[i]->Position(), code) << i;
            EXPECT_EQ(edit[i]->GetValue(), code) << i;
            EXPECT_TRUE(edit[i]->IsHighlighted()) << i;
        }
    }
    void SetThreshold(int code) {
        data->GetOutput(graph->GetChannel())->SetLimitThreshold(code);
        graph->Refresh();
    }
    // A move carries the button held, as the window system's do.
    void Move(QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), graph->mapToGlobal(QPointF(p)), Qt::NoButton,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &e);
    }
    void Press(QPoint p) {
        QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, p);
        held = Qt::LeftButton;
    }
    void Release(QPoint p) {
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, p);
        held = Qt::NoButton;
    }
    QPoint KneeCentre() const {
        const platform::CRect& r = graph->GetKneeRect();
        return {r.left + 3, r.top + 3};
    }
    // Onto the knee and press.
    void Grab() {
        Move(KneeCentre());
        ASSERT_EQ(graph->IsOverKnee(), 1);
        Press(KneeCentre());
        ASSERT_EQ(graph->IsDragging(), 1);
    }

    Qt::MouseButtons held = Qt::NoButton;
    CCOM_EXT_LIMStatic* graph = nullptr;     // owned by the host
    CNumSpin* spin[2] = {nullptr, nullptr};  // owned by the host
    CNumEdit* edit[2] = {nullptr, nullptr};
};

TEST_F(DynamicsGraphTest, LayoutScalesAndTheDefaultKnee) {
    EXPECT_EQ(graph->GetPlotRect(), platform::CRect(20, 5, 450, 200));
    EXPECT_DOUBLE_EQ(graph->GetScaleX(), 430 / 420.0);
    EXPECT_DOUBLE_EQ(graph->GetScaleY(), 195 / 420.0);
    EXPECT_EQ(graph->GetOutput(), data->GetOutput(0));
    EXPECT_EQ(graph->GetCurveColor(), OutputCurveArgb[0]);
    // Threshold 420: the knee at the plot's top-right corner, the flat part of no length.
    EXPECT_EQ(graph->GetThreshold(), 420);
    EXPECT_NEAR(graph->GetKnee().x(), 450, 1e-9);
    EXPECT_NEAR(graph->GetKnee().y(), 5, 1e-9);
    EXPECT_EQ(graph->GetEnd().y(), graph->GetKnee().y());
    EXPECT_NEAR(graph->GetEnd().x(), graph->GetKnee().x(), 1e-9);
    // A 6 by 6 dot around it (the knee's x computes to just below 450).
    const platform::CRect knee = graph->GetKneeRect();
    EXPECT_EQ(knee.top, 2);
    EXPECT_NEAR(knee.left, 447, 1);
    EXPECT_EQ(knee.Width(), 6);
    EXPECT_EQ(knee.Height(), 6);
}

TEST_F(DynamicsGraphTest, ThresholdZeroPutsTheKneeBottomLeft) {
    SetThreshold(0);
    EXPECT_EQ(graph->GetKnee(), QPointF(20, 200));
    EXPECT_EQ(graph->GetEnd(), QPointF(450, 200));
    EXPECT_EQ(graph->GetKneeRect(), platform::CRect(17, 197, 23, 203));
}

TEST_F(DynamicsGraphTest, PictureShowsFrameGridCurveAndKnee) {
    SetThreshold(210);
    const QImage& pic = graph->Picture();
    EXPECT_EQ(PixelAt(pic, 20, 100), qRgb(0, 180, 0)) << "border";
    EXPECT_EQ(PixelAt(pic, 300, 5 + static_cast<int>(195 / 420.0 * 120)), qRgb(21, 100, 21));
    EXPECT_EQ(PixelAt(pic, 20 + static_cast<int>(430 / 420.0 * 100), 150), qRgb(21, 100, 21));
    // Knee at (235, 102.5): a yellow dot, the flat part in the output's colour to the right.
    EXPECT_EQ(PixelAt(pic, 235, 102), qRgb(255, 255, 0));
    EXPECT_GT(CountNear(pic, QRect(350, 99, 1, 8), OutputCurveArgb[0] & 0xFFFFFF), 0);
    EXPECT_GT(CountNear(pic, QRect(2, 0, 24, 16), qRgb(200, 200, 200), 60), 0) << "\" 12\"";
    SaveScreen(graph->grab().toImage(), "dynamics_graph.png");
}

TEST_F(DynamicsGraphTest, CurveColourFollowsTheOutputAndStaysForAnUnknownIndex) {
    graph->SelectChannel(2);
    EXPECT_EQ(graph->GetCurveColor(), OutputCurveArgb[2]);
    graph->SelectChannel(7);
    EXPECT_EQ(graph->GetCurveColor(), qRgba(0, 0, 255, 255));
    graph->SelectChannel(8);
    EXPECT_EQ(graph->GetCurveColor(), qRgba(0, 0, 255, 255));
    EXPECT_EQ(graph->GetOutput(), nullptr);
    // No output: scales and grid only, no knee.
    EXPECT_EQ(CountNear(graph->Picture(), graph->rect(), qRgb(255, 255, 0), 0), 0);
    Move({447, 4});
    EXPECT_EQ(graph->IsOverKnee(), 0);
}

TEST_F(DynamicsGraphTest, DraggingTheKneeSetsSpinsEditsAndTheOutput) {
    Bind();
    SetThreshold(210);
    // Knee (235, 102.5) with a 6 by 6 dot around it.
    EXPECT_TRUE(graph->GetKneeRect().PtInRect({235, 102}));
    EXPECT_EQ(graph->GetKneeRect().Width(), 6);
    EXPECT_EQ(graph->cursor().shape(), Qt::ArrowCursor);
    Grab();
    EXPECT_EQ(graph->cursor().shape(), Qt::SizeBDiagCursor);
    Move({235, 60});
    const int t = static_cast<int>((200 - 60) / (195 / 420.0));  // 301
    EXPECT_EQ(graph->GetThreshold(), t);
    ExpectShown(t);
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), t);
    // The knee followed; the drag goes on though the pointer is no longer on it.
    EXPECT_NEAR(graph->GetKnee().y(), 200 - t * 195 / 420.0, 1e-9);
    Move({300, 150});
    EXPECT_EQ(graph->GetThreshold(), static_cast<int>(50 / (195 / 420.0)));

    // Beyond the plot the code stops at 420 and 0.
    Move({300, -80});
    EXPECT_EQ(graph->GetThreshold(), 420);
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), 420);
    Move({300, 400});
    EXPECT_EQ(graph->GetThreshold(), 0);
    ExpectShown(0);

    // The release ends the drag.
    Release({300, 400});
    EXPECT_EQ(graph->IsDragging(), 0);
    Move({300, 100});
    EXPECT_EQ(graph->GetThreshold(), 0);
}

// A knee drag whose release never comes (the window disabled, or the pointer back with no button
// held after the release went elsewhere) ends where the knee stands.
TEST_F(DynamicsGraphTest, AKneeDragWhoseReleaseIsLostEndsWhereTheKneeStands) {
    for (const bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        Bind();
        SetThreshold(210);
        Grab();
        Move({235, 60});
        const int atCut = graph->GetThreshold();
        ASSERT_NE(atCut, 210);
        if (disabled) {
            host->setEnabled(false);
            EXPECT_EQ(graph->IsDragging(), 0);
            host->setEnabled(true);
        }
        held = Qt::NoButton;  // let go where the graph never saw it
        Move({235, 150});
        EXPECT_EQ(graph->IsDragging(), 0);
        EXPECT_EQ(graph->GetThreshold(), atCut);
        EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), atCut);
    }
}

TEST_F(DynamicsGraphTest, AMoveThatKeepsTheCodeUpdatesNothing) {
    Bind();
    SetThreshold(210);
    Grab();
    Move({235, 60});
    ExpectShown(301);
    // Marks that a further update would overwrite.
    spin[0]->SetPos(5);
    edit[0]->SetHighlight(false);
    data->GetOutput(0)->SetLimitThreshold(7);
    const int draws = graph->GetDrawCount();
    Move({260, 60});
    Move({235, 60});
    EXPECT_EQ(graph->GetDrawCount(), draws);
    EXPECT_EQ(spin[0]->Position(), 5);
    EXPECT_FALSE(edit[0]->IsHighlighted());
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), 7);
}

TEST_F(DynamicsGraphTest, WithoutBoundControlsOnlyTheGraphsCopyChanges) {
    SetThreshold(210);
    Grab();
    Move({235, 60});
    EXPECT_EQ(graph->GetThreshold(), 301);
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), 210);
    EXPECT_EQ(graph->GetKneeRect().top, static_cast<int>(200 - 301 * 195 / 420.0 - 3))
        << "the knee follows the drag all the same";
    // Refresh reads the output again.
    Release({235, 60});
    graph->Refresh();
    EXPECT_EQ(graph->GetThreshold(), 210);
}

TEST_F(DynamicsGraphTest, AControlDestroyedFirstIsNoLongerUpdated) {
    Bind();
    SetThreshold(210);
    delete spin[0];
    delete edit[1];
    Grab();
    Move({235, 60});
    EXPECT_EQ(spin[1]->Position(), 301);
    EXPECT_TRUE(edit[0]->IsHighlighted());
    EXPECT_EQ(data->GetOutput(0)->GetLimitThreshold(), 301);
}

TEST_F(DynamicsGraphTest, OnlyTheLimiterModeHandlesTheMouse) {
    Bind();
    SetThreshold(210);
    graph->SetMode(0);
    Move({235, 102});
    EXPECT_EQ(graph->IsOverKnee(), 0);
    Press({235, 102});
    Move({235, 60});
    Release({235, 60});
    EXPECT_EQ(graph->GetThreshold(), 210);
    EXPECT_EQ(spin[0]->Position(), 0);
    EXPECT_FALSE(edit[0]->IsHighlighted());
}

}  // namespace
