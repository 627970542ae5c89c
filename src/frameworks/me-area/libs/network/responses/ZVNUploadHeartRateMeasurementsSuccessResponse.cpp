/*
 * Collects a short summary for each measurement group in the answer: its date, id and time of
 * update. The whole list is built in the constructor.
 */
#include "frameworks/me-area/libs/network/responses/ZVNUploadHeartRateMeasurementsSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNUploadHeartRateMeasurementsSuccessResponse::ZVNUploadHeartRateMeasurementsSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Array* groups = list(answer(this->responseDictionary()), "measureGroups");
    // Without a list the summaries stay empty.
    if (!groups) return;
    for (const core::Value& element : *groups) {
        const core::Dictionary* group = NullBehaveLikeNil::dictionary(element);
        // Skipped elements leave no gap: an object, a number and an object give two summaries, so
        // positions need not match those in the answer.
        if (!group) continue;
        ZVNHeartRateMeasurementSummary summary;
        summary.setDate(serverDate(group, "date"));
        summary.setServerId(NullBehaveLikeNil::intValue(at(group, "id")));
        summary.setUpdatedAt(serverDate(group, "updatedAt"));
        _measureSummaries.push_back(summary);
    }
}
