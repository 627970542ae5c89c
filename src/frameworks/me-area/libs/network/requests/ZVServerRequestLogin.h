#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <memory>
#include <string>

// POST "/auth/login" with e-mail and password, or POST "/auth/loginFb" with a social-network
// access token. A successful answer makes its "userId" the engine user's global id and
// reloads that user ("ZVNUserDataChanged" follows).
class ZVServerRequestLogin : public ZVServerOperation {
public:
    static std::shared_ptr<ZVServerRequestLogin> createWithEmailAndPassword(const std::string& email,
                                                                            const std::string& password);
    static std::shared_ptr<ZVServerRequestLogin>
    createWithFacebookAccessToken(const std::string& accessToken);

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
    // The status alone, without an error object.
    std::shared_ptr<ZVNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) override;
    bool runsUserAuthenticationFailedBlock() const override { return false; }
    bool logsInAgainWhenChallenged() const override { return false; }

private:
    ZVServerRequestLogin(std::string path, core::Dictionary body);
};
