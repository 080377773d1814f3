/*
 * Sorts the twelve channels into six groups by speaker type and works out from each group's size
 * whether it can be linked. Build clears the record, makes one pass over the channels that fills
 * the lists and counts, then turns the counts into flags and, for the two front groups, a mode.
 * The counts live only inside Build, so a change of type needs a whole new Build, which also puts
 * a flag the panel had switched to 1 back to 0 or -1.
 */
#include "model/OutputGroupLayout.h"

#include <QWidget>
#include <algorithm>
#include <iterator>

#include "model/SpeakerTypeTable.h"

COutputGroupLayout OutputGroupLayout{};

namespace {

// A front group collects its member types as well; members past the third are listed but their
// types are not kept (the group then has too many members to be linked anyway).
void AddFrontMember(int* list, int* types, int* count, int channel, int type) {
    // Indexed by channel, not packed: channels 2 and 5 fill entries 2 and 5 and leave -1 between
    // them.
    list[channel] = channel;
    // The count runs on past the array's end, so that four members are told apart from three.
    if (*count < kFrontGroupTypes) types[*count] = type;
    ++*count;
}

}  // namespace

void COutputGroupLayout::Reset() {
    centreFlag = frontLeftFlag = frontLeftMode = frontRightFlag = frontRightMode = -1;
    rearLeftFlag = rearRightFlag = minusFlag = -1;
    std::fill(std::begin(frontLeftTypes), std::end(frontLeftTypes), -1);
    std::fill(std::begin(frontRightTypes), std::end(frontRightTypes), -1);
    for (int* list :
         {centreList, frontLeftList, frontRightList, rearLeftList, rearRightList, minusList}) {
        std::fill(list, list + kGroupChannels, -1);
    }
}

void COutputGroupLayout::SetGroupFlag(int* flag, int count) {
    *flag = (count == 2 || count == 3) ? 0 : -1;
}

// With tweeter 1 and woofer 3, types 1 and 3 give mode 2, 1 and 5 give 1, and 3 and 5 give 3. Any
// other count than 2 or 3 leaves the mode alone, so it relies on Reset's -1.
void COutputGroupLayout::SetFrontMode(int* flag, int* mode, const int* types, int count,
                                      int tweeter, int woofer) {
    if (count == 2) {
        *flag = 0;
        const bool hasTweeter = types[0] == tweeter || types[1] == tweeter;
        const bool hasWoofer = types[0] == woofer || types[1] == woofer;
        *mode = hasTweeter ? (hasWoofer ? 2 : 1) : 3;
    } else if (count == 3) {
        *flag = 0;
        *mode = 4;
    } else {
        *flag = -1;
    }
}

void COutputGroupLayout::Build(QWidget* window) {
    // Must come first: the pass below writes only the entries of member channels, so old members
    // would otherwise linger.
    Reset();
    int centre = 0, frontLeft = 0, frontRight = 0, rearLeft = 0, rearRight = 0, minus = 0;
    for (int k = 0; k < kGroupChannels; ++k) {
        const int t = GetChannelSpeakerType(k);
        // Types outside these ranges join no group. The start-up types 6, 12, 15, 18, 22, 23 put
        // just channels 4 and 5 in a group, which sets minusFlag to 0.
        if (t >= 1 && t <= 5) {
            AddFrontMember(frontLeftList, frontLeftTypes, &frontLeft, k, t);
        } else if (t >= 7 && t <= 11) {
            AddFrontMember(frontRightList, frontRightTypes, &frontRight, k, t);
        } else if (t == 13 || t == 14) {
            rearLeftList[k] = k;
            ++rearLeft;
        } else if (t == 16 || t == 17) {
            rearRightList[k] = k;
            ++rearRight;
        } else if (t == 19 || t == 20) {
            centreList[k] = k;
            ++centre;
        } else if (t == 22 || t == 23) {
            minusList[k] = k;
            ++minus;
        }
    }
    SetGroupFlag(&centreFlag, centre);
    SetGroupFlag(&rearLeftFlag, rearLeft);
    SetGroupFlag(&rearRightFlag, rearRight);
    SetGroupFlag(&minusFlag, minus);
    // Right-hand types are the left-hand ones plus 6, hence 7 and 9 for 1 and 3.
    SetFrontMode(&frontLeftFlag, &frontLeftMode, frontLeftTypes, frontLeft, 1, 3);
    SetFrontMode(&frontRightFlag, &frontRightMode, frontRightTypes, frontRight, 7, 9);
    if (window != nullptr) window->hide();
}
