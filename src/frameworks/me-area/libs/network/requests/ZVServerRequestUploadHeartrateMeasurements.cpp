/*
 * Uploads a batch of heart rate measurements in one POST. The constructor hands the list to
 * uploadBody, which turns each measurement into a group through measureGroupForMeasurement and
 * keeps the order of the list. An empty list still gives a body, with an empty "measureGroups".
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadHeartrateMeasurements.h"

#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRateMeasurement.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"

#include "core/Format.h"

namespace {

// "%d" of the number's 32-bit value.
std::string intText(std::optional<int64_t> number) {
    // A missing number becomes "0". That matters for heartRate and measurementType, which are
    // written without a check; the other callers test for a value first.
    return core::format("%d", static_cast<int32_t>(number.value_or(0)));
}

core::Dictionary uploadBody(const std::vector<ZVNetworkHeartRateMeasurement>& measurements) {
    core::Array groups;
    groups.reserve(measurements.size());
    for (const ZVNetworkHeartRateMeasurement& m : measurements) {
        groups.emplace_back(ZVServerRequestUploadHeartrateMeasurements::measureGroupForMeasurement(m));
    }
    return core::Dictionary{{"measureGroups", std::move(groups)}};
}

} // namespace

ZVServerRequestUploadHeartrateMeasurements::ZVServerRequestUploadHeartrateMeasurements(
    const std::vector<ZVNetworkHeartRateMeasurement>& heartrateMeasurementDataArray, int64_t globalUserId)
    : ZVServerOperation(core::format("/users/%lld/heartrate", static_cast<long long>(globalUserId)), "POST",
                        uploadBody(heartrateMeasurementDataArray)) {}

core::Dictionary ZVServerRequestUploadHeartrateMeasurements::measureGroupForMeasurement(
    const ZVNetworkHeartRateMeasurement& m) {
    core::Dictionary measures;
    measures["heartRate"] = intText(m.heartRateValue());
    measures["measurementType"] = intText(m.measurementType());
    // A negative id is left out like a missing one, while 0 is a real value and is sent.
    if (m.feelingId() && *m.feelingId() >= 0) measures["feelingId"] = intText(m.feelingId());
    if (m.notes() && !m.notes()->empty()) measures["notes"] = *m.notes();
    if (m.temperature()) measures["temperature"] = core::format("%f", static_cast<float>(*m.temperature()));
    if (m.measurementDuration()) measures["measurementDuration"] = intText(m.measurementDuration());

    // A measurement without a date is sent with date "0". Seconds are scaled before the fraction
    // is cut, so milliseconds survive: 12.5 s gives "12500".
    const double seconds = m.date() ? m.date()->timeIntervalSince1970() : 0.0;
    return core::Dictionary{
        {"date",
         core::format("%lld", static_cast<long long>(zvnetwork_detail::truncatedWhole(seconds * 1000.0)))},
        {"measures", std::move(measures)}};
}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestUploadHeartrateMeasurements::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNUploadHeartRateMeasurementsSuccessResponse>(httpStatusCode, dictionary);
}
