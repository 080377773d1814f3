#pragma once
// The explorer's own record of what the user set, the stores the user made and the processors
// that came back other than they went: the oracle the rule is checked against. It is built from
// what the explorer did and what the window showed right after each action, never from the
// program's own record of changes.
//
// A setting is a named byte range of `Whole` (what the rule compares of the editor and of the
// processor); settings of one group (a band, a level, a position) count once, as the user's
// change of that group.
#include "model/DataDefine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {
struct SimDeviceState;
}

namespace explore {

// What the rule compares: the current preset (outputs, music inputs up to their names), input
// mode and source, master volume and MUTE, the speaker positions of outputs 1-8.
struct Whole {
    PresetImage preset{};
    std::uint8_t inputMode = 0;
    std::uint8_t inputSource = 0;
    U16Le masterVolume{};
    std::uint8_t masterOn = 0;
    std::uint8_t positions[8]{};

    static Whole Of(const sim::SimDeviceState& s);
};

// A named setting: where it lies in Whole and the group it counts in.
struct Range {
    std::string name;   // "output 1 band 4 gain"
    std::string group;  // "output 1 band 4"
    std::size_t offset = 0;
    std::size_t size = 0;
    int output = -1;  // the output it belongs to, -1 for none
};

// Every setting the rule compares, in order.
const std::vector<Range>& Ranges();
// The bytes of a range.
std::vector<std::uint8_t> BytesOf(const Whole& w, const Range& r);
std::string ValueText(const Range& r, const std::vector<std::uint8_t>& bytes);
// The first setting the two hold apart, with both values; empty when they agree.
std::string FirstApart(const Whole& editor, const Whole& processor);

class Record {
public:
    struct Expect {
        Range range;
        std::vector<std::uint8_t> bytes;
        int step = 0;
        int boxesAtSet = 0;  // boxes seen when it was set
    };
    struct Stored {
        int memory = 0;
        std::string name;
        PresetImage image{};
        int step = 0;
        int boxesAtStore = 0;
        bool deleted = false;
    };
    struct Restart {
        int step = 0;
        bool other = false;
    };

    void Clear();
    // Takes every setting `inScope` allows that the action changed from `before` to `after`.
    void TakeChanges(const Whole& before, const Whole& after,
                     const std::function<bool(const Range&)>& inScope, int step, int boxes);
    void Set(const std::string& rangeName, std::vector<std::uint8_t> bytes, int step, int boxes);
    // A box came while the action of `step` ran and the window showed `shown` with it: what the
    // action set that `shown` does not hold was set after that box (`boxes` seen by then).
    void SetAfterBox(const Whole& shown, int step, int boxes);
    // The user's settings now gone: a recall or a file load replaced them.
    void Replace() { m_fields.clear(); }

    void NoteStore(Stored stored) { m_stored[stored.memory] = std::move(stored); }
    void NoteDelete(int memory, int step);
    // Another processor holds other memories: the stores made so far say nothing of it.
    void ForgetStores() { m_stored.clear(); }
    void NoteRestart(bool other, int step) { m_restarts.push_back({step, other}); }

    const std::map<std::string, Expect>& Fields() const { return m_fields; }
    const std::map<int, Stored>& Stores() const { return m_stored; }
    const std::vector<Restart>& Restarts() const { return m_restarts; }
    // The groups the user has set.
    std::set<std::string> Groups() const;
    // The groups of the user's changes set once `fromBox` boxes had been seen that `processor`
    // does not hold: a group is one change, as the user edits it (a band, a level).
    std::set<std::string> Lacking(const Whole& processor, int fromBox) const;

private:
    std::map<std::string, Expect> m_fields;
    std::map<int, Stored> m_stored;
    std::vector<Restart> m_restarts;
};

}  // namespace explore
