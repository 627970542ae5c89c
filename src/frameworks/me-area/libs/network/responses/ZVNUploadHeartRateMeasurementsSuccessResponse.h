/*
 * Keeps the summaries that the constructor read from the answer, in the answer's order.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNHeartRateMeasurementSummary.h"

#include <vector>

// The answer of a heart-rate upload: what the service kept of each measurement.
class ZVNUploadHeartRateMeasurementsSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNUploadHeartRateMeasurementsSuccessResponse(int httpStatusCode,
                                                  std::optional<core::Dictionary> responseDictionary);

    // Empty when the answer has no "measureGroups". The reference is into this response and is
    // valid while the response lives.
    const std::vector<ZVNHeartRateMeasurementSummary>& measureSummaries() const { return _measureSummaries; }
    // Replaces the whole list; nothing is merged.
    void setMeasureSummaries(std::vector<ZVNHeartRateMeasurementSummary> v) {
        _measureSummaries = std::move(v);
    }

private:
    std::vector<ZVNHeartRateMeasurementSummary> _measureSummaries;
};
