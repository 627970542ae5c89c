/*
 * Holds the separate parts of the answer, most of them optional, so that a caller can tell a part
 * that was not sent from one that was. The constructor fills them and the setters replace them one
 * at a time.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkMeCompetition.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkMeTrainingPlan.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkNotification.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkPromotion.h"

#include <optional>
#include <vector>

// The keys of userInfo().
inline constexpr char ZVNUsersMeDataChangedKey[] = "dataChanged";
// The same text as the key in the answer, but the value here is a user object instead of the raw
// dictionary.
inline constexpr char ZVNUsersMeUserDataKey[] = "userData";

// What the service has to tell the logged-in user: notices, a promotion, training plans,
// competitions, user data and whether the routes changed.
class ZVNUsersMeSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNUsersMeSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // False unless the answer's "updateRoutes" sets it.
    bool updateRoutes() const { return _updateRoutes; }
    void setUpdateRoutes(bool v) { _updateRoutes = v; }
    // {"dataChanged": flag, "userData": the ZVNetworkUser (core::Value::object)}, each only
    // when the answer's user info has it.
    const std::optional<core::Dictionary>& userInfo() const { return _userInfo; }
    // Nothing checks the content: a caller that sets its own dictionary must keep to the keys and
    // value types described above.
    void setUserInfo(std::optional<core::Dictionary> v) { _userInfo = std::move(v); }
    // Check for a value before use. The reference is into this response, so it must not outlive
    // it, and a later set changes what it shows.
    const std::optional<std::vector<ZVNetworkMeTrainingPlan>>& trainingPlans() const {
        return _trainingPlans;
    }
    void setTrainingPlans(std::optional<std::vector<ZVNetworkMeTrainingPlan>> v) {
        _trainingPlans = std::move(v);
    }
    const std::optional<std::vector<ZVNetworkMeCompetition>>& competitions() const { return _competitions; }
    void setCompetitions(std::optional<std::vector<ZVNetworkMeCompetition>> v) {
        _competitions = std::move(v);
    }
    const std::optional<std::vector<ZVNetworkNotification>>& notifications() const { return _notifications; }
    void setNotifications(std::optional<std::vector<ZVNetworkNotification>> v) {
        _notifications = std::move(v);
    }
    const std::optional<ZVNetworkPromotion>& promotion() const { return _promotion; }
    // Passing nullopt removes the promotion.
    void setPromotion(std::optional<ZVNetworkPromotion> v) { _promotion = std::move(v); }

private:
    // Has a default because the reader in the constructor fills it in place.
    bool _updateRoutes = false;
    std::optional<core::Dictionary> _userInfo;
    std::optional<std::vector<ZVNetworkMeTrainingPlan>> _trainingPlans;
    std::optional<std::vector<ZVNetworkMeCompetition>> _competitions;
    std::optional<std::vector<ZVNetworkNotification>> _notifications;
    std::optional<ZVNetworkPromotion> _promotion;
};
