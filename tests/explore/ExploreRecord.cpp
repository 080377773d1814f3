/*
 * Turns the settings under comparison into a table of named byte ranges over one flat snapshot,
 * and keeps by range name the bytes the user last set. A snapshot is filled from the simulated
 * processor's state; the table then drives all comparing, so a byte that no range covers is
 * neither recorded nor reported. Changes enter the record as the difference of two snapshots or as
 * given bytes, each with its step and the number of boxes seen by then. Asking what a processor
 * lacks compares those bytes with its snapshot and answers in groups, the unit in which changes
 * are counted.
 */
#include "tests/explore/ExploreRecord.h"

#include "tools/sim/SimDeviceState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace explore {

// The copy's length comes from `positions`, so `speakerType` must hold at least that many bytes.
Whole Whole::Of(const sim::SimDeviceState& s) {
    Whole w;
    w.preset = s.current;
    w.inputMode = s.unit2.inputMode;
    w.inputSource = s.unit2.inputSource;
    w.masterVolume = s.unit5.masterVolume;
    w.masterOn = s.unit5.masterOn;
    std::memcpy(w.positions, s.unit6.speakerType, sizeof w.positions);
    return w;
}

namespace {

// Offsets count from the start of `Whole`, not of the preset. The name is the record's key and
// must be unique; ranges sharing a group count as one change, so a new frequency and gain on one
// band make two entries but one group.
std::vector<Range> BuildRanges() {
    std::vector<Range> out;
    const auto add = [&](std::string name, std::string group, std::size_t offset, std::size_t size,
                         int output) {
        out.push_back({std::move(name), std::move(group), offset, size, output});
    };
    const std::size_t preset = offsetof(Whole, preset);
    const auto bands = [&](const std::string& channel, std::size_t base, int output) {
        for (int n = 0; n < 31; ++n) {
            const std::string band = channel + " band " + std::to_string(n + 1);
            const std::size_t at = base + n * sizeof(BandRecord);
#define KQ_BAND(member)                                                                          \
    add(band + " " #member, band, at + offsetof(BandRecord, member), sizeof(BandRecord::member), \
        output)
            KQ_BAND(frequency);
            KQ_BAND(gain);
            KQ_BAND(qCode);
            KQ_BAND(slope);
            KQ_BAND(kind);
#undef KQ_BAND
        }
    };
    // Each filter is four bytes from its frequency member, whatever that member's own size, so
    // these ranges depend on the layout of `HpfLpfPair`.
    const auto filters = [&](const std::string& channel, std::size_t at, int output) {
        add(channel + " high-pass", channel + " high-pass", at + offsetof(HpfLpfPair, hpfFrequency),
            4, output);
        add(channel + " low-pass", channel + " low-pass", at + offsetof(HpfLpfPair, lpfFrequency),
            4, output);
    };
    for (int o = 0; o < OutputBlockCount; ++o) {
        const std::string ch = "output " + std::to_string(o + 1);
        const std::size_t base = preset + offsetof(PresetImage, outputs) + o * sizeof(OutputBlock);
        bands(ch, base + offsetof(OutputBlock, bands), o);
#define KQ_OUT(member, group)                                                   \
    add(ch + " " #member, ch + " " group, base + offsetof(OutputBlock, member), \
        sizeof(OutputBlock::member), o)
        // Each a change of its own, as the user edits them: the crossover's two filters, each
        // mix level, each limiter value; the lock unit whole.
        KQ_OUT(on, "on");
        KQ_OUT(polarity, "polarity");
        KQ_OUT(level, "level");
        KQ_OUT(delay, "delay");
        KQ_OUT(eqBypass, "eqBypass");
        KQ_OUT(speakerType, "speakerType");
        KQ_OUT(limitThreshold, "limiter threshold");
        KQ_OUT(limitAttack, "limiter attack");
        KQ_OUT(limitRelease, "limiter release");
        KQ_OUT(limiterZero, "limiter zero");
        KQ_OUT(lockMarker, "lock");
        KQ_OUT(lockByte, "lock");
        KQ_OUT(lockCode, "lock");
#undef KQ_OUT
        filters(ch, base + offsetof(OutputBlock, crossover), o);
        // With i = 2 this adds inputs 3 and 11: the first eight levels lie in `mix1`, the next
        // eight in `mix2`.
        for (int i = 0; i < 8; ++i) {
            const std::string in = std::to_string(i + 1);
            add(ch + " mix of input " + in, ch + " mix of input " + in,
                base + offsetof(OutputBlock, mix1) + i, 1, o);
            add(ch + " mix of input " + std::to_string(i + 9),
                ch + " mix of input " + std::to_string(i + 9),
                base + offsetof(OutputBlock, mix2) + i, 1, o);
        }
    }
    for (int n = 0; n < InputSlotCount; ++n) {
        const std::string ch = "input " + std::to_string(n + 1);
        const std::size_t base = preset + offsetof(PresetImage, inputs) + n * sizeof(InputSlot);
        // An output of -1 marks a range that belongs to no single output.
        bands(ch, base + offsetof(InputSlot, bands), -1);
#define KQ_IN(member, group)                                                  \
    add(ch + " " #member, ch + " " group, base + offsetof(InputSlot, member), \
        sizeof(InputSlot::member), -1)
        KQ_IN(unused248, "unit 31 byte 0");
        KQ_IN(polarity, "polarity");
        KQ_IN(eqBypass, "eqBypass");
        KQ_IN(on, "on");
        KQ_IN(delay, "delay");
        KQ_IN(level, "level");
        KQ_IN(threshold, "threshold");
        KQ_IN(thresholdZero, "threshold");
        KQ_IN(limitThreshold, "limiter threshold");
        KQ_IN(limitCode1, "limiter code 1");
        KQ_IN(limitCode2, "limiter code 2");
        KQ_IN(limiterZero, "limiter zero");
#undef KQ_IN
        filters(ch, base + offsetof(InputSlot, crossover), -1);
    }
    add("input mode", "input mode", offsetof(Whole, inputMode), 1, -1);
    add("input source", "input source", offsetof(Whole, inputSource), 1, -1);
    add("master volume", "master volume", offsetof(Whole, masterVolume), 2, -1);
    add("MUTE (master on)", "MUTE", offsetof(Whole, masterOn), 1, -1);
    for (int o = 0; o < 8; ++o)
        add("output " + std::to_string(o + 1) + " position",
            "output " + std::to_string(o + 1) + " position", offsetof(Whole, positions) + o, 1, o);
    return out;
}

}  // namespace

// Built on the first call and kept for the program's life, so references to its entries stay
// valid.
const std::vector<Range>& Ranges() {
    static const std::vector<Range> ranges = BuildRanges();
    return ranges;
}

std::vector<std::uint8_t> BytesOf(const Whole& w, const Range& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&w) + r.offset;
    return {p, p + r.size};
}

// Two bytes read low byte first: E0 01 gives 224 + 256 = 480. Sizes other than one or two come out
// as hex in memory order.
std::string ValueText(const Range&, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() == 2) return std::to_string(bytes[0] | (bytes[1] << 8));
    if (bytes.size() == 1) return std::to_string(bytes[0]);
    std::string out;
    for (std::uint8_t b : bytes) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", b);
        out += t;
    }
    return out;
}

// Empty when no range differs. Nine differences give the first in full, five more in the brackets,
// and the count 9, which is of ranges and not of groups.
std::string FirstApart(const Whole& editor, const Whole& processor) {
    std::string first;
    std::string others;
    int apart = 0;
    for (const Range& r : Ranges()) {
        const auto a = BytesOf(editor, r);
        const auto b = BytesOf(processor, r);
        if (a == b) continue;
        const std::string text =
            r.name + ": the editor " + ValueText(r, a) + ", the processor " + ValueText(r, b);
        if (apart == 0)
            first = text;
        else if (apart < 6)
            others += "; " + text;
        ++apart;
    }
    if (apart > 1) first += " (" + std::to_string(apart) + " settings apart" + others + ")";
    return first;
}

void Record::Clear() {
    m_fields.clear();
    m_stored.clear();
    m_restarts.clear();
}

// A range left unchanged keeps its earlier entry, step and box count included. Going from 5 to 7
// in one action and back to 5 in the next records 5 under the later step; there and back within
// one action records nothing.
void Record::TakeChanges(const Whole& before, const Whole& after,
                         const std::function<bool(const Range&)>& inScope, int step, int boxes) {
    for (const Range& r : Ranges()) {
        if (!inScope(r)) continue;
        auto now = BytesOf(after, r);
        if (now == BytesOf(before, r)) continue;
        m_fields[r.name] = {r, std::move(now), step, boxes};
    }
}

// Records the value even if it equals the one before; an unknown name does nothing. `bytes` must
// be as long as the range, or no processor value would ever match it.
void Record::Set(const std::string& rangeName, std::vector<std::uint8_t> bytes, int step,
                 int boxes) {
    for (const Range& r : Ranges())
        if (r.name == rangeName) m_fields[r.name] = {r, std::move(bytes), step, boxes};
}

// A value of this step that the window did not yet show as the box came counts as set after that
// box. With `boxes` 3, such an entry rises from 2 to 3 and still counts from box 3 on; one already
// shown stays at 2. The count is never lowered.
void Record::SetAfterBox(const Whole& shown, int step, int boxes) {
    for (auto& [name, e] : m_fields)
        if (e.step == step && BytesOf(shown, e.range) != e.bytes)
            e.boxesAtSet = std::max(e.boxesAtSet, boxes);
}

// Replaces whatever was noted for this memory, so the last operation on it is what stands.
void Record::NoteDelete(int memory, int step) {
    Stored s;
    s.memory = memory;
    s.step = step;
    s.deleted = true;
    m_stored[memory] = s;
}

// Entries set before `fromBox` are passed over, which is how changes withdrawn by a No drop out
// without being erased.
std::set<std::string> Record::Lacking(const Whole& processor, int fromBox) const {
    std::set<std::string> out;
    for (const auto& [name, e] : m_fields)
        if (e.boxesAtSet >= fromBox && BytesOf(processor, e.range) != e.bytes)
            out.insert(e.range.group);
    return out;
}

std::set<std::string> Record::Groups() const {
    std::set<std::string> out;
    for (const auto& [name, e] : m_fields) out.insert(e.range.group);
    return out;
}

}  // namespace explore
