#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

class ZVNetworkUser;

// POST "/users/<globalId>": the user's profile (names, height in metres, weight, gender,
// birthday, units, the device's country). Numbers are sent as texts.
class ZVServerRequestUpdateUserInfo : public ZVServerOperation {
public:
    explicit ZVServerRequestUpdateUserInfo(const ZVNetworkUser& user);

    static core::Dictionary bodyForUser(const ZVNetworkUser& user);
};
