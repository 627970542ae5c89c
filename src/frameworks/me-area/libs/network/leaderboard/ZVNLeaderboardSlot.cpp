/*
 * Formats a slot as one line of text; the score gets two decimals, so 12.5 reads "12.50".
 */
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include "core/Format.h"

std::string ZVNLeaderboardSlot::description() const {
    return core::format("ZVNLeaderboardSlot - entryNumber: %d, globalUserId: %lld, rank: %d, name: %@, "
                        "score: %0.2f, avatarUrl: %@",
                        _entryNumber, static_cast<long long>(_globalUserId), _rank, _name,
                        static_cast<double>(_score), _avatarUrl);
}
