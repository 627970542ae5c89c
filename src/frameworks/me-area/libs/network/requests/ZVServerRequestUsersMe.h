#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

// "/users/me": what the service has to tell the logged-in user. Without a date a GET; with
// the time the routes were last synced a POST with {"routesUpdatedAt": server timestamp}.
// Sends the device token; a promotion's customization token in the answer is kept.
class ZVServerRequestUsersMe : public ZVServerOperation {
public:
    ZVServerRequestUsersMe();
    explicit ZVServerRequestUsersMe(core::Date lastRouteSyncCompletedAt);

    bool shouldSendDeviceToken() const override { return true; }
    // A ZVNUsersMeSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
