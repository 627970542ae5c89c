/*
 * Loads one profile by id and, if it belongs to the engine's current user, copies it there before
 * returning the response.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGetUserInfo.h"

#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"

#include "core/Format.h"

ZVServerRequestGetUserInfo::ZVServerRequestGetUserInfo(uint64_t globalId)
    : ZVServerOperation(core::format("/users/%lld", static_cast<long long>(globalId)), "GET", std::nullopt)
    , _globalId(globalId) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestGetUserInfo::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    auto response = std::make_shared<ZVNLoadUserSuccessResponse>(httpStatusCode, dictionary);
    // The id comes from the request, not the answer, so the response's user has it even when no
    // profile came back.
    response->user()->setGlobalId(_globalId);
    auto engine = this->engine();
    // Read when the answer arrives: if the engine's user has changed meanwhile, the id comparison
    // below keeps this profile out of it.
    std::shared_ptr<ZVNetworkUser> user = engine ? engine->user() : nullptr;
    // An answer without a profile has nothing to take over.
    if (user && response->hasUserData() && user->globalId() == _globalId) {
        user->takeOverProfileOf(*response->user());
    }
    return response;
}
