/*
 * Turns a heart-rate summary into text parameters and hands them, with a fixed post key, to the
 * base request, which adds the message and chooses the path and the response type.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForHeartRateSummary.h"

#include "frameworks/me-area/libs/network/records/ZVNHeartRateMeasurementSocialMedia.h"

#include "core/Format.h"

ZVServerRequestSocialMediaPostContentForHeartRateSummary::
    ZVServerRequestSocialMediaPostContentForHeartRateSummary(
        int32_t socialCommunityType, const std::optional<std::string>& userMessage,
        const ZVNHeartRateMeasurementSocialMedia& hrSummary)
    : ZVServerRequestSocialMediaPostContentBase(socialCommunityType, userMessage, "Health.heartRate.summary",
                                                parametersForHeartRateSummary(hrSummary)) {}

// Static, so it can run while the base class's constructor arguments are being made.
core::Dictionary ZVServerRequestSocialMediaPostContentForHeartRateSummary::parametersForHeartRateSummary(
    const ZVNHeartRateMeasurementSocialMedia& s) {
    core::Dictionary p;
    p["heartRate"] = core::format("%d", s.heartRate());
    p["measurementType"] = core::format("%d", s.measurementType());
    // An average of 0 or below leaves the key out.
    if (s.averageRestingHeartRate() > 0)
        p["averageRestingHeartRate"] = core::format("%d", s.averageRestingHeartRate());
    p["numberOfMeasurements"] = core::format("%d", s.numberOfMeasurements());
    // Only 0 counts as no session; the cast matches the id to "%lld".
    if (s.sportSessionId() != 0) {
        p["sportSessionId"] = core::format("%lld", static_cast<long long>(s.sportSessionId()));
    }
    return p;
}
