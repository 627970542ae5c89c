#pragma once
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include <cstdint>

// A part of a ranked list as the service answered it: the requested slots, in the answer's
// order, and the length of the whole list.
class ZVNLeaderboardExcerpt {
public:
    int32_t totalEntries() const { return _totalEntries; }
    void setTotalEntries(int32_t totalEntries) { _totalEntries = totalEntries; }
    const ZVNLeaderboardSlots& requestedSlots() const { return _requestedSlots; }
    void setRequestedSlots(ZVNLeaderboardSlots slots) { _requestedSlots = std::move(slots); }

private:
    int32_t _totalEntries = 0;
    ZVNLeaderboardSlots _requestedSlots;
};
