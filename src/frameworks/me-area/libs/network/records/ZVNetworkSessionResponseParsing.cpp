// Reading one session object of the web service's answers (session download, session details).
#include "frameworks/me-area/libs/network/records/RecordReading.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

using namespace zvnetwork_detail;

namespace {

int32_t intOf(const core::Dictionary* d, const char* key) {
    return NullBehaveLikeNil::intValue(at(d, key));
}
int64_t longLongOf(const core::Dictionary* d, const char* key) {
    return NullBehaveLikeNil::longLongValue(at(d, key));
}

// An index the service counts from 1, counted from 0 (wrapping, never overflowing).
int32_t fromOneBased(int32_t index) {
    // 1 becomes 0, and 0 becomes -1, the session's mark for not recorded. The subtraction runs in
    // 64 bits because INT32_MIN - 1 would overflow int32_t, which is undefined behaviour.
    return static_cast<int32_t>(static_cast<int64_t>(index) - 1);
}

// The "trace" text of a data object, when it has one.
std::optional<std::string> traceText(const core::Dictionary* data) {
    // None here lets callers skip decoding altogether, so the series stays none.
    if (!has(data, "trace")) return std::nullopt;
    return NullBehaveLikeNil::stringValue(at(data, "trace"));
}

// The zone limits of a data object: "min" of the first `count` entries, then "max" of the
// last of them; none unless "zones" holds more than `count - 1` entries.
std::optional<std::vector<int32_t>> zoneLimits(const core::Dictionary* data, size_t count) {
    // Adjoining zones share a bound, so count zones give count + 1 limits: with count 2, zones
    // 90-120 and 120-150 give 90, 120, 150. The "max" of the earlier zones is not read, so a gap
    // between zones would not show. count must be at least 1, as count - 1 is used as an index.
    const core::Array* zones = list(data, "zones");
    // Too few entries give nothing rather than a partial list, so callers may index 0 to count
    // unchecked. Entries past count are ignored.
    if (!zones || zones->size() < count) return std::nullopt;
    std::vector<int32_t> limits;
    for (size_t i = 0; i < count; ++i) {
        limits.push_back(NullBehaveLikeNil::intValue(at(NullBehaveLikeNil::dictionary((*zones)[i]), "min")));
    }
    limits.push_back(
        NullBehaveLikeNil::intValue(at(NullBehaveLikeNil::dictionary((*zones)[count - 1]), "max")));
    return limits;
}

std::optional<ZVNetworkSensorHardwareInfo> sensorOf(const core::Dictionary* data) {
    const core::Dictionary* sensor = object(data, "sensor");
    // No sensor object gives none, while a sensor object with missing texts still gives a
    // description.
    if (!sensor) return std::nullopt;
    return ZVNetworkSession::sensorHardwareInfoForDictionary(*sensor);
}

} // namespace

ZVNetworkSensorHardwareInfo
ZVNetworkSession::sensorHardwareInfoForDictionary(const core::Dictionary& dictionary) {
    ZVNetworkSensorHardwareInfo info;
    info.setVendor(optionalText(&dictionary, "vendor"));
    info.setConnectionType(optionalText(&dictionary, "connectionType"));
    info.setName(optionalText(&dictionary, "name"));
    info.setFirmwareVersion(optionalText(&dictionary, "firmwareVersion"));
    return info;
}

std::shared_ptr<ZVNetworkSession>
ZVNetworkSession::networkSessionFromResponseDictionary(const core::Value& object) {
    const core::Dictionary* d = NullBehaveLikeNil::dictionary(object);
    // The only null result, so callers must check for it.
    if (!d) return nullptr;
    auto s = std::make_shared<ZVNetworkSession>();
    // Read as signed 64 bits, then converted: ids from 0 up are unchanged, while a negative one
    // would turn into a huge number.
    s->setGlobalSessionId(static_cast<uint64_t>(longLongOf(d, "id")));
    s->setStartUnixTimestamp(longLongOf(d, "startTime"));
    s->setEndUnixTimestamp(longLongOf(d, "endTime"));
    s->setDuration(intOf(d, "duration"));
    // Passes through a 32-bit integer, so it carries whole metres; float holds these exactly up to
    // 16777216.
    s->setDistance(static_cast<float>(intOf(d, "distance")));
    s->setSportType(intOf(d, "sportTypeId"));
    s->setKCal(intOf(d, "calories"));
    // Integer division drops the remainder: 2099 becomes 20.
    s->setWheelCircumference(intOf(d, "wheelCircumference") / 100);
    s->setManuallyEntered(NullBehaveLikeNil::boolValue(at(d, "manual")));
    s->setUpdatedOnServerAt(longLongOf(d, "updatedAt"));
    s->setDeletedOnServerAt(longLongOf(d, "deletedAt"));
    s->setUpwardInMeter(intOf(d, "elevationGain"));
    s->setDownwardInMeter(intOf(d, "elevationLoss"));

    // Qualified because the parameter named object hides the helper function of that name; the
    // same holds for the calls below.
    if (const core::Dictionary* info = zvnetwork_detail::object(d, "additionalInfoData")) {
        if (has(info, "notes")) s->setNote(NullBehaveLikeNil::stringValue(at(info, "notes")));
        // The service counts these from 1.
        if (has(info, "feelingId")) s->setFeeling(fromOneBased(intOf(info, "feelingId")));
        if (has(info, "surfaceId")) s->setSurface(fromOneBased(intOf(info, "surfaceId")));
        if (has(info, "weatherId")) s->setWeather(fromOneBased(intOf(info, "weatherId")));
        // Checked first so a missing temperature stays none instead of looking like a reading.
        if (has(info, "temperature"))
            s->setTemperature(NullBehaveLikeNil::floatValue(at(info, "temperature")));
    }
    if (const core::Dictionary* gps = zvnetwork_detail::object(d, "gpsData")) {
        if (auto trace = traceText(gps)) s->setLocationArray(ZVFTraceConverter::decodeGPSTraces(*trace));
    }
    if (const core::Dictionary* hr = zvnetwork_detail::object(d, "heartRateData")) {
        if (auto trace = traceText(hr))
            s->setHeartRateArray(ZVFTraceConverter::decodeHeartrateTraces(*trace));
        // Read whether or not a trace was present, so a session without samples can still have its
        // summary figures.
        s->setAvgHeartRate(intOf(hr, "avg"));
        s->setMaxHeartRate(intOf(hr, "max"));
        // All six bounds are set together or not at all; with fewer than five zones they keep
        // their default of 0.
        if (auto limits = zoneLimits(hr, 5)) {
            s->setHeartRateZoneBegin((*limits)[0]);
            s->setHeartRateZone12((*limits)[1]);
            s->setHeartRateZone23((*limits)[2]);
            s->setHeartRateZone34((*limits)[3]);
            s->setHeartRateZone45((*limits)[4]);
            s->setHeartRateZoneEnd((*limits)[5]);
        }
        s->setHeartRateSensorHardwareInfo(sensorOf(hr));
    }
    // Only the sensor is taken from this object; the step series and step figures stay at their
    // defaults.
    if (const core::Dictionary* steps = zvnetwork_detail::object(d, "stepRateData")) {
        s->setStrideSensorHardwareInfo(sensorOf(steps));
    }
    if (const core::Dictionary* cadence = zvnetwork_detail::object(d, "cadenceData")) {
        if (auto trace = traceText(cadence))
            s->setCadenceArray(ZVFTraceConverter::decodeCadenceTrace(*trace));
        s->setAvgCadence(intOf(cadence, "avg"));
        s->setMaxCadence(intOf(cadence, "max"));
        // Four zones need five bounds, hence indexes 0 to 4.
        if (auto limits = zoneLimits(cadence, 4)) {
            s->setCadenceZoneBegin((*limits)[0]);
            s->setCadenceZone12((*limits)[1]);
            s->setCadenceZone23((*limits)[2]);
            s->setCadenceZone34((*limits)[3]);
            s->setCadenceZoneEnd((*limits)[4]);
        }
        s->setCadenceSensorHardwareInfo(sensorOf(cadence));
    }
    if (const core::Dictionary* speed = zvnetwork_detail::object(d, "speedData")) {
        if (auto trace = traceText(speed)) s->setSpeedArray(ZVFTraceConverter::decodeSpeedTrace(*trace));
        // The session keeps metres per second: 36 km/h becomes 10.
        s->setMaxSpeed(kphToMps(NullBehaveLikeNil::floatValue(at(speed, "max"))));
        s->setSpeedSensorHardwareInfo(sensorOf(speed));
    }
    // Kept on the session because sets() looks for its "fitness" object in this data.
    if (const core::Dictionary* extData = zvnetwork_detail::object(d, "extData"))
        s->setExtendedData(*extData);
    return s;
}
