#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>

// One speed sample of a session.
class ZVNetworkSpeed {
public:
    std::optional<core::Date> timestamp() const { return _timestamp; }
    void setTimestamp(std::optional<core::Date> v) { _timestamp = v; }
    // Whole metres per second.
    int32_t speed() const { return _speed; }
    void setSpeed(int32_t v) { _speed = v; }
    // The kind of source.
    int32_t sourceType() const { return _sourceType; }
    void setSourceType(int32_t v) { _sourceType = v; }
    // A fraction; traces carry it in hundredths.
    float signalStrength() const { return _signalStrength; }
    void setSignalStrength(float v) { _signalStrength = v; }
    // Milliseconds since the session began.
    int32_t sessionDuration() const { return _sessionDuration; }
    void setSessionDuration(int32_t v) { _sessionDuration = v; }
    // Metres since the session began.
    float sessionDistance() const { return _sessionDistance; }
    void setSessionDistance(float v) { _sessionDistance = v; }

private:
    std::optional<core::Date> _timestamp;
    int32_t _speed = 0;
    int32_t _sourceType = 0;
    float _signalStrength = 0;
    int32_t _sessionDuration = 0;
    float _sessionDistance = 0;
};
