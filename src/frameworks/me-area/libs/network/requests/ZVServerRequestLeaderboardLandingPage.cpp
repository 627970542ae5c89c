/*
 * Posts a landing-page query for one application; only the application goes into the path, the
 * rest travels as body parameters.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboardLandingPage.h"

#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"

#include "core/Format.h"

// Path and body read the argument while the base is initialized; the move into the member comes
// after and must stay last.
ZVServerRequestLeaderboardLandingPage::ZVServerRequestLeaderboardLandingPage(
    ZVNLeaderboardLandingPageRequest request)
    : ZVServerOperation(core::format("/leaderboard/%@/landingPage", request.application()), "POST",
                        request.requestParameters())
    , _request(std::move(request)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestLeaderboardLandingPage::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNLeaderboardLandingPageSuccessResponse>(httpStatusCode, dictionary);
}
