/*
 * Holds the shared link-forming state and finds the first unused link group.
 */
#include "panels/LinkBookkeeping.h"

int LinkForming = 0;
int LinkLeader = -1;

int CLinkBookkeeping::FindFreeLinkGroup() const {
    for (int g = 0; g < kLinkGroupCount; ++g) {
        if (m_LinkGroupUsed[static_cast<std::size_t>(g)] == 0) return g;
    }
    return 0;
}
