#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"

#include "frameworks/me-area/login/ZVLoginSocialNetworkLibrary.h"

#include <mutex>

namespace {

std::mutex gMutex;
std::shared_ptr<ZVLoginSocialNetwork> gShared;

} // namespace

std::shared_ptr<ZVLoginSocialNetwork> ZVLoginSocialNetwork::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::make_shared<ZVLoginSocialNetworkLibrary>();
    return gShared;
}

void ZVLoginSocialNetwork::setShared(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork) {
    std::lock_guard lock(gMutex);
    gShared = std::move(socialNetwork);
}
