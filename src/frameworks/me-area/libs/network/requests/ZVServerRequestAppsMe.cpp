/*
 * Sends a GET without a body. On success the answer is parsed first, then its promotion is offered
 * to the token store, so a usable token is already stored when the response is returned.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestAppsMe.h"

#include "frameworks/me-area/libs/network/requests/CustomizationToken.h"
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"

ZVServerRequestAppsMe::ZVServerRequestAppsMe()
    : ZVServerOperation("/apps/me", "GET", std::nullopt) {}

std::shared_ptr<ZVNSuccessResponse> ZVServerRequestAppsMe::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    auto response = std::make_shared<ZVNAppsMeSuccessResponse>(httpStatusCode, dictionary);
    zvnetwork_detail::storeCustomizationTokenOfPromotion(response->promotion());
    return response;
}
