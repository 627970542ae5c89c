/*
 * Posts an access token and, when the login succeeds, copies the global id from the answer to the
 * engine's current user. This happens while the response is being built, so the id is in place
 * before the response is returned.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestFacebookLogin.h"

#include "frameworks/me-area/libs/network/RequestBody.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"

namespace {

core::Dictionary loginBody(const std::string& accessToken) {
    // The token type is sent even when the access token is empty and left out.
    core::Dictionary body{{"tokenType", "OAuth2.0"}};
    zvnetwork_detail::setIfNotEmpty(body, "accessToken", accessToken);
    return body;
}

} // namespace

ZVServerRequestFacebookLogin::ZVServerRequestFacebookLogin(const std::string& accessToken)
    : ZVServerOperation("/auth/loginFb", "POST", loginBody(accessToken)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestFacebookLogin::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    auto response = std::make_shared<ZVNLoginSuccessResponse>(httpStatusCode, dictionary);
    auto engine = this->engine();
    // Without an engine, a user or an id in the answer, nothing is written and any existing id
    // stays.
    if (std::shared_ptr<ZVNetworkUser> user = engine ? engine->user() : nullptr;
        user && response->hasGlobalUserId()) {
        user->setGlobalId(response->globalUserId());
    }
    return response;
}

std::shared_ptr<ZVNErrorResponse>
ZVServerRequestFacebookLogin::errorResponseForHTTPStatusCode(int httpStatusCode) {
    // The error keeps the status code only; no dictionary is passed to it.
    return std::make_shared<ZVNErrorResponse>(httpStatusCode, std::nullopt);
}
