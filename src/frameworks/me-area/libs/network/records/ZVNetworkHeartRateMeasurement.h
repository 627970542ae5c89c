/*
 * Holds one measurement with its local and server ids, its readings and its change dates, on top
 * of the common network object. Every field is optional and starts absent, so a reading of 0 stays
 * distinct from one that is not known. The class only stores values and does not keep the fields
 * consistent with each other.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNetworkObject.h"

#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string>

// One heart-rate measurement of the user (numbers absent until known).
class ZVNetworkHeartRateMeasurement : public ZVNetworkObject {
public:
    std::optional<core::Date> date() const { return _date; }
    void setDate(std::optional<core::Date> v) { _date = v; }
    // Separate from serverId, and neither is derived from the other; code that matches records has
    // to pick the right one.
    std::optional<int64_t> clientLocalId() const { return _clientLocalId; }
    void setClientLocalId(std::optional<int64_t> v) { _clientLocalId = v; }
    // Optional and 64 bits wide, whereas ZVNHeartRateMeasurementSocialMedia takes a plain int32_t,
    // so copying there needs a default and a narrowing.
    std::optional<int64_t> heartRateValue() const { return _heartRateValue; }
    void setHeartRateValue(std::optional<int64_t> v) { _heartRateValue = v; }
    std::optional<int64_t> measurementType() const { return _measurementType; }
    void setMeasurementType(std::optional<int64_t> v) { _measurementType = v; }
    std::optional<int64_t> feelingId() const { return _feelingId; }
    void setFeelingId(std::optional<int64_t> v) { _feelingId = v; }
    const std::optional<std::string>& notes() const { return _notes; }
    void setNotes(std::optional<std::string> v) { _notes = std::move(v); }
    // The one fractional number here; the others are whole.
    std::optional<double> temperature() const { return _temperature; }
    void setTemperature(std::optional<double> v) { _temperature = v; }
    std::optional<int64_t> measurementDuration() const { return _measurementDuration; }
    void setMeasurementDuration(std::optional<int64_t> v) { _measurementDuration = v; }
    std::optional<int64_t> serverId() const { return _serverId; }
    void setServerId(std::optional<int64_t> v) { _serverId = v; }
    std::optional<core::Date> updatedAt() const { return _updatedAt; }
    void setUpdatedAt(std::optional<core::Date> v) { _updatedAt = v; }
    // Setting this date removes nothing by itself: the other fields stay as they are, and readers
    // must check it themselves.
    std::optional<core::Date> deletedAt() const { return _deletedAt; }
    void setDeletedAt(std::optional<core::Date> v) { _deletedAt = v; }

private:
    std::optional<core::Date> _date;
    std::optional<int64_t> _clientLocalId;
    std::optional<int64_t> _heartRateValue;
    std::optional<int64_t> _measurementType;
    std::optional<int64_t> _feelingId;
    std::optional<std::string> _notes;
    std::optional<double> _temperature;
    std::optional<int64_t> _measurementDuration;
    std::optional<int64_t> _serverId;
    std::optional<core::Date> _updatedAt;
    std::optional<core::Date> _deletedAt;
};
