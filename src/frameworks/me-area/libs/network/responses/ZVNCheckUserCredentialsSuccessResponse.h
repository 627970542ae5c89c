#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

// The answer of the account-exists check.
class ZVNCheckUserCredentialsSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNCheckUserCredentialsSuccessResponse(int httpStatusCode,
                                           std::optional<core::Dictionary> responseDictionary);

    // "exists" of the answer: the JSON true or the text "true".
    bool credentialExists() const { return _credentialExists; }

private:
    bool _credentialExists = false;
};
