/*
 * Carries five plain integers between caller and consumer without checking or deriving anything.
 * All of them start at zero, so a number that was never set reads the same as one set to zero.
 */
#pragma once
#include <cstdint>

// A heart-rate measurement summary to share.
class ZVNHeartRateMeasurementSocialMedia {
public:
    int32_t heartRate() const { return _heartRate; }
    void setHeartRate(int32_t v) { _heartRate = v; }
    int32_t measurementType() const { return _measurementType; }
    void setMeasurementType(int32_t v) { _measurementType = v; }
    int32_t averageRestingHeartRate() const { return _averageRestingHeartRate; }
    void setAverageRestingHeartRate(int32_t v) { _averageRestingHeartRate = v; }
    int32_t numberOfMeasurements() const { return _numberOfMeasurements; }
    void setNumberOfMeasurements(int32_t v) { _numberOfMeasurements = v; }
    // Unsigned and 64 bits wide, unlike the signed 32-bit numbers beside it; storing it in an
    // int32_t would cut off large ids.
    uint64_t sportSessionId() const { return _sportSessionId; }
    void setSportSessionId(uint64_t v) { _sportSessionId = v; }

private:
    int32_t _heartRate = 0;
    int32_t _measurementType = 0;
    int32_t _averageRestingHeartRate = 0;
    int32_t _numberOfMeasurements = 0;
    uint64_t _sportSessionId = 0;
};
