#pragma once
#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"

// The login flow's social network over the social library: the Facebook login of ZVSLogin
// (community type 0, the application's default login options), its credential renewal and
// failed-authentication alert, and the signed-in user's profile ("me") from the social-network
// kit's graph API with the active session.
class ZVLoginSocialNetworkLibrary : public ZVLoginSocialNetwork {
public:
    void requestAccount(AccountHandler handler) override;
    void renewCredentialsOfAccount(const std::shared_ptr<Account>& account, AccountHandler handler) override;
    void requestMe(const std::string& accessToken, ProfileHandler handler) override;
    void showAuthenticationFailedAlert() override;
    // The social-network kit's login in the browser (facebook.loginInBrowser).
    bool logsInOutsideTheApplication() const override;
};
