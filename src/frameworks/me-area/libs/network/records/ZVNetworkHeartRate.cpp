/*
 * Gives a sample's numbers by exact key, widened to double; signal strength and timestamp have no
 * key.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRate.h"

std::optional<double> ZVNetworkHeartRate::valueForKey(std::string_view key) const {
    if (key == "heartrate") return _heartRate;
    if (key == "duration") return _sessionDuration;
    if (key == "distance") return _sessionDistance;
    return std::nullopt;
}
