/*
 * Passes the install report on to the SDK behind a process-wide flag.
 */
#include "frameworks/me-area/libs/social/ZVSFacebook.h"

#include "sdk/SocialNetworkKit.h"

#include <atomic>

void ZVSFacebook::reportInstallWithFacebookAppId(const std::string& appId) {
    static std::atomic<bool> reported{false};
    // exchange tests and sets in one step, so racing threads publish once.
    if (reported.exchange(true)) return;
    sdk::SocialNetworkKit::publishInstall(appId);
}
