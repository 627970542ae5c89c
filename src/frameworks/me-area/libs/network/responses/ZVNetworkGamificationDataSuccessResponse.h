#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationData.h"

#include "core/Date.h"

#include <optional>
#include <vector>

// The answer of a gamification sync: the service's time of the answer and the badges and
// records that changed.
class ZVNetworkGamificationDataSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNetworkGamificationDataSuccessResponse(int httpStatusCode,
                                             std::optional<core::Dictionary> responseDictionary);

    std::optional<core::Date> now() const { return _now; }
    void setNow(std::optional<core::Date> v) { _now = v; }
    // None when the answer had none (or an empty list).
    const std::optional<std::vector<ZVNetworkGamificationData>>& badges() const { return _badges; }
    void setBadges(std::optional<std::vector<ZVNetworkGamificationData>> v) { _badges = std::move(v); }
    const std::optional<std::vector<ZVNetworkGamificationData>>& records() const { return _records; }
    void setRecords(std::optional<std::vector<ZVNetworkGamificationData>> v) { _records = std::move(v); }

private:
    std::optional<core::Date> _now;
    std::optional<std::vector<ZVNetworkGamificationData>> _badges;
    std::optional<std::vector<ZVNetworkGamificationData>> _records;
};
