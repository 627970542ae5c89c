/*
 * Holds what the constructor read from the answer: a time and a list of records. Both can be
 * replaced afterwards through the setters.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRateMeasurement.h"

#include "core/Date.h"

#include <optional>
#include <vector>

// The answer of a heart-rate sync: the service's time and the measurements that changed.
class ZVNSyncHeartRateMeasurementsSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNSyncHeartRateMeasurementsSuccessResponse(int httpStatusCode,
                                                std::optional<core::Dictionary> responseDictionary);

    // From "now" of the answer.
    std::optional<core::Date> serverSyncDate() const { return _serverSyncDate; }
    void setServerSyncDate(std::optional<core::Date> v) { _serverSyncDate = v; }
    // In the order of the answer's "measureGroups", empty when it has no such list. The reference
    // points into this response, so copy the list if it must outlive it.
    const std::vector<ZVNetworkHeartRateMeasurement>& updatedHeartRateMeasurements() const {
        return _updatedHeartRateMeasurements;
    }
    void setUpdatedHeartRateMeasurements(std::vector<ZVNetworkHeartRateMeasurement> v) {
        _updatedHeartRateMeasurements = std::move(v);
    }

private:
    std::optional<core::Date> _serverSyncDate;
    std::vector<ZVNetworkHeartRateMeasurement> _updatedHeartRateMeasurements;
};
