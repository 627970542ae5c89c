/*
 * Builds a new network user from an account user by reading its getters, leaving the account user
 * unchanged.
 */
#include "frameworks/me-area/libs/database/ZVNetworkUserPersistentUser.h"

#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

std::shared_ptr<ZVNetworkUser>
ZVNetworkUserPersistentUser::networkUserFromPersistentUser(const ZVDatabaseUser& user) {
    auto networkUser = std::make_shared<ZVNetworkUser>();
    // Absent texts become empty ones, since the network user has no absent texts.
    networkUser->setFirstname(user.firstname().value_or(""));
    networkUser->setLastname(user.lastname().value_or(""));
    networkUser->setBirthday(user.birthday());
    // A weight or height that was never set arrives as 0, not as unset.
    networkUser->setWeightInKg(user.weightInKg());
    networkUser->setHeightInCm(user.heightInCm());
    networkUser->setFacebookAccessToken(user.facebookAccessToken().value_or(""));
    networkUser->setGenderIsMale(user.genderIsMale());
    networkUser->setUsesMetricSystem(user.usesMetricSystem());
    networkUser->setEmail(user.email().value_or(""));
    networkUser->setPassword(user.password().value_or(""));
    networkUser->setGlobalId(user.globalId());
    return networkUser;
}
