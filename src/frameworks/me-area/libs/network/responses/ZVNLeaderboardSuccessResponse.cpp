/*
 * Builds the leaderboard excerpt while the response is constructed: the base class stores status
 * and body, then the parser turns the stored body into the excerpt.
 */
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"

ZVNLeaderboardSuccessResponse::ZVNLeaderboardSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // Any other status leaves the excerpt pointer null, so callers must test it.
    if (httpStatusCode != 200) return;
    const auto& dictionary = this->responseDictionary();
    // A missing body reaches the parser as an empty value, not as a skipped call.
    _leaderboardExerpt = ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(
        dictionary ? core::Value(*dictionary) : core::Value());
}
