/*
 * Posts a single identifier to the service and wraps the answer in a credentials-check response.
 * The body is built by a free function because the base operation needs it before this object is
 * constructed.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestCheckUserExist.h"

#include "frameworks/me-area/libs/network/RequestBody.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"

namespace {

core::Dictionary checkBody(const std::string& email, const std::string& facebookUserId) {
    core::Dictionary body;
    if (!email.empty()) {
        body["email"] = email;
    } else {
        // Reached only without an e-mail. With both texts empty nothing is added, and the request
        // is still created.
        zvnetwork_detail::setIfNotEmpty(body, "fbUserId", facebookUserId);
    }
    return body;
}

} // namespace

ZVServerRequestCheckUserExist::ZVServerRequestCheckUserExist(const std::string& email,
                                                             const std::string& facebookUserId)
    : ZVServerOperation("/auth/checkUserExist", "POST", checkBody(email, facebookUserId)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestCheckUserExist::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNCheckUserCredentialsSuccessResponse>(httpStatusCode, dictionary);
}
