// The fixed set-up of the channels the three routes build.
#include "model/KTV_Route.h"

#include "model/Globals.h"
#include "model/SpeakerTypeTable.h"

#include <QString>

namespace {

using platform::RGB;

// Row i of the table belongs to output i: the constructor reads both by the same index, so moving
// a row moves its name, colour and handle kind to another output.
struct OutputSetup {
    const char* name;
    platform::COLORREF color;
    int hpfHandleKind;  // replaced at once by the kind of the output's speaker position
};

constexpr std::array<OutputSetup, OutputBlockCount> kOutputs{{
    {"FL", RGB(255, 0, 0), 11},
    {"FR", RGB(0, 192, 0), 10},
    {"SL", RGB(128, 128, 192), 9},
    {"SR", RGB(255, 64, 255), 11},
    {"Center", RGB(0, 192, 192), 10},
    {"ULF", RGB(192, 168, 0), 9},
    {"", RGB(125, 128, 0), 9},
    {"", RGB(0, 0, 255), 9},
}};

constexpr std::array<platform::COLORREF, InputSlotCount> kMusicColors{
    RGB(0, 255, 255), RGB(223, 18, 123), RGB(2, 123, 192), RGB(255, 255, 0)};

// Level code of music input 1 at start (-15 dB); the others keep the channel default.
constexpr int kFirstMusicLevel = 450;

}  // namespace

CKTV_MicRoute::CKTV_MicRoute() {
    CMIC_InData& mic = m_channels[0];
    mic.SetName(QStringLiteral("Mic 1"));
    mic.SetCurveColor(RGB(255, 128, 51));
    mic.SetCurveArgb(MicCurveArgb[0]);
    mic.SetMicIndex(0);
    // The count is the number of the last band, not how many there are: 8 builds bands 0 to 8, the
    // nine of kBandCount.
    mic.BuildBands(8, MicCrossoverUnit);
}

CKTV_MusicRoute::CKTV_MusicRoute() {
    for (int i = 0; i < kCount; ++i) {
        CMusic_InData& input = m_channels[static_cast<std::size_t>(i)];
        input.SetName(QStringLiteral("Music %1").arg(i + 1));
        input.SetCurveColor(kMusicColors[static_cast<std::size_t>(i)]);
        input.SetCurveArgb(MusicCurveArgb[static_cast<std::size_t>(i)]);
        // With 600 as 0 dB and steps of 0.1 dB, 450 gives (450 - 600) / 10 = -15 dB.
        if (i == 0) input.SetLevel(kFirstMusicLevel);
        input.SetInputIndex(i);
        // Here 30 is again the last band number, giving bands 0 to 30, and the two crossover
        // filters follow them.
        input.BuildBands(30, InputCrossoverUnit);
        if (i != 0) input.SetDisplayFlag(0);
    }
}

CKTV_OutRoute::CKTV_OutRoute() {
    for (int i = 0; i < kCount; ++i) {
        const OutputSetup& setup = kOutputs[static_cast<std::size_t>(i)];
        CKTV_OutData& output = m_channels[static_cast<std::size_t>(i)];
        output.SetName(QString::fromLatin1(setup.name));
        output.SetCurveColor(setup.color);
        output.SetCurveArgb(OutputCurveArgb[static_cast<std::size_t>(i)]);
        output.BuildEq(setup.hpfHandleKind);
        // Comes after BuildEq because it replaces the handle kind BuildEq was just given; in the
        // other order the kind from the table would stay.
        output.ApplySpeakerType(GetChannelSpeakerType(i));
        output.SetChannelIndex(i);
    }
}
