/*
 * Builds the two kinds of login request and acts on their successful answer. Both factories fill a
 * body and pass it with their own path to the one private constructor. When the answer arrives,
 * the user id is settled first, then stored in the engine's user, and only then is the user's data
 * loaded with it.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLogin.h"

#include "frameworks/me-area/libs/network/RequestBody.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"

using zvnetwork_detail::setIfNotEmpty;

ZVServerRequestLogin::ZVServerRequestLogin(std::string path, core::Dictionary body)
    : ZVServerOperation(std::move(path), "POST", std::move(body)) {}

std::shared_ptr<ZVServerRequestLogin>
ZVServerRequestLogin::createWithEmailAndPassword(const std::string& email, const std::string& password) {
    core::Dictionary body;
    setIfNotEmpty(body, "email", email);
    setIfNotEmpty(body, "password", password);
    // The constructor is private, which std::make_shared cannot reach, so the object is created
    // with new inside this member function.
    return std::shared_ptr<ZVServerRequestLogin>(new ZVServerRequestLogin("/auth/login", std::move(body)));
}

std::shared_ptr<ZVServerRequestLogin>
ZVServerRequestLogin::createWithFacebookAccessToken(const std::string& accessToken) {
    core::Dictionary body{{"tokenType", "OAuth2.0"}};
    setIfNotEmpty(body, "accessToken", accessToken);
    return std::shared_ptr<ZVServerRequestLogin>(new ZVServerRequestLogin("/auth/loginFb", std::move(body)));
}

std::shared_ptr<ZVNSuccessResponse> ZVServerRequestLogin::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    auto response = std::make_shared<ZVNLoginSuccessResponse>(httpStatusCode, dictionary);
    auto engine = this->engine();
    // Engine and user may each be missing; the id then starts at 0, and only an id in the answer
    // can replace it.
    std::shared_ptr<ZVNetworkUser> user = engine ? engine->user() : nullptr;
    uint64_t globalUserId = user ? user->globalId() : 0;
    // An answer without "userId" leaves the id the user had.
    if (response->hasGlobalUserId()) {
        globalUserId = response->globalUserId();
        if (user) user->setGlobalId(globalUserId);
    }
    // Runs for each successful answer, with the new id or the one kept from before.
    loadUserDataForUserWithGlobalUserId(globalUserId);
    return response;
}

std::shared_ptr<ZVNErrorResponse> ZVServerRequestLogin::errorResponseForHTTPStatusCode(int httpStatusCode) {
    return std::make_shared<ZVNErrorResponse>(httpStatusCode, std::nullopt);
}
