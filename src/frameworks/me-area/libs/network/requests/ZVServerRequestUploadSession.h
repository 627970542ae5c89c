#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <memory>

class ZVNetworkSession;

// POST "/runsessions/v2/upload": a recorded session with its sample series as Base64 traces,
// its zones and sensors. Logs in before sending.
class ZVServerRequestUploadSession : public ZVServerOperation {
public:
    explicit ZVServerRequestUploadSession(const std::shared_ptr<ZVNetworkSession>& session);

    static core::Dictionary bodyForSession(const std::shared_ptr<ZVNetworkSession>& session);

    // Each upload that arrives is stored as a session of its own.
    bool isSafeToRepeat() const override { return false; }

    // A ZVNUploadSessionSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
