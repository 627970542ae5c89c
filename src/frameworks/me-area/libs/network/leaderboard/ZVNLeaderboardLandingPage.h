#pragma once
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

// The two short lists the service composes for the user's leaderboard tab.
class ZVNLeaderboardLandingPage {
public:
    // The record list ("max_repetitions").
    const ZVNLeaderboardSlots& recordSlots() const { return _recordSlots; }
    void setRecordSlots(ZVNLeaderboardSlots slots) { _recordSlots = std::move(slots); }
    // The repetitions list.
    const ZVNLeaderboardSlots& repetitionSlots() const { return _repetitionSlots; }
    void setRepetitionSlots(ZVNLeaderboardSlots slots) { _repetitionSlots = std::move(slots); }

private:
    ZVNLeaderboardSlots _recordSlots;
    ZVNLeaderboardSlots _repetitionSlots;
};
