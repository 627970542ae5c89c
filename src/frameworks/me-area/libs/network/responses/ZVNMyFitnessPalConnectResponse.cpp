/*
 * Reduces the answer to one success flag, taken from the status code inside the body.
 */
#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNMyFitnessPalConnectResponse::ZVNMyFitnessPalConnectResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // This code is separate from the HTTP status: an answer with HTTP 200 and "statusCode" 5 gives
    // false.
    _connectSuccess = NullBehaveLikeNil::intValue(at(answer(this->responseDictionary()), "statusCode")) == 0;
}
