// The one rule every explored run must keep, checked once the link is quiet:
// - the editor equals the processor (the first setting apart is named);
// - a box about the processor's other settings comes only for a processor that came back other
//   than it went, at most one for each, and counts exactly the user's changes that processor
//   lacked as the box showed (a change as the user edits it: a band, a level, a position; at
//   least those after a recall, a file, the output map, RESET EQ or the L/R copy);
// - every setting the user set last is on the processor, unless a box that came after it was
//   answered No (the processor's settings kept); what such a box withdrew, the processor
//   lacking it then, never reaches the processor afterwards;
// - every memory stored is whole on the processor, or marked as cut and the user told; a memory
//   deleted stays deleted;
// - a link the program ended on acknowledgements naming another unit was told exactly once
//   since the link lamp last lit (an outage the user saw end was told for itself); checked in
//   the quiet, ExploreFixture::ComeBackOnline, before the user connects again;
// - no window was held over a second of the program's clock while nothing flowed.
#include "tests/explore/ExploreFixture.h"

#include "model/DataDefine.h"
#include "shell/UnfinishedStores.h"

#include <cstring>
#include <set>

namespace explore {

namespace {

std::string Quote(const QString& text) {
    return "\"" + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() + "\"";
}

// The first block of a memory that is not as stored, or its name; empty when it is whole.
std::string MemoryApart(const PresetImage& stored, const std::string& name,
                        const PresetImage& held) {
    if (std::strncmp(reinterpret_cast<const char*>(held.name), name.c_str(), sizeof held.name) != 0)
        return "its name is \"" +
               std::string(reinterpret_cast<const char*>(held.name),
                           strnlen(reinterpret_cast<const char*>(held.name), sizeof held.name)) +
               "\"";
    const auto look = [&](int type, int count, const char* what) -> std::string {
        for (int c = 0; c < count; ++c) {
            const auto a = ImageBlockBytes(stored, type, c);
            const auto b = ImageBlockBytes(held, type, c);
            if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size()) != 0)
                return std::string(what) + " " + std::to_string(c + 1) + " is not as stored";
        }
        return {};
    };
    std::string out = look(BlockOutput, OutputBlockCount, "output");
    return out.empty() ? look(BlockMusicInput, InputSlotCount, "input") : out;
}

// What the record lacked with the action a box came during, for the breach's text.
std::string WithAction(const BoxAnswers::Seen& box) {
    if (!box.lackingWithAction) return {};
    std::string groups;
    for (const std::string& g : *box.lackingWithAction) groups += ", " + g;
    return " (with the action it came during " + std::to_string(box.lackingWithAction->size()) +
           groups + ")";
}

}  // namespace

void ExploreFixture::CheckRule() {
    m_outcome.summary = std::to_string(m_record.Fields().size()) + " settings of " +
                        std::to_string(m_record.Groups().size()) + " groups recorded, " +
                        std::to_string(m_record.Stores().size()) + " memories stored or deleted, " +
                        std::to_string(m_record.Restarts().size()) +
                        " processors came back otherwise; boxes:";
    for (const BoxAnswers::Seen& b : m_boxes->seen)
        m_outcome.summary += " [step " + std::to_string(b.step) +
                             (b.duringAction ? " while the user acted" : "") +
                             (b.yes ? ", yes] " : ", no] ") + Quote(b.text);
    const sim::SimDeviceState state = simulator.state();
    const Whole processor = Whole::Of(state);
    const Whole editor = EditorWhole();

    if (const std::string apart = FirstApart(editor, processor); !apart.empty())
        Breach("the editor and the processor differ: " + apart);

    CheckOtherSettingsBoxes();
    const std::vector<BoxAnswers::Seen>& seen = m_boxes->seen;

    // The user's settings, each on the processor unless a box answered No came after it.
    for (const auto& [name, e] : m_record.Fields()) {
        bool kept = false;
        for (std::size_t i = static_cast<std::size_t>(e.boxesAtSet); i < seen.size(); ++i)
            if (!seen[i].yes && IsOtherSettingsBox(seen[i].text)) kept = true;
        if (kept) continue;
        const auto held = BytesOf(processor, e.range);
        if (held != e.bytes)
            Breach("a setting the user set is not on the processor: " + name + " set to " +
                   ValueText(e.range, e.bytes) + " at step " + std::to_string(e.step) +
                   ", the processor holds " + ValueText(e.range, held));
    }

    // The memories stored and deleted.
    CUnfinishedStores marks;
    marks.Load();
    for (const auto& [memory, s] : m_record.Stores()) {
        const PresetImage& held = state.memories[memory - 1];
        if (s.deleted) {
            if (held.name[0] != 0)
                Breach("memory " + std::to_string(memory) + " deleted at step " +
                       std::to_string(s.step) + " is back on the processor");
            continue;
        }
        const std::string apart = MemoryApart(s.image, s.name, held);
        if (apart.empty()) continue;
        const bool told = static_cast<int>(seen.size()) > s.boxesAtStore;
        if (marks.Name(memory).isEmpty() || !told)
            Breach("memory " + std::to_string(memory) + " stored at step " +
                   std::to_string(s.step) + " is not whole on the processor (" + apart + ") and " +
                   (marks.Name(memory).isEmpty() ? "not marked" : "the user not told"));
    }

    // A change the user withdrew with No (the processor lacked it then) never reaches the
    // processor afterwards, while no other restart came to say otherwise.
    const std::size_t restartsSeen = m_record.Restarts().size();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const BoxAnswers::Seen& box = seen[i];
        if (!box.other || (box.yes && OtherSettingsCount(box.text) != 0)) continue;
        if (box.restart < 0 || static_cast<std::size_t>(box.restart) + 1 != restartsSeen) continue;
        const int from = FirstUnwithdrawnBox(static_cast<int>(i));
        for (const auto& [name, e] : m_record.Fields()) {
            if (e.boxesAtSet < from || e.boxesAtSet > static_cast<int>(i)) continue;
            if (box.duringAction && e.step == box.step) continue;
            if (BytesOf(box.processor, e.range) == e.bytes) continue;
            if (BytesOf(processor, e.range) == e.bytes)
                Breach("a change the user withdrew with No reached the processor: " + name +
                       " set to " + ValueText(e.range, e.bytes) + " at step " +
                       std::to_string(e.step) + ", the box at step " + std::to_string(box.step) +
                       " answered " + (box.yes ? "OK" : "No"));
        }
    }

    if (m_holds->longestMs() > 1000.0)
        Breach("a window was held while nothing flowed: " +
               std::to_string(static_cast<int>(m_holds->longestMs())) +
               " ms of the program's clock, ending at " +
               std::to_string(static_cast<int>(m_holds->longestAtMs())) + " ms");
}

// Each box about other settings answers a processor that came back otherwise, the earliest not
// yet answered, and counts the user's changes that processor lacked as it showed: exactly, or at
// least those the record saw when a wholesale action (a recall, a file) came before it.
void ExploreFixture::CheckOtherSettingsBoxes() {
    std::vector<BoxAnswers::Seen>& seen = m_boxes->seen;
    const std::vector<Record::Restart>& restarts = m_record.Restarts();
    std::size_t nextRestart = 0;
    for (BoxAnswers::Seen& box : seen) {
        const int told = OtherSettingsCount(box.text);
        if (told < 0) continue;
        // A box of the settling after the last step came after every step.
        const auto ranAt = [&](int step) {
            return step < 0 || step >= static_cast<int>(m_ranAt.size())
                       ? 1 << 30
                       : m_ranAt[static_cast<std::size_t>(step)];
        };
        if (nextRestart >= restarts.size() || ranAt(restarts[nextRestart].step) > ranAt(box.step)) {
            Breach(std::string(restarts.empty() ? "a processor that came back as it was got a box"
                                                : "a box about other settings that no restart "
                                                  "explains") +
                   ": " + Quote(box.text) + " (step " + std::to_string(box.step) + ")");
            continue;
        }
        box.restart = static_cast<int>(nextRestart);
        const Record::Restart& r = restarts[nextRestart++];
        const auto matches = [told, exact = box.exact](const std::set<std::string>& lacking) {
            return exact ? told == static_cast<int>(lacking.size())
                         : told >= static_cast<int>(lacking.size());
        };
        if (matches(box.lacking) || (box.lackingWithAction && matches(*box.lackingWithAction)))
            continue;
        std::string groups;
        for (const std::string& g : box.lacking) groups += (groups.empty() ? "" : ", ") + g;
        Breach("a box counted " + std::to_string(told) + " changes where the processor lacked " +
               std::to_string(box.lacking.size()) + " of the user's: " + Quote(box.text) +
               " (step " + std::to_string(box.step) + ") after the restart at step " +
               std::to_string(r.step) + (groups.empty() ? std::string() : ", lacking " + groups) +
               WithAction(box));
    }
}

}  // namespace explore
