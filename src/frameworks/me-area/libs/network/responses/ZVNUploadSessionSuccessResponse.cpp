#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNUploadSessionSuccessResponse::ZVNUploadSessionSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    readLongLong(answer(this->responseDictionary()), "runSessionId", _globalSessionId);
}
