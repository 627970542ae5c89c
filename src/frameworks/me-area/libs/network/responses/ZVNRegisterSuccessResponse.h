#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <cstdint>

// The answer of a registration: the new user's id on the service.
class ZVNRegisterSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNRegisterSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // "userId" of the answer; 0 when absent.
    uint64_t globalUserId() const { return _globalUserId; }

private:
    uint64_t _globalUserId = 0;
};
