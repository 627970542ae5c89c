#pragma once
#include "core/Value.h"

#include <memory>

class ZVNLeaderboardExcerpt;
class ZVNLeaderboardLandingPage;
class ZVNLeaderboardSlot;

// Reads the leaderboard answers leniently: a missing key leaves its field at the default,
// and values of the wrong kind read as absent.
struct ZVNLeaderboardResponseParser {
    // {"totalEntries": n, "entries": [slot...]}. Never none: anything but an object reads as
    // an empty excerpt. Entries that are no slot are skipped.
    static std::shared_ptr<ZVNLeaderboardExcerpt> parseLeaderboardExcerpt(const core::Value& dictionary);
    // None unless the value is an object.
    static std::shared_ptr<ZVNLeaderboardSlot> parseLeaderboardSlot(const core::Value& dictionary);
    // {"repetitions": {"entries": [...]}, "maxRepetitions": {"entries": [...]}}; none unless
    // the value is an object.
    static std::shared_ptr<ZVNLeaderboardLandingPage>
    parseLeaderboardLandingPage(const core::Value& dictionary);
};
