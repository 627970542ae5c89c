#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

// GET "/apps/me": what the service has to tell this installation. Sends the device token; a
// promotion's customization token in the answer is kept.
class ZVServerRequestAppsMe : public ZVServerOperation {
public:
    ZVServerRequestAppsMe();

    bool shouldSendDeviceToken() const override { return true; }
    // A ZVNAppsMeSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
