/*
 * Couples a leaderboard query with the operation that posts it, keeping the query so that the
 * holder of the operation can see what was asked.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardRequest.h"

// POST "/leaderboard/<application>/<leaderboard>/statistics" with the query's body; answers
// a ZVNLeaderboardSuccessResponse.
class ZVServerRequestLeaderboard : public ZVServerOperation {
public:
    explicit ZVServerRequestLeaderboard(ZVNLeaderboardRequest request);

    const ZVNLeaderboardRequest& request() const { return _request; }

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    // Const, so it stays in step with the path and body taken from it at construction.
    const ZVNLeaderboardRequest _request;
};
