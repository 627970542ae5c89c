#pragma once

// Speed conversions for the web service's records. Any thread may call them.
class ZVUnitConverter {
public:
    // Computed in double precision, answered in single precision.
    static float mpsToKph(float metersPerSecond);
    static float kphToMps(float kilometersPerHour);
};
