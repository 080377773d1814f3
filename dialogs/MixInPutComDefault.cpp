// The input mixer page: the default mix an output gets when its speaker position changes.
#include "controls/skin/BitmapSlider.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "dialogs/MixInPutCom.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

constexpr int kFull = 100;
constexpr int kHalf = 50;

}  // namespace

// Left positions take high-level inputs 1 and 7, right ones 2 and 8, the rear pairs 3 or 4 with
// 7 or 8; the centre takes both sides at half level and the subwoofer both at full level.
std::optional<std::array<int, CMixInPutCom::kInputCount>> CMixInPutCom::DefaultMixRow(int type) {
    if (type < 0 || type > 24) return std::nullopt;
    std::array<int, kInputCount> row{};
    auto set = [&row](std::initializer_list<int> inputs, int level) {
        for (int k : inputs) row[k - 1] = level;
    };
    if (type == 0) {
        // no position: every input 0
    } else if (type <= 6) {  // front left
        set({1, 7}, kFull);
    } else if (type <= 12) {  // front right
        set({2, 8}, kFull);
    } else if (type <= 15) {  // rear left
        set({3, 7}, kFull);
    } else if (type <= 18) {  // rear right
        set({4, 8}, kFull);
    } else if (type <= 21) {  // centre
        set({1, 2, 7, 8}, kHalf);
    } else if (type == 22) {  // left subwoofer
        set({1, 7}, kFull);
    } else if (type == 23) {  // right subwoofer
        set({2, 8}, kFull);
    } else {  // subwoofer
        set({1, 2, 7, 8}, kFull);
    }
    return row;
}

void CMixInPutCom::ApplyDefaultMix(int o, int t) {
    if (o < 0 || o >= OutputBlockCount) return;  // no such output: nothing to give a mix

    // A position the table does not know keeps the levels the page holds.
    if (const auto row = DefaultMixRow(t)) m_nMixLevel = *row;

    m_pCurOutput = m_pKTVData ? m_pKTVData->GetOutput(o) : nullptr;

    for (int k = 1; k <= kInputCount; ++k) {
        const int i = k - 1;
        const int v = m_nMixLevel[i];
        if (m_spinMix[i]) m_spinMix[i]->SetPos(v);  // the answer to a refused level is not used
        if (m_editMix[i]) m_editMix[i]->SetValue(v);
        const int shown = std::clamp(v, 0, kLevelMax);
        if (m_sliderMix[i]) m_sliderMix[i]->SetValue(shown);
        if (m_sliderIdle[i]) m_sliderIdle[i]->SetValue(shown);
        CopyEditTextToLabel(k);

        // The record only: the change scan packs it into the image as it sends it. The image is
        // what the processor was read or written to hold, and a read-back under way fills it.
        if (m_pCurOutput) m_pCurOutput->SetMixIn(k, static_cast<std::uint8_t>(v & 0xFF));
    }
}
