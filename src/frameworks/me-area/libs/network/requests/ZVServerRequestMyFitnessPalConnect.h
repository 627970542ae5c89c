#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <string>

// POST "/ext/mfp/connect" with {"authorizationCode"}: links the account to the fitness-diary
// partner.
class ZVServerRequestMyFitnessPalConnect : public ZVServerOperation {
public:
    explicit ZVServerRequestMyFitnessPalConnect(const std::string& authorizationCode);

    // A ZVNMyFitnessPalConnectResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
