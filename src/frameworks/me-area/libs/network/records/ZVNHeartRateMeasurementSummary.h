/*
 * Stores two ids and two dates with no logic of its own. The dates can be absent, while the ids
 * start at 0, so an unset id looks like an id of 0.
 */
#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>

// What the service kept of one uploaded heart-rate measurement.
class ZVNHeartRateMeasurementSummary {
public:
    std::optional<core::Date> date() const { return _date; }
    void setDate(std::optional<core::Date> v) { _date = v; }
    // ZVNetworkHeartRateMeasurement holds its ids as optional 64-bit numbers, so matching the two
    // needs a check for absence first.
    int32_t clientLocalId() const { return _clientLocalId; }
    void setClientLocalId(int32_t v) { _clientLocalId = v; }
    int32_t serverId() const { return _serverId; }
    void setServerId(int32_t v) { _serverId = v; }
    std::optional<core::Date> updatedAt() const { return _updatedAt; }
    void setUpdatedAt(std::optional<core::Date> v) { _updatedAt = v; }

private:
    std::optional<core::Date> _date;
    int32_t _clientLocalId = 0;
    int32_t _serverId = 0;
    std::optional<core::Date> _updatedAt;
};
