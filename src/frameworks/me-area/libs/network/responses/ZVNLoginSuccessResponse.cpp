/*
 * Takes the user's id from the stored answer and notes whether the answer had one.
 */
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

ZVNLoginSuccessResponse::ZVNLoginSuccessResponse(int httpStatusCode,
                                                 std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const auto& dictionary = this->responseDictionary();
    // The presence flag is set apart from the number, so a "userId" that reads as 0 still differs
    // from a missing one, where both fields keep their defaults.
    if (dictionary && NullBehaveLikeNil::has(*dictionary, "userId")) {
        _hasGlobalUserId = true;
        _globalUserId = static_cast<uint64_t>(NullBehaveLikeNil::longLongValue(dictionary->at("userId")));
    }
}
