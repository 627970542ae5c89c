/*
 * Looks up a sample's number by an exact, case-sensitive key, converting it to double; other keys
 * give nullopt.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkCadence.h"

std::optional<double> ZVNetworkCadence::valueForKey(std::string_view key) const {
    if (key == "cadence") return _cadence;
    if (key == "duration") return _sessionDuration;
    if (key == "distance") return _sessionDistance;
    return std::nullopt;
}
