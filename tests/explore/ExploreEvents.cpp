// The processor's and the link's side of a schedule: the module away and back, a silence until
// the link ends, a drop inside whatever runs, and the simulator's answer faults.
#include "tests/explore/ExploreFixture.h"

#include "model/DeviceFrame.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"

#include <QLineEdit>

#include <cstring>

namespace explore {

namespace {

// What a restarted processor, or another one, holds in place of what it had: some levels,
// bands, the master, MUTE and the input mode; another processor also other memories.
void Mutate(sim::SimDeviceState& s, Back back, int c) {
    Rng r(static_cast<std::uint64_t>(c) * 0x2545F4914F6CDD1Dull + 17);
    const int changes = back == Back::Other ? r.Between(4, 8) : r.Between(1, 4);
    for (int i = 0; i < changes; ++i) {
        switch (r.Below(6)) {
            case 0:
                s.current.outputs[r.Below(OutputBlockCount)].level.set(
                    static_cast<std::uint16_t>(r.Between(200, 600)));
                break;
            case 1:
                s.current.outputs[r.Below(2)].bands[r.Below(31)].gain.set(
                    static_cast<std::uint16_t>(r.Between(500, 700)));
                break;
            case 2:
                s.current.outputs[r.Below(2)].delay.set(static_cast<std::uint16_t>(r.Below(400)));
                break;
            case 3:
                s.unit5.masterVolume.set(static_cast<std::uint16_t>(r.Between(0, 66)));
                break;
            case 4:
                s.unit5.masterOn = static_cast<std::uint8_t>(s.unit5.masterOn ? 0 : 1);
                break;
            case 5:
                s.unit2.inputMode = static_cast<std::uint8_t>(r.Below(3));
                break;
        }
    }
    if (back == Back::Other)
        for (PresetImage& m : s.memories) {
            std::snprintf(reinterpret_cast<char*>(m.name), sizeof m.name, "Car B %d", r.Below(99));
            for (OutputBlock& o : m.outputs)
                o.level.set(static_cast<std::uint16_t>(r.Between(200, 600)));
        }
}

// The connection closes in place of the reply to the frame so many frames into a store to
// memory `slot`.
sim::FaultSpec StoreDrop(int slot, int frames) {
    sim::FaultSpec f{sim::SimFault::DropConnection, 1, frames};
    f.command = FrameCommandWrite;
    f.slot = slot;
    return f;
}

// The faults the simulator still holds, for a wait's failure: "slow 120 (315 ms), no-reply".
std::string FaultsText(const std::vector<sim::FaultSpec>& specs) {
    if (specs.empty()) return "no fault armed";
    std::string out = "faults armed:";
    for (const sim::FaultSpec& f : specs) {
        out += " " + std::string(sim::FaultName(f.fault));
        if (f.count >= 0) out += " " + std::to_string(f.count);
        if (f.fault == sim::SimFault::SlowReply) out += " (" + std::to_string(f.delayMs) + " ms)";
        out += ",";
    }
    out.pop_back();
    return out;
}

}  // namespace

void ExploreFixture::ChangeProcessor(Back back, int c, int index) {
    if (back == Back::AsItWas) return;
    const Whole before = Whole::Of(simulator.state());
    simulator.edit([&](sim::SimDeviceState& s) { Mutate(s, back, c); });
    NoteRestart(before, Whole::Of(simulator.state()), back == Back::Other, index);
}

void ExploreFixture::LinkDown() {
    if (m_down) return;
    if (m_usb)
        device.setPresent(false);
    else
        StopServer();
    m_down = true;
}

void ExploreFixture::LinkUp(Back back, int c, int index) {
    if (!m_down) return;
    ChangeProcessor(back, c, index);
    if (m_usb)
        device.setPresent(true);
    else
        RestartServer();
    m_down = false;
}

void ExploreFixture::Event(const explore::Step& step, int index) {
    using sim::FaultSpec;
    using sim::SimFault;
    switch (step.kind) {
        case Kind::LinkDown:
            LinkDown();
            break;
        case Kind::LinkUp:
            LinkUp(step.back, step.c, index);
            break;
        case Kind::Silent: {
            // A link that is not up has nothing a silence could end: the program's own quiet
            // attempts to reach a silent module tell nobody.
            if (m_down || !view->IsConnected() || !DeviceOnline) {
                Note("step " + std::to_string(index) + ": no link for the silence to end");
                break;
            }
            simulator.addFault({SimFault::NoReply, -1});
            m_silenced = true;
            m_failuresAtSilence = m_boxes->Count(QStringLiteral("Connection failure!"));
            // Tend lifts the silence once the link has ended; the processor restarts then.
            if (!shelltest::waitUntil(
                    [&] {
                        Tend();
                        return !m_silenced;
                    },
                    60000)) {
                simulator.clearFault(SimFault::NoReply);
                m_silenced = false;
                Note("step " + std::to_string(index) + ": the silence never ended the link");
            }
            ChangeProcessor(step.back, step.c, index);
            break;
        }
        case Kind::DropInside: {
            if (m_down) break;
            {
                // One drop waits at a time: its restart is the one the drop brings.
                std::lock_guard lock(m_armMutex);
                if (m_dropArm.armed) break;
                m_dropArm = {true, step.back, step.c, index, step.b};
            }
            simulator.addFault({SimFault::DropConnection, 1, step.a});
            break;
        }
        case Kind::Late:
            simulator.addFault({SimFault::SlowReply, step.a, 0, step.b});
            break;
        case Kind::LostStatus: {
            FaultSpec f{SimFault::NoReply, 1};
            f.blockType = BlockSystem;
            f.channel = StatusPollCommand;
            f.command = FrameCommandRead;
            simulator.addFault(f);
            break;
        }
        case Kind::Repeated:
            simulator.addFault({SimFault::DuplicateReply, 1});
            break;
        case Kind::Stray:
            simulator.addFault({SimFault::PreviousReply, 1});
            break;
        case Kind::OtherAddress: {
            FaultSpec f{SimFault::OtherUnit, step.a};
            f.command = FrameCommandWrite;
            simulator.addFault(f);
            break;
        }
        default:
            break;
    }
}

// On the simulator's thread, after each request.
void ExploreFixture::OnExchange(const sim::SimExchange& e) {
    const sim::SimRequest& r = e.request;
    if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
        r.channel == StatusPollCommand && e.reply)
        ++m_polls;
    if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput && r.slot == 0 &&
        e.reply)
        ++m_outputReads;
    if (e.reply) {
        if (auto* watch = m_holdWatch.load()) watch->NoteReply();
    }
    for (const sim::SimFault f : e.faults) {
        if (f == sim::SimFault::OtherUnit && e.reply) ++m_acksElsewhere;
        if (f != sim::SimFault::DropConnection) continue;
        std::lock_guard lock(m_armMutex);
        if (!m_dropArm.armed) continue;
        m_dropArm.armed = false;
        m_readsAtDrop = m_outputReads.load();
        ++m_drops;
        if (m_dropArm.back != Back::AsItWas) {
            // The processor restarts while its link is away.
            const Whole before = Whole::Of(simulator.state());
            const Back back = m_dropArm.back;
            const int c = m_dropArm.c;
            simulator.edit([&](sim::SimDeviceState& s) { Mutate(s, back, c); });
            m_dropRestarts.push_back(
                {before, Whole::Of(simulator.state()), back == Back::Other, m_dropArm.index});
        }
        if (m_dropArm.silentAfter >= 0) {
            simulator.addFault({sim::SimFault::NoReply, -1, m_dropArm.silentAfter});
            m_dropSilenced = true;
        }
        if (m_dropArm.slowReadBack) {
            // Below the link's own wait for a reply, and long enough in all for a user's action.
            sim::FaultSpec slow{sim::SimFault::SlowReply, 30, 0, 40};
            slow.command = FrameCommandRead;
            simulator.addFault(slow);
        }
        if (m_dropArm.againAfter >= 0) {
            // The pass that sends the store again is cut as well, its processor as it was.
            simulator.addFault(StoreDrop(m_dropArm.slot, m_dropArm.againAfter));
            m_dropArm = {true, Back::AsItWas, 0, m_dropArm.index, -1, -1, m_dropArm.slot};
        }
    }
}

void ExploreFixture::StoreCut(const explore::Step& step, int index) {
    const std::string at = "step " + std::to_string(index);
    {
        std::lock_guard lock(m_armMutex);
        if (m_down || m_dropArm.armed) {
            Note(at + ": the store's drop not armed (" +
                 (m_down ? "no link" : "another drop waits") + ")");
            return;
        }
        m_dropArm = {true, step.back, step.c, index, -1, step.d, step.a};
    }
    const int drops = m_drops.load();
    simulator.addFault(StoreDrop(step.a, step.b));
    if (!Act(Kind::Store, step.a, 0, index)) Note(at + " not taken");
    // A store shorter than the frames the drop waits for is not cut (or not cut again).
    std::lock_guard lock(m_armMutex);
    if (m_dropArm.armed && m_dropArm.index == index) {
        m_dropArm = {};
        simulator.clearFault(sim::SimFault::DropConnection);
        if (m_drops.load() == drops) Note(at + ": the store ended before its drop");
    }
}

bool ExploreFixture::WaitOnLink(const std::function<bool()>& done, const std::string& at) {
    // One attempt that fails may be a fault of the moment (a reply lost); a second in a row is
    // the processor answering as the link cannot take while the faults last. An open link asks
    // the processor something every few seconds of the program's clock, or ends.
    constexpr int kFailedAttempts = 2;
    constexpr double kStillMs = 30000;
    const int requests = simulator.requestCount();
    const int connections = server.clientsAccepted();
    int reconnects = view->QuietReconnects();
    int opened = 0;  // links the program opened by itself during the wait
    int seenRequests = requests;
    double movedAtMs = platform::Clock::nowMs();
    std::string why;
    shelltest::waitUntil(
        [&] {
            Tend();
            if (done()) return true;
            const int now = view->QuietReconnects();
            if (now > reconnects) opened += now - reconnects;
            reconnects = now;
            const int taken = simulator.requestCount();
            if (taken != seenRequests || !view->IsConnected()) {
                seenRequests = taken;
                movedAtMs = platform::Clock::nowMs();
            }
            if (GaveUp())
                why = "the program gave up on the link";
            else if (opened > kFailedAttempts)
                why = "the program's own attempts to bring the link back failed " +
                      std::to_string(opened - 1) + " times in a row";
            else if (platform::Clock::nowMs() - movedAtMs > kStillMs)
                why = "the open link asked the processor nothing for " +
                      std::to_string(static_cast<int>(kStillMs)) + " ms of the program's clock";
            return !why.empty();
        },
        300000);
    if (done()) return true;
    if (why.empty()) why = "five minutes of real time passed";
    Note(at + ": " + why + " (" + FaultsText(simulator.faults()) + "; " +
         LinkStateText(requests, connections) + ")");
    return false;
}

void ExploreFixture::InReadBack(const explore::Step& step, int index) {
    const std::string at = "step " + std::to_string(index);
    // A way back's, not the start's: the processor's settings read once before the drop.
    const auto online = [&] {
        return view->IsConnected() && DeviceOnline && TransferBusy == 0 && !view->TransferRunning();
    };
    // A link the program has given up on stays down until the quiet: nothing to wait for.
    if (m_down) Note(at + ", no link to close: the module is away");
    const bool up = !m_down && WaitOnLink(online, at + ", no link to close");
    {
        std::lock_guard lock(m_armMutex);
        if (!up || m_dropArm.armed) {
            if (up) Note(at + ": another drop waits");
            return;
        }
        m_dropArm = {true, step.back, step.c, index, -1, -1, -1, true};
    }
    const int drops = m_drops.load();
    simulator.addFault({sim::SimFault::DropConnection, 1});
    // The way back's read-back runs once the processor's outputs are read after the drop.
    if (!WaitOnLink(
            [&] { return m_drops.load() > drops && m_outputReads.load() > m_readsAtDrop.load(); },
            at + ", no read-back came after the drop"))
        return;
    bool done = false;
    m_inReadBack = true;
    if (step.a == 0) {
        done = Act(Kind::Position, step.b, step.d, index);
    } else {
        QLineEdit* field = PanelField(COutputDlg::kBandIds.freq + step.b);
        done = Act(Kind::Frequency, step.b, FarFrequency(field ? HzOf(field->text()) : 0, step.d),
                   index);
    }
    m_inReadBack = false;
    if (!done) Note(at + " not taken");
}

}  // namespace explore
