#pragma once
#include "frameworks/me-area/libs/social/ZVSLogin.h"

// The login to the microblog through the system account store.
class ZVSTwitterLogin : public ZVSLogin {
public:
    static std::shared_ptr<ZVSTwitterLogin> create();
    std::string socialCommunityName() const override { return "Twitter"; }
    int32_t socialCommunityType() const override { return ZVSSocialCommunityTypeTwitter; }

protected:
    ZVSTwitterLogin() = default;
    void startLogin() override;
};
