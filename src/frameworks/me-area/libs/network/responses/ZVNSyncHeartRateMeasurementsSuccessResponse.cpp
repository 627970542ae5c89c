/*
 * Turns the answer of a heart-rate sync into measurement records. The constructor reads the
 * service's time first, then walks the groups and fills one record per object, with the readings
 * taken from a nested object. Fields that may be missing are kept as optionals.
 */
#include "frameworks/me-area/libs/network/responses/ZVNSyncHeartRateMeasurementsSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

namespace {

// Keeps "missing" apart from 0: without the key the result is none, while a stored 0 comes back as
// 0.
std::optional<int64_t> integerOf(const core::Dictionary* d, const char* key) {
    if (!has(d, key)) return std::nullopt;
    return NullBehaveLikeNil::intValue(at(d, key));
}

} // namespace

ZVNSyncHeartRateMeasurementsSuccessResponse::ZVNSyncHeartRateMeasurementsSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Dictionary* a = answer(this->responseDictionary());
    // Read before the early return below, so the time is kept even when the answer lists no
    // measurements.
    _serverSyncDate = serverDate(a, "now");
    const core::Array* groups = list(a, "measureGroups");
    if (!groups) return;
    for (const core::Value& element : *groups) {
        const core::Dictionary* group = NullBehaveLikeNil::dictionary(element);
        // An element that is not an object is skipped and the rest are still read.
        if (!group) continue;
        ZVNetworkHeartRateMeasurement m;
        m.setServerId(NullBehaveLikeNil::longLongValue(at(group, "id")));
        m.setDeletedAt(serverDate(group, "deletedAt"));
        m.setDate(serverDate(group, "date"));
        m.setUpdatedAt(serverDate(group, "updatedAt"));
        // A group without "measures" is still added, with its id and dates but without readings.
        if (const core::Dictionary* measures = object(group, "measures")) {
            // The keys the upload writes.
            m.setHeartRateValue(integerOf(measures, "heartRate"));
            m.setMeasurementType(integerOf(measures, "measurementType"));
            m.setFeelingId(integerOf(measures, "feelingId"));
            m.setMeasurementDuration(integerOf(measures, "measurementDuration"));
            // The setter is called just when the key exists, so a missing temperature leaves the
            // record's own default.
            if (has(measures, "temperature")) {
                m.setTemperature(NullBehaveLikeNil::floatValue(at(measures, "temperature")));
            }
            m.setNotes(optionalText(measures, "notes"));
        }
        _updatedHeartRateMeasurements.push_back(std::move(m));
    }
}
