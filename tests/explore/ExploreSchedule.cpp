/*
 * Turns a seed into the steps of a run and turns those steps into readable text. Schedule::Draw
 * takes the run-wide values from one generator, then gives each step a generator of its own and
 * passes it to DrawUser or DrawEvent; DrawAimed fills a few extra steps from a separate stream.
 * Keeping then puts the chosen indices into running order, and Text prints them through Describe
 * under their original indices. The order and number of draws decide the result, so an added,
 * removed or moved draw changes what existing seeds produce.
 */
#include "tests/explore/ExploreSchedule.h"

#include <algorithm>
#include <cstdio>

namespace explore {

namespace {

// The frequencies typed into a band: far apart, so that most steps between them are more than an
// octave.
constexpr int kFrequencies[] = {25, 63, 120, 250, 480, 1000, 2200, 4700, 9500, 16000};

// Index plus one keeps step 0 off the plain seed, which Schedule::Draw already uses for the
// run-wide values; with a product of zero both would yield the same numbers.
Rng StepRng(std::uint64_t seed, int index) {
    return Rng(seed ^ (0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(index + 1)));
}

// A user's action: gains, frequencies and levels the most, the rarer paths less.
Step DrawUser(Rng& r) {
    // Picks a kind by weight, then draws the values that kind needs. Kinds that reach the default
    // case, such as Mute or LoadFile, keep the defaults of Step. The caller goes on drawing from
    // the same generator, so an extra draw here also moves the step's pause.
    struct Weighted {
        Kind kind;
        int weight;
    };
    static constexpr Weighted kinds[] = {
        {Kind::Gain, 12},    {Kind::Frequency, 12}, {Kind::Level, 12},  {Kind::Delay, 5},
        {Kind::Polarity, 3}, {Kind::Mute, 4},       {Kind::Master, 4},  {Kind::InputMode, 3},
        {Kind::Position, 5}, {Kind::MapDefault, 2}, {Kind::ResetEq, 2}, {Kind::LrCopy, 2},
        {Kind::Store, 4},    {Kind::Recall, 3},     {Kind::Delete, 2},  {Kind::LoadFile, 2},
        {Kind::LoadAll, 2},
    };
    int total = 0;
    for (const Weighted& w : kinds) total += w.weight;
    // The weights add up to 79, so pick is 0 to 78. Each kind passed over takes its weight off: 30
    // becomes 18 after Gain and 6 after Frequency, which is below 12, so Level is chosen.
    int pick = r.Below(total);
    Step s;
    for (const Weighted& w : kinds) {
        if (pick < w.weight) {
            s.kind = w.kind;
            break;
        }
        pick -= w.weight;
    }
    switch (s.kind) {
        case Kind::Gain:
            // Bands are held from 0 to 30; Describe adds one, so they read as 1 to 31.
            s.a = r.Below(31);
            s.b = 5 * r.Between(-20, 20);  // -10.0 .. +10.0 dB in halves
            break;
        case Kind::Frequency:
            s.a = r.Below(31);
            s.b = kFrequencies[r.Below(static_cast<int>(std::size(kFrequencies)))];
            break;
        case Kind::Level:
            s.b = -5 * r.Between(0, 60);  // 0 .. -30 dB
            break;
        case Kind::Delay:
            s.b = 25 * r.Between(0, 40);  // 0 .. 10 ms
            break;
        case Kind::Master:
            s.b = -r.Between(0, 50);
            break;
        case Kind::InputMode:
            s.a = r.Below(3);
            break;
        case Kind::Position:
            s.a = r.Below(6);
            s.b = r.Below(64);
            break;
        case Kind::Store:
        case Kind::Recall:
        case Kind::Delete:
            // Memories are numbered from 1 here, unlike bands, panels and menu entries, and
            // Describe prints them unshifted.
            s.a = r.Between(1, 6);
            break;
        default:
            break;
    }
    return s;
}

// While the link is down the one event drawn is its return; otherwise a kind is chosen by weight
// as in DrawUser, out of a total of 26.
Step DrawEvent(Rng& r, bool down) {
    Step s;
    if (down) {
        s.kind = Kind::LinkUp;
    } else {
        struct Weighted {
            Kind kind;
            int weight;
        };
        static constexpr Weighted kinds[] = {
            {Kind::LinkDown, 6}, {Kind::Silent, 2},       {Kind::DropInside, 4},
            {Kind::Late, 5},     {Kind::LostStatus, 3},   {Kind::Repeated, 2},
            {Kind::Stray, 2},    {Kind::OtherAddress, 2},
        };
        int total = 0;
        for (const Weighted& w : kinds) total += w.weight;
        int pick = r.Below(total);
        for (const Weighted& w : kinds) {
            if (pick < w.weight) {
                s.kind = w.kind;
                break;
            }
            pick -= w.weight;
        }
    }
    // 55 in 100 come back as they were, 35 restarted with other settings and 10 as another
    // processor.
    const auto back = [&r] {
        const int p = r.Below(100);
        return p < 55 ? Back::AsItWas : p < 90 ? Back::Restarted : Back::Other;
    };
    switch (s.kind) {
        case Kind::LinkUp:
        case Kind::Silent:
            s.back = back();
            // Drawn even when the processor is as it was, so the pause drawn next from this
            // generator does not hinge on what back gave.
            s.c = r.Below(1 << 20);
            break;
        case Kind::DropInside:
            s.a = r.Between(0, 40);                      // requests answered before the drop
            // -1 means no silence follows the drop; 0 is not drawn, and Describe leaves the clause
            // out only for negative values.
            s.b = r.Chance(30) ? r.Between(1, 30) : -1;  // then silent after so many more
            s.back = back();
            s.c = r.Below(1 << 20);
            break;
        case Kind::Late:
            // A few replies, or long enough to outlast a whole read-back.
            s.a = r.Chance(50) ? r.Between(1, 60) : r.Between(60, 400);
            // The delay of each late reply in ms, drawn apart from their count, so a few very late
            // replies and many slightly late ones both occur.
            s.b = r.Chance(40) ? r.Between(0, 60) : r.Between(60, 700);
            break;
        case Kind::OtherAddress:
            s.a = r.Between(1, 3);
            break;
        default:
            break;
    }
    return s;
}

// A step aimed inside a transfer.
Step DrawAimed(Rng& r) {
    // The values mean different things by kind. For a store cut, b and d count frames before the
    // first and second drop, with d -1 for a single drop. For an edit in a read-back, a chooses
    // between speaker position and band, and b and d are read accordingly. Neither kind draws
    // another processor, only the same one, unchanged or restarted.
    Step s;
    s.c = r.Below(1 << 20);
    if (r.Chance(34)) {
        s.kind = Kind::StoreCut;
        s.a = r.Between(1, 6);
        s.b = r.Between(0, 30);
        s.d = r.Chance(60) ? r.Between(0, 30) : -1;
        s.back = r.Chance(50) ? Back::AsItWas : Back::Restarted;
    } else {
        s.kind = Kind::InReadBack;
        s.a = r.Below(2);
        s.b = s.a == 0 ? r.Below(6) : r.Below(31);
        s.d = s.a == 0 ? r.Below(64) : r.Below(static_cast<int>(std::size(kFrequencies)));
        s.back = r.Chance(30) ? Back::AsItWas : Back::Restarted;
    }
    s.pauseMs = r.Chance(60) ? r.Between(0, 150) : r.Between(150, 3000);
    return s;
}

// Mixed into the seed so that the aimed steps take no draws from the others. Another value would
// change the aimed steps of every seed and leave the rest alone.
constexpr std::uint64_t kAimedStream = 0x9FB21C651E98DF25ull;

}  // namespace

int FarFrequency(int hz, int from) {
    const int n = static_cast<int>(std::size(kFrequencies));
    for (int i = 0; i < n; ++i) {
        const int f = kFrequencies[(from + i) % n];
        if (hz <= 0 || f > 2 * hz + hz / 10 || 2 * f + f / 10 < hz) return f;
    }
    return kFrequencies[from % n];
}

// A positive count fixes the number of ordinary steps; otherwise 16 to 40 are drawn. That draw is
// the last from top, so giving a count shifts none of the run-wide values, and a smaller count
// yields the same ordinary steps, cut short. The aimed steps can move, since their places depend
// on count.
Schedule Schedule::Draw(std::uint64_t seed, int count) {
    Schedule s;
    s.seed = seed;
    Rng top(seed);
    s.usb = top.Chance(30);
    s.earlyStart = top.Chance(25);
    s.startLateMs = top.Between(520, 700);
    if (count <= 0) count = top.Between(16, 40);
    bool down = false;
    int downFor = 0;
    for (int i = 0; i < count; ++i) {
        Rng r = StepRng(seed, i);
        Step step;
        const int p = r.Below(100);
        // Bounds an outage: after a LinkDown at step 10 each later step has a 35 in 100 chance of
        // bringing the link back, and step 16 does so at the latest. Another LinkDown drawn in
        // between starts the count again, and a schedule may still end with the link down.
        if (down && (r.Chance(35) || downFor >= 6)) {
            step = DrawEvent(r, true);
        } else if (p < 62) {
            step = DrawUser(r);
        } else if (p < 94) {
            step = DrawEvent(r, false);
        } else {
            step.kind = Kind::Pause;
        }
        if (step.kind == Kind::LinkDown) down = true, downFor = 0;
        if (step.kind == Kind::LinkUp) down = false;
        // Runs for the LinkDown step too, so downFor is already 1 when the next step is drawn.
        if (down) ++downFor;
        // Mostly at once, inside whatever runs; now and then after a while.
        step.pauseMs = r.Chance(60) ? r.Between(0, 150) : r.Between(150, 3000);
        step.at = i;
        s.steps.push_back(step);
    }
    // The aimed steps, from their own stream: none in about half the schedules, else a few.
    Rng aimed(seed ^ kAimedStream);
    const int extra = aimed.Chance(45) ? 0 : aimed.Between(1, 3);
    for (int k = 0; k < extra; ++k) {
        Rng r = StepRng(seed ^ kAimedStream, k);
        Step step = DrawAimed(r);
        // The half places the step between two ordinary ones, and the hundredths keep aimed steps
        // that follow the same step apart: 7.5 and 7.51 both run after step 7 and before step 8.
        step.at = r.Below(count) + 0.5 + 0.01 * k;
        s.steps.push_back(step);
    }
    std::vector<int> all(s.steps.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    // Keeping sorts by at, which moves the aimed steps from the end of the list to their places.
    // With 20 ordinary steps, an aimed step of index 20 at 7.5 gives a kept order of 7, 20, 8.
    return s.Keeping(all);
}

// Indices refer to the full list of steps, not to positions in kept, so they stay valid however
// often a schedule is shortened. Those out of range and duplicates are dropped.
Schedule Schedule::Keeping(const std::vector<int>& indices) const {
    Schedule s = *this;
    s.kept.clear();
    for (int i : indices)
        if (i >= 0 && i < static_cast<int>(steps.size()) &&
            std::find(s.kept.begin(), s.kept.end(), i) == s.kept.end())
            s.kept.push_back(i);
    // The running order comes from at, so the caller may give the indices in any order.
    std::stable_sort(s.kept.begin(), s.kept.end(),
                     [&](int x, int y) { return steps[x].at < steps[y].at; });
    return s;
}

std::string Schedule::KeptText() const {
    // Comparing sizes is enough because Keeping lets no index in twice.
    if (kept.size() == steps.size()) return "all";
    std::string out;
    for (int i : kept) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out.empty() ? "none" : out;
}

std::string Schedule::Text() const {
    std::string out = "seed " + std::to_string(seed) + (usb ? ", over USB" : ", over TCP");
    if (earlyStart)
        out += ", the steps begin inside the start's read-back, replies " +
               std::to_string(startLateMs) + " ms late";
    out += "\n";
    for (int i : kept) {
        char head[16];
        // The number is the step's index in the full list, the one Keeping takes, so aimed steps
        // show up out of numeric order.
        std::snprintf(head, sizeof head, "  %3d. ", i);
        out += head + Describe(steps[i]);
        if (steps[i].pauseMs > 0) out += "; then " + std::to_string(steps[i].pauseMs) + " ms";
        out += "\n";
    }
    return out;
}

// Depends on the seed and the box's number alone, so box n gets the same answer when steps are
// left out, though it may then be a different box.
bool AnswerYes(std::uint64_t seed, int box) {
    return (Rng(seed ^ 0xA0761D6478BD642Full ^ static_cast<std::uint64_t>(box)).Next() & 1) != 0;
}

// Relies on the order of Kind: the user's kinds must all stand before LinkDown. Pause and the two
// aimed kinds count as no user action, though the aimed ones include one.
bool IsUserAction(Kind kind) {
    return kind < Kind::LinkDown;
}

// Must read a, b, c and d just as the Draw functions filled them, in the same units: tenths of a
// dB for gain and level, whole dB for master, hundredths of a ms for delay. A gain of -35 reads as
// -3.5 dB.
std::string Describe(const Step& s) {
    const auto dB = [](int tenths) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f dB", tenths / 10.0);
        return std::string(t);
    };
    const auto back = [&] {
        switch (s.back) {
            case Back::AsItWas:
                return std::string("as it was");
            case Back::Restarted:
                // The number in brackets is the seed of the changes, which tells two restarts
                // apart in the text.
                return "restarted with other settings (" + std::to_string(s.c) + ")";
            case Back::Other:
                return "another processor (" + std::to_string(s.c) + ")";
        }
        return std::string();
    };
    switch (s.kind) {
        case Kind::Gain:
            return "output 1 band " + std::to_string(s.a + 1) + " gain typed " + dB(s.b);
        case Kind::Frequency:
            return "output 1 band " + std::to_string(s.a + 1) + " frequency typed " +
                   std::to_string(s.b) + " Hz";
        case Kind::Level:
            return "output 1 level typed " + dB(s.b);
        case Kind::Delay: {
            char t[48];
            std::snprintf(t, sizeof t, "output 1 delay typed %.2f ms", s.b / 100.0);
            return t;
        }
        case Kind::Polarity:
            return "output 1 polarity clicked";
        case Kind::Mute:
            return "MUTE clicked";
        case Kind::Master:
            return "master volume typed " + std::to_string(s.b) + " dB";
        case Kind::InputMode:
            return "input mode list: entry " + std::to_string(s.a + 1);
        case Kind::Position:
            return "route panel " + std::to_string(s.a + 1) + "'s speaker menu: pick " +
                   std::to_string(s.b);
        case Kind::MapDefault:
            return "output map: Default";
        case Kind::ResetEq:
            return "output 1 RESET EQ";
        case Kind::LrCopy:
            return "L/R link clicked";
        case Kind::Store:
            return "store into memory " + std::to_string(s.a);
        case Kind::Recall:
            return "recall memory " + std::to_string(s.a);
        case Kind::Delete:
            return "delete memory " + std::to_string(s.a);
        case Kind::LoadFile:
            return "load a preset file";
        case Kind::LoadAll:
            return "load an all-presets file";
        case Kind::LinkDown:
            return "the link goes away";
        case Kind::LinkUp:
            return "the link comes back, the processor " + back();
        case Kind::Silent:
            return "the module goes silent until \"Connection failure!\", then answers again, " +
                   back();
        case Kind::DropInside:
            return "the connection closes after " + std::to_string(s.a) + " more requests" +
                   (s.b >= 0 ? ", then goes silent " + std::to_string(s.b) + " requests later"
                             : std::string()) +
                   ", the processor " + back();
        case Kind::Late:
            return "the next " + std::to_string(s.a) + " replies " + std::to_string(s.b) +
                   " ms late";
        case Kind::LostStatus:
            return "the next status reply is lost";
        case Kind::Repeated:
            return "the next reply is sent twice";
        case Kind::Stray:
            return "the next reply is the previous request's";
        case Kind::OtherAddress:
            return "the next " + std::to_string(s.a) + " acknowledgements name another unit";
        case Kind::Pause:
            return "the user waits";
        case Kind::StoreCut:
            return "store into memory " + std::to_string(s.a) + ", the connection closing after " +
                   std::to_string(s.b) + " of its frames" +
                   (s.d >= 0 ? " and again " + std::to_string(s.d) + " frames into its resend"
                             : std::string()) +
                   ", the processor " + back();
        // For a band, d is only where the search of the frequency list begins, so the text names
        // an entry instead of a value in Hz.
        case Kind::InReadBack:
            return "the connection closes, the processor " + back() +
                   "; while the way back's read-back runs, " +
                   (s.a == 0 ? "route panel " + std::to_string(s.b + 1) + "'s speaker menu: pick " +
                                   std::to_string(s.d)
                             : "output 1 band " + std::to_string(s.b + 1) +
                                   " frequency typed more than an octave away (from entry " +
                                   std::to_string(s.d + 1) + " of the list on)");
    }
    return "?";
}

}  // namespace explore
