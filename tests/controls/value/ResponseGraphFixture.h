#pragma once
// A response graph on the host, bound to the data set's outputs as the output panel binds it:
// 650 x 270 pixels, so that the plot is 600 x 240 from (40, 10).
#include "controls/value/CFStatic.h"
#include "model/Conversions.h"
#include "model/KTVEQ.h"
#include "tests/controls/value/GraphFixture.h"

#include <QMouseEvent>

#include <cmath>

// A tick happens exactly where a test wants it, and only there: the graph's own 200 ms timer is
// ignored, since on a loaded machine it would also fire during a slow drag.
class TestGraph : public CCFStatic {
public:
    using CCFStatic::CCFStatic;
    // The graph's own timer reports again (for the test of that timer).
    void UseOwnTimer() { m_bOwnTimer = true; }
    void Tick() {
        m_bManualTick = true;
        CCFStatic::onTimer(kNotifyTimerId);
        m_bManualTick = false;
    }

protected:
    void onTimer(unsigned id) override {
        if (id != kNotifyTimerId || m_bManualTick || m_bOwnTimer) CCFStatic::onTimer(id);
    }

private:
    bool m_bManualTick = false;
    bool m_bOwnTimer = false;
};

class ResponseGraphTest : public GraphModelTest {
protected:
    static constexpr int kW = 600;  // plot width and height
    static constexpr int kH = 240;

    void SetUp() override {
        GraphModelTest::SetUp();
        graph = new TestGraph(host.get());
        graph->setGeometry(10, 10, kW + 50, kH + 30);
        graph->show();
        graph->SetNotifyWnd(host.get());
        graph->BindData(data.get(), 4);
        graph->SelectOutputChannel(0);
        graph->SetMode(4);
        // Known crossovers on every output: high-pass 20 Hz, low-pass 20 kHz, the base drag rule.
        std::lock_guard lock(ModelMutex());
        for (int j = 0; j < 8; ++j) {
            CKTV_OutData* out = data->GetOutput(j);
            out->GetHpf()->SetDragMode(12);
            out->GetHpf()->SetFreq(20, 0);
            out->GetLpf()->SetFreq(20000, 0);
        }
    }

    CKTV_OutData* Output(int j = 0) { return data->GetOutput(j); }
    CFilter* Band(int n, int j = 0) { return Output(j)->GetEq().GetAt(n); }

    static void SetBand(CFilter* f, int hz, double dB, double octaves = 1.0) {
        std::lock_guard lock(ModelMutex());
        f->SetFreq(hz, 0);
        f->SetGainCode(200 + static_cast<int>(std::lround(dB * 10)));
        f->SetBandwidth(octaves);
    }
    static QPoint Centre(const platform::CRect& r) {
        const platform::CPoint c = r.CenterPoint();
        return {c.x, c.y};
    }

    // Pointer input as the window system delivers it to the graph.
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), graph->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &e);
    }
    void Press(QPoint p) { QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, p); }
    void Release(QPoint p) { QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, p); }
    // Hover onto from (arriving there in two moves, as a real pointer does: the first may only
    // let go of a crossover filter), press, move through every point, release at the last.
    void Drag(QPoint from, std::initializer_list<QPoint> path) {
        Move(from);
        Move(from);
        Press(from);
        QPoint last = from;
        for (QPoint p : path) {
            Move(p, Qt::LeftButton);
            last = p;
        }
        Release(last);
    }

    std::vector<RecordedMessage> Changes() const { return host->all(WM_GRAPH_CHANGED); }

    TestGraph* graph = nullptr;  // owned by the host
};
