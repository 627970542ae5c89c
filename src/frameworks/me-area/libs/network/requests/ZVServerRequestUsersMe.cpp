/*
 * Asks for the logged-in user's news, with the constructor choosing between a plain GET and a POST
 * that carries the last route sync time. Both forms share one answer type, and reading the answer
 * has a side effect: it stores a token.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUsersMe.h"

#include "frameworks/me-area/libs/network/DateServerTimestamp.h"
#include "frameworks/me-area/libs/network/requests/CustomizationToken.h"
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"

ZVServerRequestUsersMe::ZVServerRequestUsersMe()
    : ZVServerOperation("/users/me", "GET", std::nullopt) {}

ZVServerRequestUsersMe::ZVServerRequestUsersMe(core::Date lastRouteSyncCompletedAt)
    : ZVServerOperation("/users/me", "POST",
                        core::Dictionary{{"routesUpdatedAt", DateServerTimestamp::serverTimestampString(
                                                                 lastRouteSyncCompletedAt)}}) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestUsersMe::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    auto response = std::make_shared<ZVNUsersMeSuccessResponse>(httpStatusCode, dictionary);
    // Runs while the response is being built, so the token is handled before the caller sees the
    // answer.
    zvnetwork_detail::storeCustomizationTokenOfPromotion(response->promotion());
    return response;
}
