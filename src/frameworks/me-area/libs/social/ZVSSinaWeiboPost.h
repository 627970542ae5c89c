#pragma once
#include "frameworks/me-area/libs/social/ZVSPost.h"

namespace sdk {
class ComposeViewController;
}
class ZVSAccount;
class ZVSSinaWeiboLogin;

// A post to Sina Weibo: through the system compose sheet only; background publishing logs in
// and reports "not implemented" unless a post handler takes the post.
class ZVSSinaWeiboPost : public ZVSPost {
public:
    static std::shared_ptr<ZVSSinaWeiboPost> create();
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeSinaWeibo; }
    std::shared_ptr<ZVSPost> copy() const override;

    const std::shared_ptr<ZVSSinaWeiboLogin>& sinaWeiboLogin() const { return _sinaWeiboLogin; }
    const std::shared_ptr<ZVSAccount>& sinaWeiboAccount() const { return _sinaWeiboAccount; }
    const std::shared_ptr<sdk::ComposeViewController>& composeViewController() const {
        return _composeViewController;
    }

protected:
    ZVSSinaWeiboPost() = default;
    void publishWithUI() override;
    void publishInBackground() override;

private:
    std::shared_ptr<ZVSSinaWeiboLogin> _sinaWeiboLogin;
    std::shared_ptr<ZVSAccount> _sinaWeiboAccount;
    std::shared_ptr<sdk::ComposeViewController> _composeViewController;
};
