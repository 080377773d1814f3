#pragma once
// A schedule of what happens to the program in one explored run, drawn from a seed: the user's
// actions on the real controls, the processor's and the link's events, and the answer to every
// box. The same seed always draws the same schedule, so a run that broke the rule can be run
// again, and shortened by leaving steps out (a step kept is the same step whatever else is left
// out: every step draws its own values from the seed and its index).
//
// The steps aimed inside a transfer (a store cut, an edit during a way back's read-back) come
// from a stream of their own and take the indices after the others', each run right after the
// step it follows: a seed draws its other steps, and a kept line's steps=, as before they came.
#include <cstdint>
#include <string>
#include <vector>

namespace explore {

// splitmix64: small, fast, and every seed (0 included) gives a full-period stream.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<unsigned>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t m_state;
};

enum class Kind {
    // The user, through the controls.
    Gain,        // a band's gain typed on output 1: a band, tenths of a dB
    Frequency,   // a band's frequency typed on output 1: a band, Hz
    Level,       // output 1's level typed: tenths of a dB
    Delay,       // output 1's delay typed: hundredths of a ms
    Polarity,    // output 1's polarity button
    Mute,        // MUTE of the master strip
    Master,      // the master strip's volume typed: dB
    InputMode,   // the input-mode list: an entry
    Position,    // a route panel's speaker menu: an output 1-6, the entry of its menu
    MapDefault,  // the output map, its Default
    ResetEq,     // output 1's RESET EQ
    LrCopy,      // the L/R link button (its copy along the left/right pairs when it turns on)
    Store,       // a memory stored under a name: the memory
    Recall,      // a memory recalled: the memory
    Delete,      // a memory deleted: the memory
    LoadFile,    // a preset file loaded from the preset menu
    LoadAll,     // an all-presets file loaded from the preset menu
    // The processor and the link.
    LinkDown,      // the module goes away (over USB: the cable is pulled)
    LinkUp,        // it comes back: as it was, restarted with other settings, or another one
    Silent,        // the module answers nothing until "Connection failure!", then again
    DropInside,    // the connection closes at a later request (inside what runs then)
    Late,          // the next replies leave late: a count, ms
    LostStatus,    // the next status poll's reply is lost
    Repeated,      // the next reply is sent twice
    Stray,         // the next reply is the previous request's
    OtherAddress,  // the next acknowledgements name another unit
    Pause,         // the user does nothing for a while
    // Aimed inside a transfer (drawn apart from the kinds above: see Schedule::Draw).
    StoreCut,    // a memory stored, the connection closing after so many of its frames, and
                 // again so many frames into the pass that sends it again: the memory, frames
                 // before the first drop (b), into the second pass (d, -1 for none)
    InReadBack,  // the connection closes, and while the way back's read-back runs the user picks
                 // a speaker position (a 0: an output b 0-5, the entry d of its menu) or moves a
                 // band of output 1 by more than an octave (a 1: the band b, from frequency d on)
};

// What a processor that comes back, or answers again, holds.
enum class Back { AsItWas, Restarted, Other };

struct Step {
    Kind kind = Kind::Pause;
    int a = 0;
    int b = 0;
    int c = 0;  // a seed for what a restart changes
    int d = -1;
    Back back = Back::AsItWas;
    int pauseMs = 0;  // of the program's clock, after the step
    // Where it runs among the steps: step i at i; an aimed step right after the step it follows.
    double at = 0;
};

struct Schedule {
    std::uint64_t seed = 0;
    bool usb = false;         // over the fake HID bus, else loopback TCP
    bool earlyStart = false;  // the steps begin while the start's read-back runs, its replies late
    int startLateMs = 0;
    std::vector<Step> steps;
    // Which of the steps run, in the order they run (all of them unless shortened).
    std::vector<int> kept;

    static Schedule Draw(std::uint64_t seed, int steps = 0);
    Schedule Keeping(const std::vector<int>& indices) const;
    std::string Text() const;
    // "3,7,12": the steps kept, or "all".
    std::string KeptText() const;
};

// The answer the user gives to box n of a run (Yes or No; a box with OK alone takes OK).
bool AnswerYes(std::uint64_t seed, int box);

std::string Describe(const Step& step);
// A frequency of those a band is typed to, more than an octave from `hz`: the first such of the
// list from entry `from` on.
int FarFrequency(int hz, int from);
bool IsUserAction(Kind kind);

}  // namespace explore
