#include "tests/explore/ExploreRecord.h"

#include "tools/sim/SimDeviceState.h"

#include <cstdio>
#include <cstring>

namespace explore {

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
    for (int o = 0; o < OutputBlockCount; ++o) {
        const std::string ch = "output " + std::to_string(o + 1);
        const std::size_t base = preset + offsetof(PresetImage, outputs) + o * sizeof(OutputBlock);
        bands(ch, base + offsetof(OutputBlock, bands), o);
#define KQ_OUT(member, group)                                                   \
    add(ch + " " #member, ch + " " group, base + offsetof(OutputBlock, member), \
        sizeof(OutputBlock::member), o)
        KQ_OUT(on, "on");
        KQ_OUT(polarity, "polarity");
        KQ_OUT(level, "level");
        KQ_OUT(delay, "delay");
        KQ_OUT(eqBypass, "eqBypass");
        KQ_OUT(speakerType, "speakerType");
        KQ_OUT(crossover, "crossover");
        KQ_OUT(mix1, "mix");
        KQ_OUT(mix2, "mix");
        KQ_OUT(limitThreshold, "limiter");
        KQ_OUT(limitAttack, "limiter");
        KQ_OUT(limitRelease, "limiter");
        KQ_OUT(limiterZero, "limiter");
        KQ_OUT(lockMarker, "lock");
        KQ_OUT(lockByte, "lock");
        KQ_OUT(lockCode, "lock");
#undef KQ_OUT
    }
    for (int n = 0; n < InputSlotCount; ++n) {
        const std::string ch = "input " + std::to_string(n + 1);
        const std::size_t base = preset + offsetof(PresetImage, inputs) + n * sizeof(InputSlot);
        bands(ch, base + offsetof(InputSlot, bands), -1);
        const std::size_t rest = offsetof(InputSlot, unused248);
        add(ch + " units 31-34", ch + " units", base + rest, offsetof(InputSlot, name) - rest, -1);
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

const std::vector<Range>& Ranges() {
    static const std::vector<Range> ranges = BuildRanges();
    return ranges;
}

std::vector<std::uint8_t> BytesOf(const Whole& w, const Range& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&w) + r.offset;
    return {p, p + r.size};
}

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

void Record::TakeChanges(const Whole& before, const Whole& after,
                         const std::function<bool(const Range&)>& inScope, int step, int boxes) {
    for (const Range& r : Ranges()) {
        if (!inScope(r)) continue;
        auto now = BytesOf(after, r);
        if (now == BytesOf(before, r)) continue;
        m_fields[r.name] = {r, std::move(now), step, boxes};
    }
}

void Record::Set(const std::string& rangeName, std::vector<std::uint8_t> bytes, int step,
                 int boxes) {
    for (const Range& r : Ranges())
        if (r.name == rangeName) m_fields[r.name] = {r, std::move(bytes), step, boxes};
}

void Record::NoteDelete(int memory, int step) {
    Stored s;
    s.memory = memory;
    s.step = step;
    s.deleted = true;
    m_stored[memory] = s;
}

void Record::NoteRestart(const Whole& before, const Whole& after, bool other, int step) {
    Restart r;
    r.step = step;
    r.other = other;
    for (const auto& [name, e] : m_fields)
        if (BytesOf(before, e.range) == e.bytes && BytesOf(after, e.range) != e.bytes)
            r.lostHeld.insert(e.range.group);
    m_restarts.push_back(std::move(r));
}

std::set<std::string> Record::Groups() const {
    std::set<std::string> out;
    for (const auto& [name, e] : m_fields) out.insert(e.range.group);
    return out;
}

}  // namespace explore
