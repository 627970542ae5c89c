#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <memory>

class ZVNLeaderboardExcerpt;

// The answer of a leaderboard call: the requested part of the list.
class ZVNLeaderboardSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNLeaderboardSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // Read only from an answer with status 200; none for any other 2xx.
    std::shared_ptr<ZVNLeaderboardExcerpt> leaderboardExerpt() const { return _leaderboardExerpt; }

private:
    std::shared_ptr<ZVNLeaderboardExcerpt> _leaderboardExerpt;
};
