/*
 * Fills a training plan record from a service dictionary; the two ids stay none when their keys
 * are missing, while the status has no such state.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkMeTrainingPlan.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkMeTrainingPlan::ZVNetworkMeTrainingPlan(const core::Dictionary* d) {
    if (has(d, "id")) _trainingsPlanId = NullBehaveLikeNil::intValue(at(d, "id"));
    if (has(d, "referenceId")) _referenceId = NullBehaveLikeNil::longLongValue(at(d, "referenceId"));
    readInt(d, "statusId", _statusId);
}
