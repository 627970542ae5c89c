#pragma once
#include "frameworks/me-area/libs/network/records/ZVZoneStatistic.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVNetworkSession;

// Divides a session's heart-rate or cadence series into its zones and sums the time and
// distance spent in each. Results are cached per series and recomputed only when the number
// of samples changes.
class ZVSessionStatistic {
public:
    explicit ZVSessionStatistic(std::shared_ptr<ZVNetworkSession> session);

    const std::shared_ptr<ZVNetworkSession>& session() const { return _session; }
    const std::optional<std::vector<ZVZoneStatistic>>& cachedHeartrateStatistic() const {
        return _cachedHeartrateStatistic;
    }
    void setCachedHeartrateStatistic(std::optional<std::vector<ZVZoneStatistic>> v) {
        _cachedHeartrateStatistic = std::move(v);
    }
    const std::optional<std::vector<ZVZoneStatistic>>& cachedCadenceStatistic() const {
        return _cachedCadenceStatistic;
    }
    void setCachedCadenceStatistic(std::optional<std::vector<ZVZoneStatistic>> v) {
        _cachedCadenceStatistic = std::move(v);
    }

    // Zones 1 to 5 and last what lies outside them. Empty when the session has no upper
    // zone bound (heartRateZoneEnd below 1).
    std::vector<ZVZoneStatistic> statisticForHeartrate();
    // Zones 1 to 4 and the outside entry; empty without cadenceZoneEnd.
    std::vector<ZVZoneStatistic> statisticForCadence();

    // One entry per bound: the zones between the bounds, and last the outside entry. Each
    // sample answers valueForKey() for `traceProperty`, "duration" (milliseconds since the
    // session began) and "distance" (metres); a sample that does not answer all three is
    // skipped. The stretch before a sample counts into that sample's zone; the rest of the
    // session after the last sample into the zone of the value 0.
    template <class Sample>
    std::vector<ZVZoneStatistic> statisticForTraceTracePropertyZones(const std::vector<Sample>& trace,
                                                                     const std::string& traceProperty,
                                                                     const std::vector<double>& zones) const {
        std::vector<TracePoint> points;
        points.reserve(trace.size());
        for (const Sample& sample : trace) {
            auto value = sample.valueForKey(traceProperty);
            auto duration = sample.valueForKey("duration");
            auto distance = sample.valueForKey("distance");
            if (value && duration && distance) points.push_back({*value, *duration, *distance});
        }
        return statisticForPoints(points, zones);
    }

    // The index of the first bound above the value, minus 1: -1 below the first bound and
    // from the last bound on.
    static int zoneForValueInZones(float value, const std::vector<double>& zones);
    // Each entry's zoneDurationPercentage(), in order.
    static std::vector<float> numberArrayForStatistic(const std::vector<ZVZoneStatistic>& statistic);

private:
    struct TracePoint {
        double value;
        double duration;
        double distance;
    };
    std::vector<ZVZoneStatistic> statisticForPoints(const std::vector<TracePoint>& points,
                                                    std::vector<double> zones) const;

    const std::shared_ptr<ZVNetworkSession> _session;
    std::optional<std::vector<ZVZoneStatistic>> _cachedHeartrateStatistic;
    std::optional<std::vector<ZVZoneStatistic>> _cachedCadenceStatistic;
    int64_t _heartrateSampleCount = -1;
    int64_t _cadenceSampleCount = -1;
};
