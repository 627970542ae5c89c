#pragma once
#include "frameworks/me-area/libs/social/ZVSPost.h"

namespace sdk {
class ComposeViewController;
}
class ZVSAccount;
class ZVSTwitterLogin;

// A post to the microblog: through the system compose sheet, or in the background as a signed
// status update (with the images as multipart parts).
class ZVSTwitterPost : public ZVSPost {
public:
    static std::shared_ptr<ZVSTwitterPost> create();
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeTwitter; }
    std::shared_ptr<ZVSPost> copy() const override;

    const std::shared_ptr<ZVSTwitterLogin>& twitterLogin() const { return _twitterLogin; }
    const std::shared_ptr<ZVSAccount>& twitterAccount() const { return _twitterAccount; }
    const std::shared_ptr<sdk::ComposeViewController>& composeViewController() const {
        return _composeViewController;
    }

    // The status text: the message, then a blank and each link.
    std::string statusText() const;

protected:
    ZVSTwitterPost() = default;
    void publishWithUI() override;
    void publishInBackground() override;

private:
    void sendStatusUpdate();

    std::shared_ptr<ZVSTwitterLogin> _twitterLogin;
    std::shared_ptr<ZVSAccount> _twitterAccount;
    std::shared_ptr<sdk::ComposeViewController> _composeViewController;
};
