// Band gain words through the data objects: every word a band's gain field can hold, loaded into
// the output, music-input, microphone and effect channels and written back into the image twice,
// as a preset file save or a store to the processor does.
#include "PresetDataFixture.h"

#include "model/Effect_Data.h"
#include "model/KTV_OutData.h"
#include "model/MIC_InData.h"
#include "model/Music_InData.h"

#include <functional>
#include <string>

namespace {

using GainWriteBackTest = PresetDataTest;

constexpr int kWordCount = 65536;

// One kind of channel: how many band slots the image gives it, where slot s lives, and how its
// channels are loaded from an image and written back into CurrentImage.
struct BandKind {
    const char* name;
    int slotCount;
    std::function<BandRecord&(PresetImage&, int)> band;
    std::function<void(CKTV_Data&, const PresetImage&)> load;
    std::function<void(CKTV_Data&)> write;
};

std::vector<BandKind> Kinds() {
    return {
        {"output", 8 * 31,
         [](PresetImage& im, int s) -> BandRecord& { return im.outputs[s / 31].bands[s % 31]; },
         [](CKTV_Data& d, const PresetImage& im) {
             for (int j = 0; j < 8; ++j) d.GetOutput(j)->LoadFromImage(im.outputs[j]);
         },
         [](CKTV_Data& d) {
             for (int j = 0; j < 8; ++j) d.GetOutput(j)->WriteAllToImage();
         }},
        {"music input", 4 * 31,
         [](PresetImage& im, int s) -> BandRecord& { return im.inputs[s / 31].bands[s % 31]; },
         [](CKTV_Data& d, const PresetImage& im) {
             for (int i = 0; i < 4; ++i) d.GetMusicIn(i)->LoadFromImage(&im.inputs[i]);
         },
         [](CKTV_Data& d) {
             for (int i = 0; i < 4; ++i) d.GetMusicIn(i)->WriteAllToImage();
         }},
        {"microphone", CMIC_InData::kBandCount,
         [](PresetImage& im, int s) -> BandRecord& { return im.mic.bands[s]; },
         [](CKTV_Data& d, const PresetImage& im) { d.GetMicIn(0)->LoadFromImage(&im.mic); },
         [](CKTV_Data& d) { d.GetMicIn(0)->WriteAllToImage(); }},
        {"effect", CEffect_Data::kBandCount,
         [](PresetImage& im, int s) -> BandRecord& { return im.effect.bands[s]; },
         [](CKTV_Data& d, const PresetImage& im) { d.GetEffectData()->LoadFromImage(&im.effect); },
         [](CKTV_Data& d) { d.GetEffectData()->WriteAllToImage(); }},
    };
}

// The words that changed, as "before->after" texts (the first few) and their count.
struct Changes {
    int count = 0;
    std::string first;
    void Add(int from, int to) {
        if (++count <= 8) first += " " + std::to_string(from) + "->" + std::to_string(to);
    }
};

// Every gain word, in every kind of channel, comes back unchanged from a load and write-back, and
// again from a second one: a preset loaded and saved any number of times holds what it held.
// Words outside the processor's range (codes 80-320, words 480-720) are kept as they are too; the
// panels offer to restore the default data when they show one.
TEST_F(GainWriteBackTest, EveryGainWordSurvivesTwoLoadAndWriteBackPasses) {
    for (const BandKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Changes firstPass, secondPass;
        auto image = std::make_unique<PresetImage>();
        auto written = std::make_unique<PresetImage>();
        for (int base = 0; base < kWordCount; base += kind.slotCount) {
            *image = PresetImage{};
            for (int s = 0; s < kind.slotCount; ++s) {
                BandRecord& b = kind.band(*image, s);
                b.frequency.set(1000);
                b.gain.set(static_cast<std::uint16_t>((base + s) % kWordCount));
                b.qCode.set(52);
                b.slope = 2;
            }
            {
                std::lock_guard lock(ModelMutex());
                CurrentImage = *image;
            }
            kind.load(*data, *image);
            kind.write(*data);
            {
                std::lock_guard lock(ModelMutex());
                *written = CurrentImage;
            }
            kind.load(*data, *written);
            kind.write(*data);

            std::lock_guard lock(ModelMutex());
            for (int s = 0; s < kind.slotCount && base + s < kWordCount; ++s) {
                const int word = kind.band(*image, s).gain.get();
                const int once = kind.band(*written, s).gain.get();
                const int twice = kind.band(CurrentImage, s).gain.get();
                if (once != word) firstPass.Add(word, once);
                if (twice != once) secondPass.Add(once, twice);
            }
        }
        EXPECT_EQ(firstPass.count, 0) << "first pass:" << firstPass.first;
        EXPECT_EQ(secondPass.count, 0) << "second pass:" << secondPass.first;
    }
    EXPECT_TRUE(Next().IsStatusPoll());  // loading and writing back queue nothing
}

}  // namespace
