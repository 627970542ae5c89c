/*
 * Takes the address and the message text from the answer, each independently of the other.
 */
#include "frameworks/me-area/libs/network/responses/ZVNGooglePlusPostContentSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNGooglePlusPostContentSuccessResponse::ZVNGooglePlusPostContentSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // Reads the base class's dictionary, because the parameter was moved from above.
    const core::Dictionary* a = answer(this->responseDictionary());
    _serverURLString = optionalText(a, "url");
    _message = optionalText(a, "message");
}
