/*
 * Reads the new user's id from the stored answer in one step.
 */
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

ZVNRegisterSuccessResponse::ZVNRegisterSuccessResponse(int httpStatusCode,
                                                       std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const auto& dictionary = this->responseDictionary();
    // A missing body is passed on as a null dictionary and ends as id 0. There is no presence flag
    // here, so 0 is the sign for no id.
    _globalUserId = static_cast<uint64_t>(NullBehaveLikeNil::longLongValue(
        NullBehaveLikeNil::value(dictionary ? &*dictionary : nullptr, "userId")));
}
