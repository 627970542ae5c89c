/*
 * Holds the landing-page query by value for as long as the operation lives, gives read-only access
 * to it and overrides how a successful answer becomes a response object.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPageRequest.h"

// POST "/leaderboard/<application>/landingPage" with the query's body; answers a
// ZVNLeaderboardLandingPageSuccessResponse.
class ZVServerRequestLeaderboardLandingPage : public ZVServerOperation {
public:
    explicit ZVServerRequestLeaderboardLandingPage(ZVNLeaderboardLandingPageRequest request);

    // The reference points into this operation, so it must not outlive it.
    const ZVNLeaderboardLandingPageRequest& request() const { return _request; }

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    const ZVNLeaderboardLandingPageRequest _request;
};
