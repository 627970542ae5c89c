/*
 * Declares the request for a single session's details, whose constructor flags choose the traces.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>

// POST "/runsessions/v2/<id>/details": one session with the traces asked for.
class ZVServerRequestSessionDetails : public ZVServerOperation {
public:
    // The five flags are all bools, so the compiler does not notice two swapped arguments; keep to
    // this order.
    ZVServerRequestSessionDetails(int64_t sessionId, bool includeGPS, bool includeHeartRate,
                                  bool includeCadence, bool includeSpeed, bool includeSteps);

    // A ZVNLoadSessionSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
