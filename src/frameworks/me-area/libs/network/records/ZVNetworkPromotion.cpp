/*
 * Fills a promotion from a service dictionary; absent nested objects leave their fields none.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkPromotion.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkPromotion::ZVNetworkPromotion(const core::Dictionary* d) {
    if (has(d, "campaignId")) _campaignId = NullBehaveLikeNil::intValue(at(d, "campaignId"));
    // Assigned by value, since the record keeps a Dictionary of its own and not a pointer into the
    // answer.
    if (const core::Dictionary* features = object(d, "features")) _features = *features;
    _validTo = serverDate(d, "validTo");
    readInt(d, "statusCode", _statusCode);
    readText(d, "welcomeMessage", _welcomeMessage);
    readText(d, "customizationToken", _customizationToken);
    if (const core::Dictionary* branding = object(d, "branding")) _branding.emplace(branding);
}
