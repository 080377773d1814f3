#pragma once
// A read of the processor that waits on one block while the user edits: the simulator holds its
// answer to output 1's block until the test lets it go, the transfer's hold steps aside after
// 300 ms of the field's clock without a frame, and the user types into the output panel with the
// read still running. The processor starts from its factory settings with its own levels on every
// output, so that a field the read brought back is told apart from one the user set.
#include "tests/shell/SimAppFixture.h"

#include "controls/value/NumEdit.h"
#include "platform/Clock.h"
#include "shell/DisplayDlg.h"

#include <atomic>

namespace shelltest {

class HeldReadFixture : public SimAppFixture {
protected:
    // The edited output's own block: its answer comes after the edit, as a slow read's last ones
    // do.
    static constexpr int kStalledOutput = 0;

    void SetUp() override {
        // The hold steps aside after 300 ms of the field's clock without a frame; the stalled
        // answer is held until the edit is made.
        m_scale = platform::Clock::scale();
        platform::Clock::setScale(1.0);
        sim::SimDeviceState s = sim::SimDeviceState::Factory();
        for (int o = 0; o < OutputBlockCount; ++o)
            s.current.outputs[o].level.set(static_cast<std::uint16_t>(310 + 11 * o));
        Seed(s);
        simulator.setState(s);
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput &&
                r.channel == kStalledOutput)
                ++m_stalledAsked;
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
        platform::Clock::setScale(m_scale);
    }
    // More of the processor's settings, laid over the levels before the simulator takes them.
    virtual void Seed(sim::SimDeviceState&) {}

    static LinkTiming Timing() {
        LinkTiming t = viewTiming();
        t.quietHoldMs = 300;
        return t;
    }
    // The answer to the next read of the edited output's block is held until ReleaseHeld: the
    // hold steps aside and the edit is made meanwhile, however busy the machine.
    void StallEditedBlock() {
        sim::FaultSpec spec;
        spec.fault = sim::SimFault::HeldReply;
        spec.count = 1;
        spec.blockType = BlockOutput;
        spec.channel = kStalledOutput;
        simulator.addFault(spec);
    }
    CDisplayDlg* Progress() const { return dynamic_cast<CDisplayDlg*>(ProgressWindow.load()); }
    bool Held() const { return Progress() && Progress()->Hold().IsHolding(); }

    // Types `text` over a field of the output panel and commits it with Return, once the window
    // takes input.
    void TypeInto(int id, const QString& text) {
        QWidget* control = view->OutputPanel()->child(id);
        ASSERT_NE(control, nullptr) << id;
        auto* num = qobject_cast<CNumEdit*>(control);
        QWidget* line = num ? num->editControl() : control;
        // On a busy machine the answers before the held one may reach the window after the
        // hold stepped aside: it comes back until they are in, as the user would see, and the
        // user clicks again once it has gone. A click activates the window it falls into on a
        // desktop; the offscreen platform does not, so the main window is made active again
        // before each try.
        for (int attempt = 0; attempt < 3 && !line->hasFocus(); ++attempt) {
            if (!waitUntil([&] { return !Held() && view->isEnabled(); })) continue;
            app->MainFrame()->activateWindow();
            if (!QTest::qWaitForWindowActive(app->MainFrame())) continue;
            Click(line);
        }
        ASSERT_TRUE(line->hasFocus())
            << "the field did not take the click: the active window is "
            << (QApplication::activeWindow()
                    ? QApplication::activeWindow()->metaObject()->className()
                    : "none")
            << ", the main window enabled " << view->isEnabled() << ", held " << Held();
        QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
        Type(text);
        Key(Qt::Key_Return);
    }

    std::atomic<int> m_stalledAsked{0};
    double m_scale = 1.0;
};

}  // namespace shelltest
