// Images from the processor or a file can hold anything. Random images are loaded into the
// microphone, the music inputs and the effect data and written back; run under the sanitizers
// this proves that no load or write reads or writes outside its block, overflows or crashes, and
// the checks prove that a load marks nothing and a write stays inside its block. Random and
// damaged archives are loaded the same way.
#include "model/DeviceOnline.h"
#include "model/Effect_Data.h"
#include "model/MIC_InData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kImages = 3000;

struct Channels {
    Channels() {
        mic.BuildBands(8, 10);
        for (int i = 0; i < InputSlotCount; ++i) {
            music[static_cast<std::size_t>(i)].BuildBands(30, 32);
            music[static_cast<std::size_t>(i)].SetInputIndex(i);
        }
    }
    CEffect_Data effect;
    CMIC_InData mic;
    std::array<CMusic_InData, InputSlotCount> music;
};

class InputDataFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::make_unique<PresetImage>(CurrentImage);
        SetTextFieldReporter([](const QString&, int) {});
    }
    void TearDown() override {
        DeviceOnline = 0;
        SetTextFieldReporter(nullptr);
        CurrentImage = *m_saved;
    }

    template <class T>
    void Randomise(T& record) {
        for (std::uint8_t& b : RecordBytes(record)) b = static_cast<std::uint8_t>(m_rng());
    }

    std::mt19937 m_rng{0x4B51'3715u};

private:
    std::unique_ptr<PresetImage> m_saved;
};

int Marks(const CKTVEQ& eq) {
    int n = 0;
    for (int i = 0; i < eq.GetSize(); ++i) n += eq.GetAt(i)->IsChanged();
    return n;
}

// Byte ranges of the image that the whole writers may change: the effect, microphone and input
// blocks, less the bytes those classes leave alone.
std::vector<bool> WritableBytes() {
    std::vector<bool> writable(sizeof(PresetImage), false);
    auto mark = [&writable](std::size_t from, std::size_t count, bool value) {
        for (std::size_t k = 0; k < count; ++k) writable[from + k] = value;
    };
    const std::size_t effect = offsetof(PresetImage, effect);
    mark(effect, 24, true);        // bands 0-2
    mark(effect + 120, 32, true);  // crossover, the groups and the name
    for (std::size_t n : {132, 133, 135, 141, 142}) writable[effect + n] = false;
    const std::size_t mic = offsetof(PresetImage, mic);
    mark(mic, sizeof(MicBlock), true);
    mark(mic + 89, 7, false);
    mark(mic + 100, 4, false);
    for (int i = 0; i < InputSlotCount; ++i) {
        const std::size_t slot = offsetof(PresetImage, inputs) + sizeof(InputSlot) * i;
        mark(slot, sizeof(InputSlot), true);
        writable[slot + 248] = false;
        mark(slot + 265, 7, false);
        mark(slot + 276, 4, false);
    }
    return writable;
}

}  // namespace

TEST_F(InputDataFuzz, RandomImagesLoadWithoutMarksAndWriteInsideTheirBlocks) {
    Channels ch;
    const std::vector<bool> writable = WritableBytes();
    auto image = std::make_unique<PresetImage>();
    for (int n = 0; n < kImages; ++n) {
        Randomise(*image);
        DeviceOnline = n % 2;

        // Each block in an allocation of its own size, as a record or as bytes: a read past it
        // hits the sanitizer.
        const auto bytes = RecordBytes(std::as_const(*image));
        auto load = [&bytes, n](auto& channel, std::size_t offset, auto record) {
            using Record = decltype(record);
            if (n % 2 == 0) {
                const auto copy = std::make_unique<Record>();
                std::copy_n(bytes.begin() + offset, sizeof(Record), RecordBytes(*copy).begin());
                return channel.LoadFromImage(copy.get());
            }
            const std::vector<std::uint8_t> copy(bytes.begin() + offset,
                                                 bytes.begin() + offset + sizeof(Record));
            return channel.LoadFromImage(std::span<const std::uint8_t>(copy));
        };
        ASSERT_TRUE(load(ch.effect, offsetof(PresetImage, effect), EffectBlock{}));
        ASSERT_TRUE(load(ch.mic, offsetof(PresetImage, mic), MicBlock{}));
        for (int i = 0; i < InputSlotCount; ++i) {
            const std::size_t offset = offsetof(PresetImage, inputs) + sizeof(InputSlot) * i;
            ASSERT_TRUE(load(ch.music[static_cast<std::size_t>(i)], offset, InputSlot{}));
        }

        ASSERT_EQ(ch.effect.GetNameChanged() + ch.effect.GetGroup1Changed() +
                      ch.effect.GetGroup2Changed() + Marks(ch.effect.GetEQ()),
                  0)
            << n;
        ASSERT_EQ(ch.mic.GetMainChanged() + ch.mic.GetNameChanged() + ch.mic.GetThresholdChanged() +
                      ch.mic.GetLimiterChanged() + Marks(ch.mic.GetEq()),
                  0)
            << n;
        for (auto& m : ch.music) {
            ASSERT_EQ(m.GetMainChanged() + m.GetNameChanged() + m.GetThresholdChanged() +
                          m.GetLimiterChanged() + Marks(m.GetEq()),
                      0)
                << n;
            ASSERT_EQ(m.TakeChangeFrame(), nullptr) << n;
        }

        CurrentImage = *image;
        ch.effect.WriteAllToImage();
        ch.mic.WriteAllToImage();
        for (auto& m : ch.music) m.WriteAllToImage();
        const auto before = RecordBytes(std::as_const(*image));
        const auto after = RecordBytes(std::as_const(CurrentImage));
        for (std::size_t k = 0; k < after.size(); ++k) {
            if (!writable[k]) {
                ASSERT_EQ(after[k], before[k]) << "image " << n << " byte " << k;
            }
        }

        if (n % 40 == 0) {
            // Drawing, texts and frames of hostile values, on plots of any size.
            const int w = static_cast<int>(m_rng() % 1200) - 100;
            const int h = static_cast<int>(m_rng() % 600) - 100;
            const platform::CRect plot(0, 0, w, h);
            ch.effect.SetPlotRect(plot);
            ch.mic.SetPlotRect(plot);
            ch.mic.UpdateBandCurve(static_cast<int>(m_rng() % 13) - 1);
            for (auto& m : ch.music) {
                m.SetPlotRect(plot);
                m.UpdateBandCurve(static_cast<int>(m_rng() % 35) - 1);
                EXPECT_FALSE(m.GetLevelText().isEmpty());
                EXPECT_FALSE(m.GetDelayText().isEmpty());
                EXPECT_FALSE(m.GetThresholdText().isEmpty());
                EXPECT_FALSE(m.GetLimiterThresholdText().isEmpty());
                m.IsEqFlat();
                EXPECT_NE(m.WriteMainUnit(1), nullptr);
                EXPECT_NE(m.WriteCrossoverUnit(1), nullptr);
            }
            EXPECT_FALSE(ch.mic.GetLevelText().isEmpty());
            EXPECT_FALSE(ch.mic.GetGainText().isEmpty());
            EXPECT_FALSE(ch.mic.GetDelayText().isEmpty());
            ch.mic.GetName();
            ch.effect.GetBalanceText();
            EXPECT_FALSE(ch.effect.GetTimeText().isEmpty());
            EXPECT_NE(ch.effect.SendAll(n % 7), nullptr);
            EXPECT_NE(ch.mic.WriteAllAndBuildBlockFrame(n % 7), nullptr);
        }
    }
}

TEST_F(InputDataFuzz, RandomAndDamagedArchivesNeverCrash) {
    Channels source;
    QByteArray effectData, micData, musicData;
    {
        QDataStream e(&effectData, QIODevice::WriteOnly);
        QDataStream m(&micData, QIODevice::WriteOnly);
        QDataStream u(&musicData, QIODevice::WriteOnly);
        ASSERT_TRUE(source.effect.Serialize(e, true));
        ASSERT_TRUE(source.mic.Serialize(m, true));
        ASSERT_TRUE(source.music[0].Serialize(u, true));
    }

    Channels ch;
    for (int n = 0; n < 600; ++n) {
        for (const QByteArray* valid : {&effectData, &micData, &musicData}) {
            QByteArray data;
            if (n % 3 == 0) {  // random bytes of any length
                data.resize(static_cast<qsizetype>(m_rng() % 3000));
                for (char& c : data) c = static_cast<char>(m_rng());
            } else {  // a valid archive with damaged bytes, possibly cut short
                data = *valid;
                for (int k = 0; k < 1 + n % 8; ++k) {
                    data[static_cast<qsizetype>(m_rng() % data.size())] =
                        static_cast<char>(m_rng());
                }
                if (n % 3 == 2) data.truncate(static_cast<qsizetype>(m_rng() % data.size()));
            }
            QDataStream a(data), b(data), c(data);
            ch.effect.Serialize(a, false);
            ch.mic.Serialize(b, false);
            ch.music[1].Serialize(c, false);
        }
        ch.effect.WriteAllToImage();
        ch.mic.WriteAllToImage();
        ch.music[1].WriteAllToImage();
        ch.music[1].GetDelayText();
        ch.effect.GetShortDelayText();
    }
    // A name length that claims gigabytes is refused without reading that much.
    QByteArray huge("\xFE\xFF\xFF\x7F", 4);
    huge.append(64, 'x');
    QDataStream h(huge);
    EXPECT_FALSE(ch.music[2].Serialize(h, false));
}
