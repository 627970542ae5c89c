/*
 * Holds the parsed answer as optional values, so callers can tell a part that is absent from one
 * that is present. The constructor fills them and the setters can replace them later without
 * touching the response dictionary.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkNotification.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkPromotion.h"

#include <optional>
#include <vector>

// What the service has to tell this installation: notices and a promotion.
class ZVNAppsMeSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNAppsMeSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    const std::optional<std::vector<ZVNetworkNotification>>& notifications() const { return _notifications; }
    void setNotifications(std::optional<std::vector<ZVNetworkNotification>> v) {
        _notifications = std::move(v);
    }
    const std::optional<ZVNetworkPromotion>& promotion() const { return _promotion; }
    void setPromotion(std::optional<ZVNetworkPromotion> v) { _promotion = std::move(v); }

private:
    // An optional list has two quiet states, unset and empty, so check for a value before looping.
    std::optional<std::vector<ZVNetworkNotification>> _notifications;
    std::optional<ZVNetworkPromotion> _promotion;
};
