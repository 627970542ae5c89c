/*
 * Scales speeds by a fixed factor each way: 10 m/s gives 36 km/h.
 */
#include "common/ZVUnitConverter.h"

float ZVUnitConverter::mpsToKph(float metersPerSecond) {
    return static_cast<float>(static_cast<double>(metersPerSecond) * 3.6);
}

float ZVUnitConverter::kphToMps(float kilometersPerHour) {
    return static_cast<float>(static_cast<double>(kilometersPerHour) * 0.277777778);
}
