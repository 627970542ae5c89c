/*
 * Divides a zone's time and distance by the session totals stored beside them.
 */
#include "frameworks/me-area/libs/network/records/ZVZoneStatistic.h"

float ZVZoneStatistic::zoneDurationPercentage() const {
    if (_overallTraceDuration < 1) return 0;
    return static_cast<float>(_durationInZone) / static_cast<float>(_overallTraceDuration);
}

float ZVZoneStatistic::zoneDistancePercentage() const {
    // Negated so that a NaN distance gives 0 as well.
    if (!(_overallTraceDistance > 0)) return 0;
    return _distanceInZone / _overallTraceDistance;
}
