/*
 * Holds the one social network object that the login flow shares, making the library-backed one on
 * first use, and tells a rejected token from other request errors.
 */
#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"

#include "frameworks/me-area/login/ZVLoginSocialNetworkLibrary.h"

#include "ui/MainThreadCheck.h"

namespace {

// Asked for by the login flow's screens and replaced by tests, on the main thread.
std::shared_ptr<ZVLoginSocialNetwork> gShared;

} // namespace

std::shared_ptr<ZVLoginSocialNetwork> ZVLoginSocialNetwork::shared() {
    ui::checkMainThread("the login flow's social network");
    if (!gShared) gShared = std::make_shared<ZVLoginSocialNetworkLibrary>();
    return gShared;
}

void ZVLoginSocialNetwork::setShared(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork) {
    ui::checkMainThread("the login flow's social network");
    // Passing null makes the next shared() build a new library-backed one; earlier holders keep
    // theirs.
    gShared = std::move(socialNetwork);
}

bool ZVLoginSocialNetwork::isTokenRejected(const std::optional<core::Error>& error) {
    return error && error->domain == kErrorDomain && error->code == kErrorTokenRejected;
}
