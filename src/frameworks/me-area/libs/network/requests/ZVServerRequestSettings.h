#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

// GET "/settings/apps": the switches the service sets for the application.
class ZVServerRequestSettings : public ZVServerOperation {
public:
    ZVServerRequestSettings();

    // A ZVNSettingsSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
