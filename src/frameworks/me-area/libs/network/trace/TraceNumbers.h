#pragma once
// Internal to the trace codec: number conversions that never hit undefined behaviour, for
// values that come from the records or from outside bytes.
#include <cmath>
#include <cstdint>

namespace zvnetwork_detail {

// Whole numbers from floating values: NaN reads 0, values beyond 64 bits saturate. The
// callers then keep the low bits their field holds.
inline int64_t saturatedInt64(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= 9223372036854775807.0) return INT64_MAX;
    if (whole <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(whole);
}
// Halves away from zero.
inline int64_t roundedWhole(double value) {
    return saturatedInt64(std::round(value));
}
// Toward zero.
inline int64_t truncatedWhole(double value) {
    return saturatedInt64(std::trunc(value));
}

inline int32_t saturatedInt32(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= 2147483647.0) return INT32_MAX;
    if (whole <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

// Speeds in single precision, computed in double precision as the application's unit
// converter does (that converter belongs to a layer above this library).
inline float mpsToKph(float metersPerSecond) {
    return static_cast<float>(static_cast<double>(metersPerSecond) * 3.6);
}
inline float kphToMps(float kilometersPerHour) {
    return static_cast<float>(static_cast<double>(kilometersPerHour) * 0.277777778);
}

} // namespace zvnetwork_detail
