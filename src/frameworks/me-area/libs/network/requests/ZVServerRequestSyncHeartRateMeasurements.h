#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <vector>

// POST "/users/heartrate/sync": the measurements changed since a date, deleting the given
// ones on the service. {"lastUpdatedAt": milliseconds text} only with a date,
// {"measurementsToBeDeleted": ["%d" texts]} only with ids.
class ZVServerRequestSyncHeartRateMeasurements : public ZVServerOperation {
public:
    ZVServerRequestSyncHeartRateMeasurements(std::optional<core::Date> lastUpdatedAt,
                                             const std::vector<int64_t>& measurementsServerIdsToBeDeleted);

    // A ZVNSyncHeartRateMeasurementsSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
