/*
 * Posts a leaderboard query whose application and leaderboard names form the path and whose
 * parameters form the body.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboard.h"

#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

#include "core/Format.h"

// The base is initialized before _request, so path and body are read before the query is moved
// from; keep the move in the member.
ZVServerRequestLeaderboard::ZVServerRequestLeaderboard(ZVNLeaderboardRequest request)
    : ZVServerOperation(
          core::format("/leaderboard/%@/%@/statistics", request.application(), request.leaderboard()), "POST",
          request.requestParameters())
    , _request(std::move(request)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestLeaderboard::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNLeaderboardSuccessResponse>(httpStatusCode, dictionary);
}
