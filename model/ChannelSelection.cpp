/*
 * Holds the one shared selection; Reset leaves nothing selected and all flags clear.
 */
#include "model/ChannelSelection.h"

#include <algorithm>
#include <iterator>

CChannelSelection ChannelSelection{};

void CChannelSelection::Reset() {
    selected = -1;
    std::fill(std::begin(flags), std::end(flags), 0);
}
