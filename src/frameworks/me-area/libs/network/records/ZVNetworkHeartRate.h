#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string_view>

// One heart-rate sample of a session.
class ZVNetworkHeartRate {
public:
    std::optional<core::Date> timestamp() const { return _timestamp; }
    void setTimestamp(std::optional<core::Date> v) { _timestamp = v; }
    // Beats per minute.
    int32_t heartRate() const { return _heartRate; }
    void setHeartRate(int32_t v) { _heartRate = v; }
    // A fraction; traces carry it in hundredths.
    float signalStrength() const { return _signalStrength; }
    void setSignalStrength(float v) { _signalStrength = v; }
    // Milliseconds since the session began.
    int32_t sessionDuration() const { return _sessionDuration; }
    void setSessionDuration(int32_t v) { _sessionDuration = v; }
    // Metres since the session began.
    float sessionDistance() const { return _sessionDistance; }
    void setSessionDistance(float v) { _sessionDistance = v; }

    // The keys the zone statistics read a sample by: "heartrate", "duration" (milliseconds)
    // and "distance" (metres); none for any other key.
    std::optional<double> valueForKey(std::string_view key) const;

private:
    std::optional<core::Date> _timestamp;
    int32_t _heartRate = 0;
    float _signalStrength = 0;
    int32_t _sessionDuration = 0;
    float _sessionDistance = 0;
};
