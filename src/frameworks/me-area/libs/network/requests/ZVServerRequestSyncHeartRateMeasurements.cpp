/*
 * Builds the sync request for heart-rate measurements from an optional date and a list of server
 * ids, and wraps the answer in its own response type. Both parts are optional, so with neither of
 * them the body is an empty dictionary, not a missing one.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncHeartRateMeasurements.h"

#include "frameworks/me-area/libs/network/responses/ZVNSyncHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"

#include "core/Format.h"

namespace {

core::Dictionary syncBody(std::optional<core::Date> lastUpdatedAt, const std::vector<int64_t>& ids) {
    core::Dictionary body;
    if (lastUpdatedAt) {
        // Multiplying before the fraction is cut keeps the milliseconds: 1.5 seconds become
        // "1500", not "1000".
        long long ms = zvnetwork_detail::truncatedWhole(lastUpdatedAt->timeIntervalSince1970() * 1000.0);
        body["lastUpdatedAt"] = core::format("%lld", ms);
    }
    // No ids means no key at all, so the service never sees an empty list of deletions.
    if (!ids.empty()) {
        core::Array texts;
        for (int64_t id : ids)
            texts.emplace_back(core::format("%d", static_cast<int32_t>(id)));
        body["measurementsToBeDeleted"] = std::move(texts);
    }
    return body;
}

} // namespace

ZVServerRequestSyncHeartRateMeasurements::ZVServerRequestSyncHeartRateMeasurements(
    std::optional<core::Date> lastUpdatedAt, const std::vector<int64_t>& measurementsServerIdsToBeDeleted)
    : ZVServerOperation("/users/heartrate/sync", "POST",
                        syncBody(lastUpdatedAt, measurementsServerIdsToBeDeleted)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestSyncHeartRateMeasurements::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNSyncHeartRateMeasurementsSuccessResponse>(httpStatusCode, dictionary);
}
