/*
 * Turns the answer into a user object plus two flags, all set in the constructor. The user exists
 * in both branches, and the flag tells a user read from data from an empty one.
 */
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

ZVNLoadUserSuccessResponse::ZVNLoadUserSuccessResponse(int httpStatusCode,
                                                       std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const auto& answer = this->responseDictionary();
    // A null pointer stands for a missing body, so the lookups below need no separate branch for
    // it.
    const core::Dictionary* dictionary = answer ? &*answer : nullptr;
    if (const core::Dictionary* userData =
            NullBehaveLikeNil::dictionary(NullBehaveLikeNil::value(dictionary, "userData"))) {
        _user = std::make_shared<ZVNetworkUser>(*userData);
        _hasUserData = true;
    } else {
        // Keeps the promise that user() is not null; _hasUserData stays false.
        _user = std::make_shared<ZVNetworkUser>();
    }
    _dataChanged = NullBehaveLikeNil::boolValue(NullBehaveLikeNil::value(dictionary, "dataChanged"));
}
