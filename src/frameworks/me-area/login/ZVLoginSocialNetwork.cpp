#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"

#include "core/Log.h"

#include <mutex>

namespace {

constexpr char kLog[] = "Login";

// Until the application hands over the social library: no account can be had.
class UnavailableSocialNetwork : public ZVLoginSocialNetwork {
public:
    void requestAccount(AccountHandler handler) override {
        core::logInfo(kLog, "the social-network login is not available");
        if (handler) handler(Failed, nullptr);
    }
    void renewCredentialsOfAccount(const std::shared_ptr<Account>&, AccountHandler handler) override {
        if (handler) handler(Failed, nullptr);
    }
    void requestMe(const std::string&, ProfileHandler handler) override {
        if (handler) handler(std::nullopt, core::Error{"com.zelvor.social", -99, "Not implemented", {}});
    }
    void showAuthenticationFailedAlert() override {
        core::logInfo(kLog, "the social-network login is not available");
    }
};

std::mutex gMutex;
std::shared_ptr<ZVLoginSocialNetwork> gShared;

} // namespace

std::shared_ptr<ZVLoginSocialNetwork> ZVLoginSocialNetwork::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::make_shared<UnavailableSocialNetwork>();
    return gShared;
}

void ZVLoginSocialNetwork::setShared(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork) {
    std::lock_guard lock(gMutex);
    gShared = std::move(socialNetwork);
}
