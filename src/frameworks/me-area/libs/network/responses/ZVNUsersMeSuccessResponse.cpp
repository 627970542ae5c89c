/*
 * Splits the answer for the logged-in user into its parts: a flag, user info, three lists and a
 * promotion. Each part is read on its own, so one that is missing does not stop the others.
 */
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"

#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNUsersMeSuccessResponse::ZVNUsersMeSuccessResponse(int httpStatusCode,
                                                     std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Dictionary* a = answer(this->responseDictionary());
    readBool(a, "updateRoutes", _updateRoutes);
    if (const core::Dictionary* info = object(a, "userInfo")) {
        // Made as soon as "userInfo" is an object, so the dictionary can be present yet empty when
        // neither key below is found.
        _userInfo.emplace();
        if (has(info, "dataChanged")) {
            (*_userInfo)[ZVNUsersMeDataChangedKey] = NullBehaveLikeNil::boolValue(at(info, "dataChanged"));
        }
        // The raw object is replaced by a ready ZVNetworkUser wrapped in a value, so readers must
        // take it out as an object, not as a dictionary.
        if (const core::Dictionary* userData = object(info, "userData")) {
            (*_userInfo)[ZVNUsersMeUserDataKey] =
                core::Value::fromObject(std::make_shared<ZVNetworkUser>(*userData));
        }
    }
    _trainingPlans = recordList<ZVNetworkMeTrainingPlan>(a, "trainingPlans");
    _competitions = recordList<ZVNetworkMeCompetition>(a, "competitions");
    _notifications = recordList<ZVNetworkNotification>(a, "notifications");
    // Without an object here the promotion stays none.
    if (const core::Dictionary* promotion = object(a, "promotion")) _promotion.emplace(promotion);
}
