#pragma once
#include "frameworks/me-area/libs/social/ZVSPost.h"

class ZVSAccount;
class ZVSFacebookLogin;

// A post to the social network: through the library's own compose sheet, or in the background
// as a graph request ("me/feed", or "me/photos" with a picture) after two logins (the default
// read login, then one with the post's publish permissions and audience).
class ZVSFacebookPost : public ZVSPost {
public:
    static std::shared_ptr<ZVSFacebookPost> create();
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeFacebook; }
    std::shared_ptr<ZVSPost> copy() const override;

    const std::shared_ptr<ZVSFacebookLogin>& facebookLogin() const { return _facebookLogin; }
    const std::shared_ptr<ZVSAccount>& facebookAccount() const { return _facebookAccount; }
    bool renewedCredentials() const { return _renewedCredentials; }

    // Post audience to login audience.
    static std::string loginAudienceForPostAudience(const std::optional<std::string>& audience);

protected:
    ZVSFacebookPost() = default;
    void publishWithUI() override;
    void publishInBackground() override;

private:
    // The post options hold what publishing needs (programmer errors otherwise).
    bool optionsAreValid() const;
    void publishAfterLogins();
    // Ends the background run as failed when the sheet was cancelled meanwhile.
    bool endIfCancelledInSheet();
    void sendGraphRequest();

    std::shared_ptr<ZVSFacebookLogin> _facebookLogin;
    std::shared_ptr<ZVSAccount> _facebookAccount;
    bool _renewedCredentials = false;
    // Publishes started again after the kit asked for a new session (at most once).
    int _restarts = 0;
    // The user left the compose sheet while its send was on its way: the logins may still end,
    // but nothing is handed on or sent after that.
    bool _cancelledInSheet = false;
};
