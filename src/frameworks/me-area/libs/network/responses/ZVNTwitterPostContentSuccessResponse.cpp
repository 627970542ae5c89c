/*
 * Takes the text to post from the stored answer.
 */
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNTwitterPostContentSuccessResponse::ZVNTwitterPostContentSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // The result is an optional, so callers must check that there is a text before they use it.
    _message = optionalText(answer(this->responseDictionary()), "message");
}
