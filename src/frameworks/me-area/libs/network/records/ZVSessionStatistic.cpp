/*
 * Turns a session's heart-rate or cadence samples into time and distance per zone. Each of the two
 * series methods returns its cached result while the sample count is unchanged; otherwise it
 * collects the zone bounds from the session and goes through the header's template to
 * statisticForPoints(). That walks the points once, in order, and charges the stretch since the
 * previous point to one entry. The caches and counts are changed without a lock, so calls on one
 * object must not overlap.
 */
#include "frameworks/me-area/libs/network/records/ZVSessionStatistic.h"

#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"

#include <cmath>

namespace {

// Session times are whole milliseconds; a value read by key is cut to one, safely.
int64_t milliseconds(double value) {
    // Only NaN differs from itself; casting it to an integer would be undefined.
    if (!(value == value)) return 0;
    // Far beyond any 32-bit session time, and differences of two stay in range.
    if (value >= 4e18) return 4'000'000'000'000'000'000;
    if (value <= -4e18) return -4'000'000'000'000'000'000;
    // Cuts toward zero: 1999.9 becomes 1999. The limits above keep the cast within the 64-bit
    // range.
    return static_cast<int64_t>(value);
}

// Durations are 32-bit; sums beyond that keep their low bits.
int32_t addMilliseconds(int32_t sum, int64_t add) {
    // Unsigned arithmetic wraps where a signed overflow would be undefined. A negative addend
    // works too: 5000 plus -2000 gives 3000.
    return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(add));
}

} // namespace

ZVSessionStatistic::ZVSessionStatistic(std::shared_ptr<ZVNetworkSession> session)
    : _session(std::move(session)) {}

std::vector<ZVZoneStatistic> ZVSessionStatistic::statisticForHeartrate() {
    static const std::optional<std::vector<ZVNetworkHeartRate>> none;
    const auto& trace = _session ? _session->heartRateArray() : none;
    const int64_t count = trace ? static_cast<int64_t>(trace->size()) : 0;
    // The count starts at -1, so the first call computes even for an empty trace. Changed zone
    // bounds or samples edited in place leave the count alone and keep the old result; clear the
    // cache with std::nullopt to force a new one.
    if (count == _heartrateSampleCount && _cachedHeartrateStatistic) return *_cachedHeartrateStatistic;
    _heartrateSampleCount = count;
    std::vector<ZVZoneStatistic> statistic;
    if (_session && _session->heartRateZoneEnd() >= 1) {
        // Six bounds make five zones plus the outside entry. They must ascend, because the lookup
        // stops at the first bound above the value.
        const std::vector<double> zones = {static_cast<double>(_session->heartRateZoneBegin()),
                                           static_cast<double>(_session->heartRateZone12()),
                                           static_cast<double>(_session->heartRateZone23()),
                                           static_cast<double>(_session->heartRateZone34()),
                                           static_cast<double>(_session->heartRateZone45()),
                                           static_cast<double>(_session->heartRateZoneEnd())};
        // An absent trace is passed as an empty one, which puts the whole session into the entry
        // for the value 0.
        statistic = statisticForTraceTracePropertyZones(trace ? *trace : std::vector<ZVNetworkHeartRate>(),
                                                        "heartrate", zones);
    }
    // The empty result of a session without bounds is cached as well.
    _cachedHeartrateStatistic = statistic;
    return statistic;
}

std::vector<ZVZoneStatistic> ZVSessionStatistic::statisticForCadence() {
    static const std::optional<std::vector<ZVNetworkCadence>> none;
    const auto& trace = _session ? _session->cadenceArray() : none;
    const int64_t count = trace ? static_cast<int64_t>(trace->size()) : 0;
    if (count == _cadenceSampleCount && _cachedCadenceStatistic) return *_cachedCadenceStatistic;
    _cadenceSampleCount = count;
    std::vector<ZVZoneStatistic> statistic;
    if (_session && _session->cadenceZoneEnd() >= 1) {
        // Five bounds, one fewer than for heart rate, make four zones plus the outside entry.
        const std::vector<double> zones = {
            static_cast<double>(_session->cadenceZoneBegin()), static_cast<double>(_session->cadenceZone12()),
            static_cast<double>(_session->cadenceZone23()), static_cast<double>(_session->cadenceZone34()),
            static_cast<double>(_session->cadenceZoneEnd())};
        statistic = statisticForTraceTracePropertyZones(trace ? *trace : std::vector<ZVNetworkCadence>(),
                                                        "cadence", zones);
    }
    _cachedCadenceStatistic = statistic;
    return statistic;
}

// With bounds 100, 120, 140 the value 130 first meets a larger bound at index 2 and gets zone 1;
// 90 stops at index 0 and gets -1, and 150 finds none and gets -1.
int ZVSessionStatistic::zoneForValueInZones(float value, const std::vector<double>& zones) {
    for (size_t i = 0; i < zones.size(); ++i) {
        if (zones[i] > value) return static_cast<int>(i) - 1;
    }
    return -1;
}

std::vector<float>
ZVSessionStatistic::numberArrayForStatistic(const std::vector<ZVZoneStatistic>& statistic) {
    std::vector<float> numbers;
    numbers.reserve(statistic.size());
    for (const ZVZoneStatistic& zone : statistic)
        numbers.push_back(zone.zoneDurationPercentage());
    return numbers;
}

std::vector<ZVZoneStatistic> ZVSessionStatistic::statisticForPoints(const std::vector<TracePoint>& points,
                                                                    std::vector<double> zones) const {
    // Must come first: back() on an empty vector is undefined, and the outside index below would
    // wrap.
    if (zones.empty()) return {};
    // A value equal to the upper bound still belongs to the top zone.
    zones.back() += 1.0;

    const int32_t sessionDuration = _session ? _session->duration() : 0;
    const float sessionDistance = _session ? _session->distance() : 0.0f;
    // n bounds enclose n - 1 zones, so the last of the n entries is free to collect what lies
    // outside.
    std::vector<ZVZoneStatistic> statistic(zones.size());
    for (ZVZoneStatistic& zone : statistic) {
        zone.setOverallTraceDuration(sessionDuration);
        zone.setOverallTraceDistance(sessionDistance);
    }
    const size_t outside = statistic.size() - 1;
    auto entryFor = [&](float value) -> ZVZoneStatistic& {
        int zone = zoneForValueInZones(value, zones);
        return statistic[zone < 0 ? outside : static_cast<size_t>(zone)];
    };

    int64_t previousTime = 0;
    float previousDistance = 0;
    for (const TracePoint& point : points) {
        const int64_t time = milliseconds(point.duration);
        const float distance = static_cast<float>(point.distance);
        ZVZoneStatistic& entry = entryFor(static_cast<float>(point.value));
        // Samples at 1000 and 4000 ms add 1000 to the first one's zone and 3000 to the second's. A
        // sample earlier than its predecessor adds a negative amount, so the steps still sum to
        // the last sample's time.
        entry.setDurationInZone(addMilliseconds(entry.durationInZone(), time - previousTime));
        entry.setDistanceInZone(entry.distanceInZone() + (distance - previousDistance));
        previousTime = time;
        previousDistance = distance;
    }
    // The rest of the session after the last sample.
    ZVZoneStatistic& rest = entryFor(0.0f);
    // Brings the total over all entries to the session's duration, as long as no sum wraps: with
    // 10000 ms and a last sample at 4000, 6000 is added. With a first bound above 0 this goes to
    // the outside entry.
    rest.setDurationInZone(addMilliseconds(rest.durationInZone(), sessionDuration - previousTime));
    rest.setDistanceInZone(rest.distanceInZone() + (sessionDistance - previousDistance));
    return statistic;
}
