#pragma once
#include "frameworks/me-area/libs/social/ZVSLogin.h"

#include <string>
#include <vector>

namespace sdk {
class SocialNetworkSession;
}

// The login to the social network through its kit: opens (or reuses, or widens) the kit's
// login session with the wanted permissions and audience, and hands out its access token.
class ZVSFacebookLogin : public ZVSLogin {
public:
    // An empty account of community 0 is made at once.
    static std::shared_ptr<ZVSFacebookLogin>
    initWithAppIDPermissionsAudience(std::optional<std::string> appID, std::vector<std::string> permissions,
                                     std::optional<std::string> audience);
    // Sets the kit's default application id and URL scheme suffix.
    static void initializeFacebookSDKWithAppIdUrlSuffix(const std::string& appId,
                                                        const std::string& urlSuffix);
    // True when the kit's login session took the URL (its login callback).
    static bool handleOpenURL(const std::string& url);
    // Renews as ZVSLogin renews an account of this login (the account itself is not needed):
    // the kept token is forgotten and a plain Facebook login (default options) gets a new one.
    static void renewCredentialsOfAccountCompletionHandler(const std::shared_ptr<ZVSAccount>& account,
                                                           ZVSLoginCompletionHandler handler);
    // The network no longer takes the kit's token (it expired, or its access was taken back):
    // closes the kit's session and forgets the token, the one kept for the next start too, so
    // that the next login shows the network's page and gets a new token instead of handing out
    // the refused one again.
    static void forgetRejectedToken();

    const std::optional<std::string>& appID() const { return _appID; }
    const std::vector<std::string>& permissions() const { return _permissions; }
    const std::optional<std::string>& audience() const { return _audience; }
    std::string socialCommunityName() const override { return "Facebook"; }
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeFacebook; }

    // Login audience to the kit's default audience of published content.
    static int kitAudienceForLoginAudience(const std::optional<std::string>& audience);

protected:
    ZVSFacebookLogin() = default;
    void startLogin() override;

private:
    void loginToFacebook();
    void sessionStateChanged(const std::shared_ptr<sdk::SocialNetworkSession>& session,
                             const std::optional<core::Error>& error);

    std::optional<std::string> _appID;
    std::vector<std::string> _permissions;
    std::optional<std::string> _audience;
    // Logins started again after the kit asked for a new session (at most once).
    int _restarts = 0;
};
