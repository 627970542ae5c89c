#pragma once
#include <cstdint>

// The time and distance a session spent in one heart-rate or cadence zone.
class ZVZoneStatistic {
public:
    // Milliseconds.
    int32_t durationInZone() const { return _durationInZone; }
    void setDurationInZone(int32_t v) { _durationInZone = v; }
    // Metres.
    float distanceInZone() const { return _distanceInZone; }
    void setDistanceInZone(float v) { _distanceInZone = v; }
    // The session's duration (milliseconds) and distance (metres).
    int32_t overallTraceDuration() const { return _overallTraceDuration; }
    void setOverallTraceDuration(int32_t v) { _overallTraceDuration = v; }
    float overallTraceDistance() const { return _overallTraceDistance; }
    void setOverallTraceDistance(float v) { _overallTraceDistance = v; }

    // The share of the session's duration spent in the zone, a fraction from 0 to 1; 0 for
    // a session without duration.
    float zoneDurationPercentage() const;
    // The share of the session's distance covered in the zone; 0 without distance.
    float zoneDistancePercentage() const;

    bool operator==(const ZVZoneStatistic&) const = default;

private:
    int32_t _durationInZone = 0;
    float _distanceInZone = 0;
    int32_t _overallTraceDuration = 0;
    float _overallTraceDistance = 0;
};
