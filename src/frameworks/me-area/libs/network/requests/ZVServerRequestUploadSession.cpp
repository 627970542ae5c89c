/*
 * Turns a recorded session into one large POST body. bodyForSession writes the totals first, then
 * one block per kind of sample: position, heart rate, steps, cadence, speed and elevation. Each
 * series is converted to bytes by ZVFTraceConverter and to Base64 text by trace, while zones
 * combines the session's zone bounds with times and distances from a ZVSessionStatistic. The
 * blocks differ in when they are left out, so the condition around each one is part of the format.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadSession.h"

#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/records/ZVSessionStatistic.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadManualSession.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/trace/DataBase64.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "core/Format.h"

namespace {

constexpr unsigned kTraceLineLength = 76;

// All six series pass through here, so their Base64 text is broken at the same line length.
std::string trace(const std::string& data) {
    return DataBase64::base64EncodingWithLineLength(data, kTraceLineLength);
}

// The cast makes the argument match "%d", which expects an int and not a size_t.
std::string count(size_t n) {
    return core::format("%d", static_cast<int>(n));
}

// Keeps two cases apart: no sensor gives nullopt, while a sensor with no known details gives an
// empty dictionary. The second still counts as a sensor for addSensor.
std::optional<core::Dictionary> sensor(const ZVNetworkSession::SensorInfo& info) {
    if (!info) return std::nullopt;
    core::Dictionary d;
    if (info->vendor()) d["vendor"] = *info->vendor();
    if (info->connectionType()) d["connectionType"] = *info->connectionType();
    if (info->name()) d["name"] = *info->name();
    if (info->firmwareVersion()) d["firmwareVersion"] = *info->firmwareVersion();
    return d;
}

// Writes "sensor" only when there is one. An empty sensor dictionary is written too, which is
// enough to keep an otherwise empty heart rate or cadence block in the body.
void addSensor(core::Dictionary& data, const ZVNetworkSession::SensorInfo& info) {
    if (auto d = sensor(info)) data["sensor"] = std::move(*d);
}

// One entry per zone between consecutive bounds ("zone1"...), the last bound closing the last
// zone, then "nozone" for the time outside; the times and distances come from the statistic
// (zones first, the outside last), zero where it has none.
core::Array zones(const std::vector<int32_t>& bounds, const std::vector<ZVZoneStatistic>& statistic) {
    core::Array entries;
    // At least one bound is required, since the unsigned subtraction would wrap on an empty list.
    // The callers pass six bounds for heart rate (five zones) and five for cadence (four zones).
    const size_t zoneCount = bounds.size() - 1;
    // Fills in distance and duration for one position of the statistic. A statistic shorter than
    // the zone list is fine: positions past its end read from the default entry.
    auto figures = [&](size_t index, core::Dictionary& entry) {
        ZVZoneStatistic none;
        const ZVZoneStatistic& z = index < statistic.size() ? statistic[index] : none;
        entry["distance"] = static_cast<double>(z.distanceInZone());
        entry["duration"] = static_cast<int64_t>(z.durationInZone());
    };
    for (size_t i = 0; i < zoneCount; ++i) {
        // Both ends are inclusive, so a zone stops one below the next bound and only the last one
        // includes its upper bound. Bounds 100, 120, 140 give zone1 100 to 119 and zone2 120 to
        // 140.
        core::Dictionary entry{
            {"name", core::format("zone%d", static_cast<int>(i + 1))},
            {"min", static_cast<int64_t>(bounds[i])},
            {"max", static_cast<int64_t>(i + 1 == zoneCount ? bounds[i + 1] : bounds[i + 1] - 1)}};
        figures(i, entry);
        entries.emplace_back(std::move(entry));
    }
    core::Dictionary outside{{"name", "nozone"}};
    // The outside figures sit right after the zones: with six bounds, zones use positions 0 to 4
    // and "nozone" uses 5. This entry has no "min" or "max".
    figures(zoneCount, outside);
    entries.emplace_back(std::move(outside));
    return entries;
}

} // namespace

ZVServerRequestUploadSession::ZVServerRequestUploadSession(const std::shared_ptr<ZVNetworkSession>& session)
    : ZVServerOperation("/runsessions/v2/upload", "POST", bodyForSession(session)) {
    // Set in the constructor, so it holds for each request of this class before it can be started.
    setAlwaysPerformLoginFirst(true);
}

core::Dictionary
ZVServerRequestUploadSession::bodyForSession(const std::shared_ptr<ZVNetworkSession>& session) {
    core::Dictionary body;
    // A null session gives an empty body instead of a crash; the constructor passes its pointer on
    // unchecked and relies on this.
    if (!session) return body;
    const ZVNetworkSession& s = *session;
    // Built once and used for both the heart rate and the cadence zones.
    ZVSessionStatistic statistic(session);

    body["startTime"] = core::format("%lld", static_cast<long long>(s.startUnixTimestamp()));
    body["endTime"] = core::format("%lld", static_cast<long long>(s.endUnixTimestamp()));
    body["duration"] = core::format("%d", s.duration());
    body["distance"] = core::format("%.0f", static_cast<double>(s.distance()));
    body["sportTypeId"] = core::format("%d", s.sportType());
    body["pause"] = core::format("%d", s.pause());
    body["elevationGain"] = core::format("%d", s.upwardInMeter());
    body["elevationLoss"] = core::format("%d", s.downwardInMeter());
    // An id of 0 is left out here, whereas the manual upload sends it.
    if (s.globalSessionId() != 0)
        body["oldSessionId"] = core::format("%lld", static_cast<long long>(s.globalSessionId()));

    // The emptiness check also protects front() below, which supplies the start position from the
    // first sample.
    if (s.locationArray() && !s.locationArray()->empty()) {
        const auto& samples = *s.locationArray();
        body["gpsData"] = core::Dictionary{
            {"trace", trace(ZVFTraceConverter::dataForGPSTrace(samples))},
            {"count", count(samples.size())},
            {"version", "1"},
            {"longitude", core::format("%.7f", static_cast<double>(samples.front().longitude()))},
            {"latitude", core::format("%.7f", static_cast<double>(samples.front().latitude()))},
        };
    }

    // Collected first and attached only if something was added. Average and maximum can therefore
    // be sent without a series, and so can the sensor alone.
    core::Dictionary heartRate;
    if (s.avgHeartRate() != -1) heartRate["avg"] = core::format("%d", s.avgHeartRate());
    if (s.maxHeartRate() != -1) heartRate["max"] = core::format("%d", s.maxHeartRate());
    if (s.heartRateArray() && !s.heartRateArray()->empty()) {
        const auto& samples = *s.heartRateArray();
        heartRate["trace"] = trace(ZVFTraceConverter::dataForHeartRateTrace(samples));
        heartRate["version"] = "1";
        heartRate["count"] = count(samples.size());
        // The order matters: zones reads neighbouring bounds as the start and end of a zone, so
        // they must run from lowest to highest.
        heartRate["zones"] = zones({s.heartRateZoneBegin(), s.heartRateZone12(), s.heartRateZone23(),
                                    s.heartRateZone34(), s.heartRateZone45(), s.heartRateZoneEnd()},
                                   statistic.statisticForHeartrate());
    }
    addSensor(heartRate, s.heartRateSensorHardwareInfo());
    if (!heartRate.empty()) body["heartRateData"] = std::move(heartRate);

    // Unlike heart rate and cadence, this block depends on the samples alone: without them neither
    // the step total nor the sensor is sent.
    if (s.stepArray() && !s.stepArray()->empty()) {
        const auto& samples = *s.stepArray();
        core::Dictionary steps{
            {"trace", trace(ZVFTraceConverter::dataForStepTrace(samples))},
            {"version", "1"},
            {"count", count(samples.size())},
            {"avg", core::format("%.0f", static_cast<double>(s.avgStepFrequencyInStepsPerMinute()))},
            {"max", core::format("%.0f", static_cast<double>(s.maxStepFrequencyInStepsPerMinute()))},
            {"totalSteps", core::format("%d", s.stepCount())},
        };
        addSensor(steps, s.strideSensorHardwareInfo());
        body["stepRateData"] = std::move(steps);
    }

    core::Dictionary cadence;
    // Cadence needs a value above 0 here, so both 0 and -1 are dropped.
    // additionalInfoDataForSession drops only -1, so a cadence of 0 can appear there and not in
    // this block.
    if (s.avgCadence() > 0) cadence["avg"] = core::format("%d", s.avgCadence());
    if (s.maxCadence() > 0) cadence["max"] = core::format("%d", s.maxCadence());
    if (s.cadenceArray() && !s.cadenceArray()->empty()) {
        const auto& samples = *s.cadenceArray();
        cadence["trace"] = trace(ZVFTraceConverter::dataForCadenceTrace(samples));
        cadence["version"] = "1";
        cadence["count"] = count(samples.size());
        cadence["totalCrankRevolutions"] = core::format("%d", s.totalCrankRevolutions());
        cadence["zones"] = zones({s.cadenceZoneBegin(), s.cadenceZone12(), s.cadenceZone23(),
                                  s.cadenceZone34(), s.cadenceZoneEnd()},
                                 statistic.statisticForCadence());
    }
    addSensor(cadence, s.cadenceSensorHardwareInfo());
    if (!cadence.empty()) body["cadenceData"] = std::move(cadence);

    // Speed is the one sample block that is present for every session, with or without samples.
    // The values are converted to km/h and keep four decimals: 2.5 m/s is sent as "9.0000".
    core::Dictionary speed{
        {"avg", core::format("%.4f", static_cast<double>(zvnetwork_detail::mpsToKph(s.avgSpeed())))},
        {"max", core::format("%.4f", static_cast<double>(zvnetwork_detail::mpsToKph(s.maxSpeed())))},
    };
    if (s.speedArray() && !s.speedArray()->empty()) {
        speed["trace"] = trace(ZVFTraceConverter::dataForSpeedTrace(*s.speedArray()));
        speed["version"] = "1";
    }
    addSensor(speed, s.speedSensorHardwareInfo());
    body["speedData"] = std::move(speed);

    // Elevation has only the trace and its version; like speed, it carries no sample count.
    if (s.elevationArray() && !s.elevationArray()->empty()) {
        body["elevationData"] = core::Dictionary{
            {"trace", trace(ZVFTraceConverter::dataForElevationTrace(*s.elevationArray()))},
            {"version", "1"},
        };
    }

    // Shared with the manual upload, so average heart rate and cadence may appear both here and in
    // their own blocks.
    core::Dictionary info = ZVServerRequestUploadManualSession::additionalInfoDataForSession(s);
    if (!info.empty()) body["additionalInfoData"] = std::move(info);
    return body;
}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestUploadSession::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNUploadSessionSuccessResponse>(httpStatusCode, dictionary);
}
