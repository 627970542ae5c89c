#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <string>

// POST "/auth/loginFb" with a social-network access token; sets the engine user's global id
// without reloading the user.
class ZVServerRequestFacebookLogin : public ZVServerOperation {
public:
    explicit ZVServerRequestFacebookLogin(const std::string& accessToken);

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
    std::shared_ptr<ZVNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) override;
    bool runsUserAuthenticationFailedBlock() const override { return false; }
    bool logsInAgainWhenChallenged() const override { return false; }
};
