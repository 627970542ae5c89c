/*
 * Builds the upload of a session that has totals but no sample series. bodyForSession writes the
 * fixed figures as texts, then adds the optional parts only when they hold something.
 * additionalInfoDataForSession stands apart because the full session upload puts the same
 * dictionary into its own body, so a change to it alters both calls.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadManualSession.h"

#include "frameworks/me-area/libs/network/DateServerTimestamp.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"

#include "core/Format.h"

ZVServerRequestUploadManualSession::ZVServerRequestUploadManualSession(
    const ZVNetworkSession& session, std::optional<core::Date> lastGamificationUpdatedAt)
    : ZVServerOperation("/runsessions/uploadManual", "POST",
                        bodyForSession(session, lastGamificationUpdatedAt)) {}

core::Dictionary ZVServerRequestUploadManualSession::additionalInfoDataForSession(const ZVNetworkSession& s) {
    core::Dictionary info;
    // The service counts these from 1; -1 means not recorded.
    if (s.weather() != -1) info["weatherId"] = static_cast<int64_t>(s.weather()) + 1;
    // The shift by one moves a stored 0 to 1, so 0 is never sent for a recorded first choice; a
    // stored 3 becomes 4.
    if (s.feeling() != -1) info["feelingId"] = static_cast<int64_t>(s.feeling()) + 1;
    if (s.surface() != -1) info["surfaceId"] = static_cast<int64_t>(s.surface()) + 1;
    if (s.note() && !s.note()->empty()) info["notes"] = *s.note();
    // Only -1 is skipped here and in the three lines below, so a recorded 0 is sent as "0".
    if (s.avgHeartRate() != -1) info["pulseAvg"] = core::format("%d", s.avgHeartRate());
    if (s.maxHeartRate() != -1) info["pulseMax"] = core::format("%d", s.maxHeartRate());
    if (s.avgCadence() != -1) info["cadenceAvg"] = core::format("%d", s.avgCadence());
    if (s.maxCadence() != -1) info["cadenceMax"] = core::format("%d", s.maxCadence());
    // Temperature is an optional instead of using -1 as its mark, so -1 degrees can be sent like
    // any other reading.
    if (s.temperature()) info["temperature"] = *s.temperature();
    return info;
}

core::Dictionary
ZVServerRequestUploadManualSession::bodyForSession(const ZVNetworkSession& s,
                                                   std::optional<core::Date> lastGamificationUpdatedAt) {
    // These keys are present in every body, "oldSessionId" even when the id is 0. The distance is
    // rounded to a whole number: 1234.6 gives "1235".
    core::Dictionary body{
        {"oldSessionId", core::format("%lld", static_cast<long long>(s.globalSessionId()))},
        {"sportTypeId", core::format("%d", s.sportType())},
        {"startTime", core::format("%lld", static_cast<long long>(s.startUnixTimestamp()))},
        {"duration", core::format("%d", s.duration())},
        {"pause", core::format("%d", s.pause())},
        {"distance", core::format("%.0f", static_cast<double>(s.distance()))},
        {"calories", core::format("%d", s.kCal())},
    };
    core::Dictionary info = additionalInfoDataForSession(s);
    if (!info.empty()) body["additionalInfoData"] = std::move(info);
    if (s.extendedData() && !s.extendedData()->empty()) body["extendedData"] = *s.extendedData();
    // Without a time the "gamification" key stays out altogether.
    if (lastGamificationUpdatedAt) {
        body["gamification"] = core::Dictionary{
            {"lastUpdatedAt", DateServerTimestamp::serverTimestampString(*lastGamificationUpdatedAt)}};
    }
    return body;
}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestUploadManualSession::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNUploadSessionSuccessResponse>(httpStatusCode, dictionary);
}
