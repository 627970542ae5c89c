/*
 * Holds the position, motion and running session totals measured at one moment as plain values
 * behind getters and setters. No setter checks, converts or derives anything, so keeping the
 * figures consistent with one another is up to the code that fills the sample. Every field starts
 * at 0, and nothing tells a value never set from a measured 0.
 */
#pragma once
#include <cstdint>

// One GPS sample of a session.
class ZVNetworkLocation {
public:
    // Degrees.
    float latitude() const { return _latitude; }
    void setLatitude(float v) { _latitude = v; }
    float longitude() const { return _longitude; }
    void setLongitude(float v) { _longitude = v; }
    // Metres.
    float altitude() const { return _altitude; }
    void setAltitude(float v) { _altitude = v; }
    // Metres per second.
    float sessionSpeed() const { return _sessionSpeed; }
    void setSessionSpeed(float v) { _sessionSpeed = v; }
    // Milliseconds since 1970: the sample and the GPS fix.
    int64_t unixTimestamp() const { return _unixTimestamp; }
    void setUnixTimestamp(int64_t v) { _unixTimestamp = v; }
    // Kept apart from the sample's own time, with no check that the two agree.
    int64_t gpsUnixTimestamp() const { return _gpsUnixTimestamp; }
    void setGpsUnixTimestamp(int64_t v) { _gpsUnixTimestamp = v; }
    // Milliseconds since the session began.
    int32_t sessionDuration() const { return _sessionDuration; }
    void setSessionDuration(int32_t v) { _sessionDuration = v; }
    // Metres since the session began.
    float sessionDistance() const { return _sessionDistance; }
    void setSessionDistance(float v) { _sessionDistance = v; }
    int32_t sessionElevationGain() const { return _sessionElevationGain; }
    void setSessionElevationGain(int32_t v) { _sessionElevationGain = v; }
    int32_t sessionElevationLoss() const { return _sessionElevationLoss; }
    void setSessionElevationLoss(int32_t v) { _sessionElevationLoss = v; }
    // Metres.
    float gpsVerticalAccuracy() const { return _gpsVerticalAccuracy; }
    void setGpsVerticalAccuracy(float v) { _gpsVerticalAccuracy = v; }
    float gpsHorizontalAccuracy() const { return _gpsHorizontalAccuracy; }
    void setGpsHorizontalAccuracy(float v) { _gpsHorizontalAccuracy = v; }

private:
    float _latitude = 0;
    // At float precision neighbouring values between 128 and 180 degrees lie about 0.000015
    // degrees apart, which is roughly 1.7 metres of longitude at the equator.
    float _longitude = 0;
    float _altitude = 0;
    float _sessionSpeed = 0;
    int64_t _unixTimestamp = 0;
    int64_t _gpsUnixTimestamp = 0;
    // Milliseconds in 32 bits reach 2147483647, a little under 25 days.
    int32_t _sessionDuration = 0;
    float _sessionDistance = 0;
    int32_t _sessionElevationGain = 0;
    int32_t _sessionElevationLoss = 0;
    float _gpsVerticalAccuracy = 0;
    float _gpsHorizontalAccuracy = 0;
};
