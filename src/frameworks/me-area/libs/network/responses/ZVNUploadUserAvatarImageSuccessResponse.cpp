/*
 * Takes the address of the uploaded picture from the stored answer.
 */
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

ZVNUploadUserAvatarImageSuccessResponse::ZVNUploadUserAvatarImageSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // Kept as an optional text, exactly as read; it is not checked for being a well-formed
    // address.
    _avatarUrl =
        zvnetwork_detail::optionalText(zvnetwork_detail::answer(this->responseDictionary()), "avatarUrl");
}
