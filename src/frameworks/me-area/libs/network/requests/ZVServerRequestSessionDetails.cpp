/*
 * Asks for one session by id and selects the traces to be sent with it. Each flag that is set adds
 * its key to the body, and the session id goes into the path.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSessionDetails.h"

#include "frameworks/me-area/libs/network/responses/ZVNLoadSessionSuccessResponse.h"

#include "core/Format.h"

namespace {

core::Dictionary detailsBody(bool gps, bool heartRate, bool cadence, bool speed, bool steps) {
    // One value serves all the trace keys; its entries are texts, not a JSON boolean and number.
    const core::Value include(core::Dictionary{{"include", "true"}, {"version", "1"}});
    core::Dictionary body;
    if (gps) body["includeGpsTrace"] = include;
    // This flag adds two keys, and the zones key takes a bare "true" instead of the include
    // dictionary.
    if (heartRate) {
        body["includeHeartRateTrace"] = include;
        body["includeHeartRateZones"] = "true";
    }
    if (cadence) body["includeCadenceTrace"] = include;
    if (speed) body["includeSpeedTrace"] = include;
    if (steps) body["includeStepTrace"] = include;
    // With no flag set this is an empty dictionary, so the request still has a body.
    return body;
}

} // namespace

// The cast makes the argument match "%lld" on platforms where int64_t is not long long; id 42
// gives "/runsessions/v2/42/details".
ZVServerRequestSessionDetails::ZVServerRequestSessionDetails(int64_t sessionId, bool includeGPS,
                                                             bool includeHeartRate, bool includeCadence,
                                                             bool includeSpeed, bool includeSteps)
    : ZVServerOperation(
          core::format("/runsessions/v2/%lld/details", static_cast<long long>(sessionId)), "POST",
          detailsBody(includeGPS, includeHeartRate, includeCadence, includeSpeed, includeSteps)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestSessionDetails::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNLoadSessionSuccessResponse>(httpStatusCode, dictionary);
}
