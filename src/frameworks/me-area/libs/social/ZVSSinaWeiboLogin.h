#pragma once
#include "frameworks/me-area/libs/social/ZVSLogin.h"

// The login to Sina Weibo through the system account store.
class ZVSSinaWeiboLogin : public ZVSLogin {
public:
    static std::shared_ptr<ZVSSinaWeiboLogin> create();
    std::string socialCommunityName() const override { return "Weibo"; }
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeSinaWeibo; }

protected:
    ZVSSinaWeiboLogin() = default;
    void startLogin() override;
};
