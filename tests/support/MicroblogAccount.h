#pragma once
// A microblog account on the device ("ann", identifier "tw-1", with its tokens) whose service
// answers at apiURL.
// Header only: for the test programs that link the social kits.
#include "core/Config.h"
#include "core/SecretStore.h"
#include "sdk/AccountStore.h"
#include "sdk/SocialRequest.h"

#include <string>

namespace testsupport {

inline void microblogAccountOnTheDevice(const std::string& apiURL) {
    core::Config::shared().setValue(
        "accounts", core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"},
                                                                              {"username", "ann"}}}}});
    core::Config::shared().setValue(sdk::kTwitterAPIURLConfigKey, apiURL);
    core::Config::shared().setValue("twitter.consumerKey", "consumer");
    core::Config::shared().setValue("twitter.consumerSecret", "consumer-secret");
    core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "token");
    core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "token-secret");
}

} // namespace testsupport
