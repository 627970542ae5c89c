/*
 * Builds the request body for a gamification sync.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationRequestParameter.h"

#include "frameworks/me-area/libs/network/DateServerTimestamp.h"

core::Dictionary ZVNetworkGamificationRequestParameter::dictionary() const {
    core::Dictionary d;
    // Without a date the key is left out entirely, not sent with a null.
    if (_lastUpdatedAt) d["lastUpdatedAt"] = DateServerTimestamp::serverTimestampString(*_lastUpdatedAt);
    return d;
}
