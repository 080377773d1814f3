// Output blocks from the processor or a file can hold anything. Loading thousands of random images
// into the eight output channels, then packing and showing what was loaded, must stay inside the
// blocks and never trip the sanitizers.
#include "model/KTV_OutData.h"

#include "model/DeviceOnline.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <vector>

namespace {

TEST(OutDataFuzz, RandomImagesLoadWithoutMarksOrStrayWrites) {
    std::array<std::unique_ptr<CKTV_OutData>, OutputBlockCount> out;
    for (int i = 0; i < OutputBlockCount; ++i) {
        out[static_cast<std::size_t>(i)] = std::make_unique<CKTV_OutData>();
        out[static_cast<std::size_t>(i)]->BuildEq(9 + i % 3);
        out[static_cast<std::size_t>(i)]->SetChannelIndex(i);
        out[static_cast<std::size_t>(i)]->SetPlotRect(platform::CRect(0, 0, 400 + i, 200 + i));
    }
    std::mt19937 rng(715);
    std::uniform_int_distribution<int> byte(0, 255);
    // Some images favour the values that tend to break arithmetic: zeros and all-ones fields.
    const std::array<std::uint8_t, 4> special = {0x00, 0xFF, 0x80, 0x7F};

    DeviceOnline = 1;
    for (int round = 0; round < 3000; ++round) {
        // Heap storage of exactly one image: a read past it is a sanitizer report.
        auto image = std::make_unique<std::uint8_t[]>(sizeof(PresetImage));
        const bool skewed = round % 4 == 3;
        for (std::size_t k = 0; k < sizeof(PresetImage); ++k) {
            image[k] = skewed ? special[static_cast<std::size_t>(byte(rng)) % special.size()]
                              : static_cast<std::uint8_t>(byte(rng));
        }
        const std::vector<std::uint8_t> before(image.get(), image.get() + sizeof(PresetImage));
        const std::span<const std::uint8_t> all(image.get(), sizeof(PresetImage));

        std::lock_guard lock(ModelMutex());
        for (int j = 0; j < OutputBlockCount; ++j) {
            CKTV_OutData& o = *out[static_cast<std::size_t>(j)];
            const auto block = all.subspan(1448 + 296 * static_cast<std::size_t>(j), 296);
            ASSERT_TRUE(o.LoadFromImage(block));
            ASSERT_EQ(o.IsMainChanged() | o.IsLimiterChanged() | o.IsMix1Changed() |
                          o.IsMix2Changed() | o.IsCrossoverChanged(),
                      0);
            for (int n = 0; n < o.GetFilterCount(); ++n) ASSERT_EQ(o.GetEq()[n]->IsChanged(), 0);
        }
        ASSERT_EQ(std::memcmp(before.data(), image.get(), before.size()), 0)
            << "loading changed the image";

        // What was loaded can be drawn, shown and packed back.
        CKTV_OutData& o = *out[static_cast<std::size_t>(round % OutputBlockCount)];
        o.UpdateCurve();
        (void)o.IsEqFlat();
        (void)o.GetLevelText();
        (void)o.GetDelayText();
        (void)o.GetLimitThresholdText();
        (void)o.GetLimitAttackText();
        (void)o.GetLimitReleaseText();
        (void)o.GetName();
        for (int n = 0; n < 31; ++n) (void)o.GetBand(n)->GetDescription();
        o.WriteAllToImage();
        ASSERT_NE(o.WriteCrossoverUnitFinal(), nullptr);
        ASSERT_NE(o.WriteBandUnit(round % 31, round % 37), nullptr);

        // Short and empty spans load nothing.
        ASSERT_FALSE(o.LoadFromImage(all.first(static_cast<std::size_t>(byte(rng)))));
    }
    DeviceOnline = 0;
}

}  // namespace
