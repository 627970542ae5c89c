/*
 * Fills a competition record from a service dictionary, leaving the id none when the key is
 * missing.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkMeCompetition.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkMeCompetition::ZVNetworkMeCompetition(const core::Dictionary* d) {
    if (has(d, "id")) _competitionId = NullBehaveLikeNil::longLongValue(at(d, "id"));
    readInt(d, "statusId", _statusId);
}
