#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <cstdint>

// The answer of a login: the user's id on the service.
class ZVNLoginSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNLoginSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // "userId" of the answer; 0 when absent.
    uint64_t globalUserId() const { return _globalUserId; }
    bool hasGlobalUserId() const { return _hasGlobalUserId; }

private:
    uint64_t _globalUserId = 0;
    bool _hasGlobalUserId = false;
};
