#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <memory>

class ZVNetworkUser;

// The answer of a load-user call: the user's profile.
class ZVNLoadUserSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNLoadUserSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // Read from the "userData" object (an empty user when the answer has none); never null.
    std::shared_ptr<ZVNetworkUser> user() const { return _user; }
    // True when the answer held a "userData" object.
    bool hasUserData() const { return _hasUserData; }
    bool dataChanged() const { return _dataChanged; }

private:
    std::shared_ptr<ZVNetworkUser> _user;
    bool _hasUserData = false;
    bool _dataChanged = false;
};
