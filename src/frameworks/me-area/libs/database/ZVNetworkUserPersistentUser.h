#pragma once
#include <memory>

class ZVDatabaseUser;
class ZVNetworkUser;

// The web-service user made from an account user (the other direction is
// ZVDatabaseUser::updateFromNetworkUser).
struct ZVNetworkUserPersistentUser {
    // A new network user with the account user's names, birthday, weight, height, token,
    // gender, unit system, e-mail, password and global id. Avatar, locale, country and roles
    // stay unset.
    static std::shared_ptr<ZVNetworkUser> networkUserFromPersistentUser(const ZVDatabaseUser& user);
};
