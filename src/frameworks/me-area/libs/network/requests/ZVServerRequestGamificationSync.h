#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

#include <optional>

// POST "/users/gamification/sync": the badges and records changed since the last sync. The
// body is {"lastUpdatedAt": the server timestamp text of the date, or "0" without one}.
class ZVServerRequestGamificationSync : public ZVServerOperation {
public:
    explicit ZVServerRequestGamificationSync(std::optional<core::Date> lastUpdatedAt);

    // A ZVNetworkGamificationDataSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
