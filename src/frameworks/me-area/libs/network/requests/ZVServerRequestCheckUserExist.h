#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <string>

// POST "/auth/checkUserExist": whether an account exists for an e-mail address or, when no
// address is given, for a social-network user id.
class ZVServerRequestCheckUserExist : public ZVServerOperation {
public:
    // Empty texts mean "not given"; with both given only the e-mail is sent.
    ZVServerRequestCheckUserExist(const std::string& email, const std::string& facebookUserId);

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
    bool runsUserAuthenticationFailedBlock() const override { return false; }
};
