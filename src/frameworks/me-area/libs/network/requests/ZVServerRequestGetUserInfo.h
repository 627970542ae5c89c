#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>

// GET "/users/<id>": the user's profile. When the id is the engine user's, that user takes
// over the loaded profile (its credentials stay).
class ZVServerRequestGetUserInfo : public ZVServerOperation {
public:
    explicit ZVServerRequestGetUserInfo(uint64_t globalId);

    uint64_t globalId() const { return _globalId; }

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    uint64_t _globalId;
};
