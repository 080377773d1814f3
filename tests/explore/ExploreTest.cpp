// Seeded schedules through the assembled program, each checked against the one rule
// (ExploreRule.cpp):
// - KeptSeeds: every seed of tests/explore/seeds.txt, a test each; one marked open, whose fault
//   is still being mended, is reported skipped with its fault while it still breaks the rule;
// - FreshSeeds: a fixed handful of whole schedules that keep the rule;
// - OneSeed: the seed of KQ715_EXPLORE_SEED alone (the steps of KQ715_EXPLORE_STEPS, "3,7,12",
//   when set), shortened to the fewest steps that still break the rule when it breaks it
//   (scripts/explore runs it for new seeds).
//
// A seed replays its schedule exactly: the steps, their values and order, the answer to the n-th
// box, the drops counted in requests or in a store's frames, the aimed steps placed by the
// program's events (a store's n-th frame, the first output read of a way back's read-back). It
// replays only roughly where the link's thread stands as a step begins (the pauses are on the
// program's clock; how far a transfer gets in them is the machine's), the late replies' delays
// (real time, the processor's pace), and so which box is the n-th when the boxes differ.
#include "tests/explore/ExploreFixture.h"
#include "tests/explore/SeedsFile.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <iostream>

using namespace explore;

namespace {

// A breach's kind: its text up to the setting it names, without numbers ("the editor and the
// processor differ: output  speakerType"). A shortened schedule must still break the rule the
// same way.
std::string KindOf(const std::string& why) {
    std::size_t end = why.size();
    if (const std::size_t colon = why.find(':'); colon != std::string::npos)
        for (const char* stop : {":", " set to", " (", ","})
            end = std::min(end, why.find(stop, colon + 1));
    std::string kind;
    for (char c : why.substr(0, end))
        if (c < '0' || c > '9') kind += c;
    return kind;
}

// The first of the run's breaches of the kind (or, KQ715_EXPLORE_KIND set, holding that text).
std::string BreachAs(const Outcome& o, const std::string& kind) {
    const char* wanted = std::getenv("KQ715_EXPLORE_KIND");
    std::size_t from = 0;
    while (from < o.why.size()) {
        const std::size_t end = std::min(o.why.find('\n', from), o.why.size());
        const std::string line = o.why.substr(from, end - from);
        if (wanted && *wanted ? line.find(wanted) != std::string::npos : KindOf(line) == kind)
            return line;
        from = end + 1;
    }
    return {};
}
bool BreaksAs(const Outcome& o, const std::string& kind) {
    return !BreachAs(o, kind).empty();
}

std::string Report(const Schedule& schedule, const Outcome& outcome) {
    std::string out = schedule.Text() + "broke the rule:\n" + outcome.why;
    if (!outcome.summary.empty()) out += outcome.summary + "\n";
    if (!outcome.notes.empty()) out += "notes:\n" + outcome.notes;
    return out;
}

class Explore : public ExploreFixture {
protected:
    // Leaves steps out while the rule still breaks the same way: halves, then quarters, down to
    // single steps, for as long as `seconds` of real time allow.
    Schedule Shorten(const Schedule& schedule, const Outcome& first, int seconds) {
        QElapsedTimer timer;
        timer.start();
        const std::string kind = KindOf(first.firstWhy);
        std::vector<int> kept = schedule.kept;
        std::size_t chunk = std::max<std::size_t>(1, kept.size() / 2);
        for (;;) {
            for (std::size_t at = 0; at < kept.size();) {
                if (timer.elapsed() > seconds * 1000LL) return schedule.Keeping(kept);
                const std::size_t end = std::min(kept.size(), at + chunk);
                std::vector<int> fewer(kept.begin(), kept.begin() + static_cast<long>(at));
                fewer.insert(fewer.end(), kept.begin() + static_cast<long>(end), kept.end());
                const Outcome o = Run(schedule.Keeping(fewer));
                std::cout << "[explore] without steps " << kept[at] << "-" << kept[end - 1] << " ("
                          << end - at << " of " << kept.size() << "): "
                          << (BreaksAs(o, kind) ? "breaks so"
                              : o.broken        ? "breaks otherwise"
                                                : "holds")
                          << std::endl;
                if (BreaksAs(o, kind)) {
                    kept = std::move(fewer);
                    m_shortestBreach = BreachAs(o, kind);
                } else {
                    at = end;
                }
            }
            if (chunk == 1 || kept.size() <= 1) break;
            chunk = std::max<std::size_t>(1, std::min(chunk / 2, kept.size() / 2));
        }
        return schedule.Keeping(kept);
    }

    // The breach the shortest schedule so far showed.
    std::string m_shortestBreach;
};

class KeptSeeds : public Explore, public ::testing::WithParamInterface<KeptSeed> {};
class FreshSeeds : public Explore, public ::testing::WithParamInterface<std::uint64_t> {};

std::vector<KeptSeed> LoadKept() {
    std::string error;
    std::vector<KeptSeed> seeds = ReadSeedsFile(KQ_EXPLORE_SEEDS_FILE, &error);
    if (!error.empty()) std::cerr << "[explore] " << error << std::endl;
    return seeds;
}

}  // namespace

TEST_P(KeptSeeds, KeepsTheRule) {
    const KeptSeed& kept = GetParam();
    Schedule schedule = Schedule::Draw(kept.seed);
    if (kept.steps) schedule = schedule.Keeping(*kept.steps);
    const Outcome outcome = Run(schedule);
    if (kept.open) {
        if (outcome.broken)
            GTEST_SKIP() << "open fault: " << kept.note
                         << "; it still breaks the rule: " << outcome.firstWhy;
        std::cout << "[explore] seed " << kept.seed << " keeps the rule now: its fault (\""
                  << kept.note << "\") no longer shows; drop its open marker" << std::endl;
        return;
    }
    EXPECT_FALSE(outcome.broken) << Report(schedule, outcome);
}

INSTANTIATE_TEST_SUITE_P(Explore, KeptSeeds, ::testing::ValuesIn(LoadKept()),
                         [](const ::testing::TestParamInfo<KeptSeed>& info) {
                             return "line" + std::to_string(info.param.line) + "_seed" +
                                    std::to_string(info.param.seed);
                         });

TEST_P(FreshSeeds, KeepTheRule) {
    const Schedule schedule = Schedule::Draw(GetParam());
    const Outcome outcome = Run(schedule);
    EXPECT_FALSE(outcome.broken) << Report(schedule, outcome);
    if (!outcome.notes.empty()) std::cout << "[explore] notes:\n" << outcome.notes;
}

// Whole schedules that kept the rule on the code they were added on (drops, silences, restarts
// with the box answered No, stores cut and told): they watch that the run itself, its steps, its
// settling and the rule, stays sound beside the kept seeds' short schedules.
INSTANTIATE_TEST_SUITE_P(Explore, FreshSeeds, ::testing::Values(2173, 5928, 7324, 11710));

TEST_F(Explore, OneSeed) {
    const char* seedText = std::getenv("KQ715_EXPLORE_SEED");
    if (!seedText || !*seedText) GTEST_SKIP() << "KQ715_EXPLORE_SEED is not set";
    const std::uint64_t seed = std::strtoull(seedText, nullptr, 10);
    Schedule schedule = Schedule::Draw(seed);
    if (const char* steps = std::getenv("KQ715_EXPLORE_STEPS"); steps && *steps) {
        const auto kept = ParseSteps(steps);
        ASSERT_TRUE(kept.has_value()) << "KQ715_EXPLORE_STEPS is not a list of steps: " << steps;
        schedule = schedule.Keeping(*kept);
    }
    std::cout << "[explore] " << schedule.Text() << std::flush;
    const Outcome outcome = Run(schedule);
    if (!outcome.broken) {
        std::cout << "[explore] seed " << seed << " keeps the rule: " << outcome.summary
                  << std::endl;
        if (!outcome.notes.empty()) std::cout << "[explore] notes:\n" << outcome.notes;
        return;
    }
    std::cout << "[explore] " << Report(schedule, outcome) << std::flush;
    const char* budget = std::getenv("KQ715_EXPLORE_SHRINK_SECONDS");
    const int seconds = budget ? std::atoi(budget) : 900;
    Schedule shortest = schedule;
    if (seconds > 0) {
        shortest = Shorten(schedule, outcome, seconds);
        std::cout << "[explore] shortened to " << shortest.kept.size() << " of "
                  << schedule.kept.size() << " steps:\n"
                  << shortest.Text() << std::flush;
    }
    // The line scripts/explore keeps in tests/explore/seeds.txt.
    const std::string kept =
        !m_shortestBreach.empty() ? m_shortestBreach : BreachAs(outcome, KindOf(outcome.firstWhy));
    std::cout << "[explore] KEEP open " << seed << " steps=" << shortest.KeptText() << " | "
              << (kept.empty() ? outcome.firstWhy : kept) << std::endl;
    ADD_FAILURE() << "seed " << seed << " breaks the rule: " << outcome.firstWhy;
}

// The schedules of KQ715_EXPLORE_PRINT=FIRST:COUNT seeds, drawn and printed, none run: for
// looking through what the seeds would do.
TEST(ExploreSchedules, Print) {
    const char* range = std::getenv("KQ715_EXPLORE_PRINT");
    if (!range || !*range) GTEST_SKIP() << "KQ715_EXPLORE_PRINT is not set";
    char* end = nullptr;
    const std::uint64_t first = std::strtoull(range, &end, 10);
    const std::uint64_t count = *end == ':' ? std::strtoull(end + 1, nullptr, 10) : 1;
    for (std::uint64_t seed = first; seed < first + count; ++seed)
        std::cout << Schedule::Draw(seed).Text();
}
