// One thread edits while another runs the change scan, as the user-interface thread and the I/O
// worker do. Every edit gives its unit a value it never had before, so the frames of a unit must
// all differ (nothing is sent twice without a change) and the last one must carry the last value.
#include "PresetDataFixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace {

using UnitKey = std::tuple<int, int, int>;  // block type, channel, unit

struct EditedUnit {
    UnitKey key;
    std::function<void(int step)> edit;  // step 0, 1, 2, ...: a new value each time
    std::function<bool(const std::vector<std::uint8_t>& payload, int lastStep)> holdsLast;
};

class ScanStressTest : public PresetDataTest {
protected:
    std::vector<EditedUnit> EditedUnits() {
        std::vector<EditedUnit> units;
        auto at16 = [](const std::vector<std::uint8_t>& p, std::size_t k) {
            return p[k] | (p[k + 1] << 8);
        };
        for (int j = 0; j < 8; ++j) {
            CKTV_OutData* out = data->GetOutput(j);
            units.push_back({{BlockOutput, j, OutputMainUnit},
                             [out](int s) { out->SetLevel(100 + s); },
                             [=](const auto& p, int s) { return at16(p, 2) == 100 + s; }});
            // Inputs 1-8 in turn, each a step higher per round: the unit never repeats a state.
            units.push_back({{BlockOutput, j, OutputMix1Unit},
                             [out](int s) { out->SetMixIn(1 + s % 8, s / 8 % 100 + 1); },
                             [](const auto& p, int s) {
                                 for (int k = 0; k < 8; ++k) {
                                     const int last = s - ((s % 8 - k + 8) % 8);
                                     const int want = last < 0 ? 100 : last / 8 % 100 + 1;
                                     if (p[k] != want) return false;
                                 }
                                 return true;
                             }});
            units.push_back({{BlockOutput, j, OutputLimiterUnit},
                             [out](int s) { out->SetLimitThreshold(500 + s); },
                             [=](const auto& p, int s) { return at16(p, 0) == 500 + s; }});
            const int band = 4 + j;
            const int base = out->GetBand(band)->GetFreq();
            units.push_back({{BlockOutput, j, band},
                             [out, band, base](int s) {
                                 std::lock_guard lock(ModelMutex());
                                 out->GetBand(band)->SetFreq(base + 1 + s, 1);
                             },
                             [=](const auto& p, int s) { return at16(p, 0) == base + 1 + s; }});
            const int hpf = out->GetHpf()->GetFreq();
            units.push_back({{BlockOutput, j, OutputCrossoverUnit},
                             [out, hpf](int s) {
                                 std::lock_guard lock(ModelMutex());
                                 out->GetHpf()->SetFreq(hpf + 1 + s, 1);
                             },
                             [=](const auto& p, int s) { return at16(p, 0) == hpf + 1 + s; }});
        }
        for (int i = 0; i < 4; ++i) {
            CMusic_InData* in = data->GetMusicIn(i);
            units.push_back({{BlockMusicInput, i, InputMainUnit},
                             [in](int s) { in->SetLevel(100 + s); },
                             [=](const auto& p, int s) { return at16(p, 6) == 100 + s; }});
            const int band = 10 + i;
            const int base = in->GetBand(band)->GetFreq();
            units.push_back({{BlockMusicInput, i, band},
                             [in, band, base](int s) {
                                 std::lock_guard lock(ModelMutex());
                                 in->GetBand(band)->SetFreq(base + 1 + s, 1);
                             },
                             [=](const auto& p, int s) { return at16(p, 0) == base + 1 + s; }});
        }
        return units;
    }
};

// The editor works in bursts and, after each, waits until the scanner has drained every mark: at
// each of these quiet points the frames sent so far must hold the burst's last values.
TEST_F(ScanStressTest, TheLastValueOfEveryEditReachesAFrameAndNothingIsSentTwice) {
    constexpr int kBursts = 150;
    constexpr int kRoundsPerBurst = 2;
    constexpr int kRounds = kBursts * kRoundsPerBurst;
    DeviceOnline = 1;
    const std::vector<EditedUnit> units = EditedUnits();

    using LastPayloads = std::map<UnitKey, std::vector<std::uint8_t>>;
    std::atomic<int> burstEnded{-1};    // the burst whose edits are all made
    std::atomic<int> burstDrained{-1};  // the burst after which a poll came back
    std::atomic<bool> stop{false};
    std::atomic<bool> neverQuiet{false};
    std::map<UnitKey, std::vector<std::vector<std::uint8_t>>> sent;
    std::vector<LastPayloads> quiet(kBursts);
    int otherFrames = 0;

    std::thread scanner([&] {
        while (!stop.load() && !neverQuiet.load()) {
            // Read before the scan: a poll after the burst's last edit means all was taken.
            const int ended = burstEnded.load();
            const DecodedFrame f = Decode(data->SendNextChange());
            if (f.IsStatusPoll()) {
                if (ended > burstDrained.load()) {
                    for (const auto& [key, payloads] : sent) quiet[ended][key] = payloads.back();
                    burstDrained = ended;
                }
                continue;
            }
            if (f.command == FrameCommandWrite &&
                (f.type == BlockOutput || f.type == BlockMusicInput)) {
                auto& payloads = sent[{f.type, f.channel, f.unit}];
                payloads.push_back(f.payload);
                // More frames than edits: the scan is sending something over and over.
                if (payloads.size() > static_cast<std::size_t>(kRounds)) neverQuiet = true;
            } else {
                ++otherFrames;
            }
        }
    });
    std::thread editor([&] {
        // A new order of the units every round, so edits meet the scan at every point of it.
        std::mt19937 rng(2024);
        std::vector<std::size_t> order(units.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        for (int burst = 0; burst < kBursts; ++burst) {
            for (int r = 0; r < kRoundsPerBurst; ++r) {
                std::shuffle(order.begin(), order.end(), rng);
                for (std::size_t k : order) units[k].edit(burst * kRoundsPerBurst + r);
            }
            burstEnded = burst;
            // A scan that never comes back to the poll would keep this test from ending.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (burstDrained.load() < burst) {
                if (neverQuiet.load() || std::chrono::steady_clock::now() > giveUp) {
                    neverQuiet = true;
                    break;
                }
                std::this_thread::yield();
            }
            if (neverQuiet) break;
        }
        stop = true;
    });
    editor.join();
    scanner.join();

    ASSERT_FALSE(neverQuiet.load()) << "the scan kept sending and never came back to the poll";
    EXPECT_EQ(otherFrames, 0);
    for (int burst = 0; burst < kBursts; ++burst) {
        const int lastStep = burst * kRoundsPerBurst + kRoundsPerBurst - 1;
        ASSERT_EQ(quiet[burst].size(), units.size()) << "burst " << burst;
        for (const EditedUnit& u : units) {
            const auto& [type, channel, unit] = u.key;
            EXPECT_TRUE(u.holdsLast(quiet[burst][u.key], lastStep))
                << "burst " << burst << ": type " << type << " channel " << channel << " unit "
                << unit << " lost its last value";
        }
    }
    for (const EditedUnit& u : units) {
        const auto& [type, channel, unit] = u.key;
        SCOPED_TRACE(testing::Message()
                     << "type " << type << " channel " << channel << " unit " << unit);
        const auto& payloads = sent[u.key];
        ASSERT_FALSE(payloads.empty());
        EXPECT_LE(payloads.size(), static_cast<std::size_t>(kRounds));
        std::set<std::vector<std::uint8_t>> distinct(payloads.begin(), payloads.end());
        EXPECT_EQ(distinct.size(), payloads.size()) << "a unit was sent twice without a change";
        std::lock_guard lock(ModelMutex());
        const auto image = ImageUnitBytes(CurrentImage, type, channel, unit);
        EXPECT_EQ(payloads.back(), std::vector<std::uint8_t>(image.begin(), image.end()));
    }
    EXPECT_TRUE(Next().IsStatusPoll());
}

}  // namespace
