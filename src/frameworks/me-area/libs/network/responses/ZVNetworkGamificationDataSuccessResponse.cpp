/*
 * Reads the service's time and two lists of gamification records from one answer.
 */
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkGamificationDataSuccessResponse::ZVNetworkGamificationDataSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Dictionary* a = answer(this->responseDictionary());
    _now = serverDate(a, "now");
    // Badges and records share one record type and one reader; just the key tells them apart, so a
    // record does not show by its type which list it came from.
    _badges = ZVNetworkGamificationData::listFromAnswer(a, "badges");
    _records = ZVNetworkGamificationData::listFromAnswer(a, "records");
}
