#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

#include <optional>

class ZVNetworkSession;

// POST "/runsessions/uploadManual": a session entered by hand (no sample series), with the
// time of the user's last gamification update so that the answer carries what changed since.
class ZVServerRequestUploadManualSession : public ZVServerOperation {
public:
    ZVServerRequestUploadManualSession(const ZVNetworkSession& session,
                                       std::optional<core::Date> lastGamificationUpdatedAt);

    // The body of the call (also used by the full upload for "additionalInfoData").
    static core::Dictionary bodyForSession(const ZVNetworkSession& session,
                                           std::optional<core::Date> lastGamificationUpdatedAt);
    // Weather, feeling, surface (counted from 1), note, heart rate, cadence and temperature,
    // each only when recorded; empty when none is.
    static core::Dictionary additionalInfoDataForSession(const ZVNetworkSession& session);

    // Each upload that arrives is stored as a session of its own.
    bool isSafeToRepeat() const override { return false; }

    // A ZVNUploadSessionSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
