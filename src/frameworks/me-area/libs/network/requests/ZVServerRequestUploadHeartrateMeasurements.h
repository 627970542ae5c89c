#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>
#include <vector>

class ZVNetworkHeartRateMeasurement;

// POST "/users/<id>/heartrate" with {"measureGroups": one group per measurement}.
class ZVServerRequestUploadHeartrateMeasurements : public ZVServerOperation {
public:
    ZVServerRequestUploadHeartrateMeasurements(
        const std::vector<ZVNetworkHeartRateMeasurement>& heartrateMeasurementDataArray,
        int64_t globalUserId);

    // {"date": milliseconds text, "measures": {...}} of one measurement.
    static core::Dictionary measureGroupForMeasurement(const ZVNetworkHeartRateMeasurement& measurement);

    // A ZVNUploadHeartRateMeasurementsSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
