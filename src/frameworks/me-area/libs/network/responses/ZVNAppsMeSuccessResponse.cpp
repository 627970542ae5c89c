/*
 * Reads the notifications and the promotion out of the answer once, at construction.
 */
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNAppsMeSuccessResponse::ZVNAppsMeSuccessResponse(int httpStatusCode,
                                                   std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // The "this->" is needed: the parameter of the same name was moved into the base class and no
    // longer holds the answer.
    const core::Dictionary* a = answer(this->responseDictionary());
    _notifications = recordList<ZVNetworkNotification>(a, "notifications");
    if (const core::Dictionary* promotion = object(a, "promotion")) _promotion.emplace(promotion);
}
