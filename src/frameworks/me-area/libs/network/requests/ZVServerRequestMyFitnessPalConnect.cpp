/*
 * Sends the partner's authorization code as the single body field and wraps the answer in its own
 * response type.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestMyFitnessPalConnect.h"

#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"

ZVServerRequestMyFitnessPalConnect::ZVServerRequestMyFitnessPalConnect(const std::string& authorizationCode)
    : ZVServerOperation("/ext/mfp/connect", "POST",
                        core::Dictionary{{"authorizationCode", authorizationCode}}) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestMyFitnessPalConnect::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    // The status is passed on unchecked, unlike in the disconnect request, which accepts 200
    // alone.
    return std::make_shared<ZVNMyFitnessPalConnectResponse>(httpStatusCode, dictionary);
}
