/*
 * Sends the bodiless unlink request and wraps its answer in the plain success response.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestMyFitnessPalDisconnect.h"

#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

ZVServerRequestMyFitnessPalDisconnect::ZVServerRequestMyFitnessPalDisconnect()
    : ZVServerOperation("/ext/mfp/disconnect", "POST", std::nullopt) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestMyFitnessPalDisconnect::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    // Other success codes count as no answer here: a 204, for example, gives a null pointer, which
    // callers must expect.
    if (httpStatusCode != 200) return nullptr;
    return std::make_shared<ZVNSuccessResponse>(httpStatusCode, dictionary);
}
