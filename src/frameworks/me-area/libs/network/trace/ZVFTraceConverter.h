#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkCadence.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkElevation.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRate.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLocation.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSpeed.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkStep.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The binary sample traces the web service exchanges inside a session's JSON (as Base64): a
// signed 32-bit sample count, then fixed-size samples, every number big-endian, floats in
// single precision. Sample times are milliseconds since 1970 (64-bit), session times
// milliseconds, session distances whole metres, speeds km/h, signal strengths hundredths.
//
// Encoders never fail: a value beyond its field keeps the bits that fit, except the GPS
// accuracies, which are held to 0..255. Decoders answer none for bytes that end inside a
// sample (the samples read so far are dropped) and for text that is not Base64; one-byte
// fields (heart rate, cadence, source type, signal strength) read back unsigned.
struct ZVFTraceConverter {
    static constexpr size_t kGPSSampleSize = 38;
    static constexpr size_t kHeartRateSampleSize = 18;
    static constexpr size_t kCadenceSampleSize = 22;
    static constexpr size_t kSpeedSampleSize = 22;
    static constexpr size_t kElevationSampleSize = 21;
    static constexpr size_t kStepSampleSize = 22;

    static std::string dataForGPSTrace(const std::vector<ZVNetworkLocation>& trace);
    static std::string dataForHeartRateTrace(const std::vector<ZVNetworkHeartRate>& trace);
    static std::string dataForCadenceTrace(const std::vector<ZVNetworkCadence>& trace);
    static std::string dataForSpeedTrace(const std::vector<ZVNetworkSpeed>& trace);
    static std::string dataForElevationTrace(const std::vector<ZVNetworkElevation>& trace);
    static std::string dataForStepTrace(const std::vector<ZVNetworkStep>& trace);

    // Standard Base64; line breaks are skipped. None for text that is not Base64.
    static std::optional<std::string> dataForBase64String(std::string_view text);

    static std::optional<std::vector<ZVNetworkLocation>> decodeGPSTraces(std::string_view base64);
    static std::optional<std::vector<ZVNetworkHeartRate>> decodeHeartrateTraces(std::string_view base64);
    static std::optional<std::vector<ZVNetworkCadence>> decodeCadenceTrace(std::string_view base64);
    static std::optional<std::vector<ZVNetworkSpeed>> decodeSpeedTrace(std::string_view base64);

    static std::optional<std::vector<ZVNetworkLocation>> decodeGPSTraceData(std::string_view data);
    static std::optional<std::vector<ZVNetworkHeartRate>> decodeHeartrateTraceData(std::string_view data);
    static std::optional<std::vector<ZVNetworkCadence>> decodeCadenceTraceData(std::string_view data);
    static std::optional<std::vector<ZVNetworkSpeed>> decodeSpeedTraceData(std::string_view data);

    // The `length` bytes at `position`, which then moves past them; none (and the position
    // unchanged) when they run past the end.
    static std::optional<std::string_view> readDataAtPositionWithLength(std::string_view data,
                                                                        size_t& position, size_t length);
};
