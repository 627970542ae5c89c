#pragma once
// An engine talking to a fresh loopback fake of the web service, in a data root of its own,
// with a known device and locale. Results are collected in shared records, so that a late
// delivery can never reach a finished test's stack.
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"

#include "core/Folders.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "net/Reachability.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace network_test {

// What the callbacks of one or more requests delivered, in order.
struct Outcome {
    std::vector<std::shared_ptr<ZVNSuccessResponse>> successes;
    std::vector<std::shared_ptr<ZVNErrorResponse>> errors;
    std::vector<std::string> order; // "success" / "error" / other marks, as they came
    bool allOnMainThread = true;

    size_t count() const { return successes.size() + errors.size(); }

    template <class R> std::function<void(std::shared_ptr<R>)> success() {
        return [self = shared()](std::shared_ptr<R> response) {
            self->allOnMainThread = self->allOnMainThread && core::RunLoop::isMainThread();
            self->successes.push_back(response);
            self->order.push_back("success");
        };
    }
    ZVNSuccessBlock anySuccess() { return success<ZVNSuccessResponse>(); }
    ZVNErrorBlock error() {
        return [self = shared()](std::shared_ptr<ZVNErrorResponse> response) {
            self->allOnMainThread = self->allOnMainThread && core::RunLoop::isMainThread();
            self->errors.push_back(response);
            self->order.push_back("error");
        };
    }

    static std::shared_ptr<Outcome> make() {
        auto outcome = std::make_shared<Outcome>();
        outcome->_self = outcome;
        return outcome;
    }

private:
    std::shared_ptr<Outcome> shared() { return _self.lock(); }
    std::weak_ptr<Outcome> _self;
};

// An answer body as the engine hands it to a response: the JSON object's dictionary (a test
// failure for anything else).
inline core::Dictionary answer(const std::string& json) {
    std::optional<core::Value> value = core::Json::parse(json);
    EXPECT_TRUE(value && value->asDictionary()) << json;
    return value && value->asDictionary() ? *value->asDictionary() : core::Dictionary();
}

// Turns the main run loop until `done` holds (see testsupport::waitUntil).
inline ::testing::AssertionResult waitFor(const std::function<bool()>& done) {
    return testsupport::waitUntil(done, "the engine's answer");
}

class EngineFixture : public ::testing::Test {
protected:
    static constexpr uint64_t kUserId = 4242;
    static constexpr char kEmail[] = "anna@example.com";
    static constexpr char kPassword[] = "correct horse";

    void SetUp() override {
        char pattern[] = "/tmp/network-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _dataRoot = pattern;
        core::Folders::setDataRoot(_dataRoot);
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        device::DeviceProfile profile = device::DeviceProfile::phone(2.0);
        profile.machine = "Phone5,2";
        profile.systemName = "Phone OS";
        profile.systemVersion = "6.1.4";
        device::Device::current().setProfile(profile);

        fakews::Account account;
        account.globalId = kUserId;
        account.email = kEmail;
        account.password = kPassword;
        account.userData = {{"firstName", "Anna"}, {"lastName", "Berg"},  {"gender", "F"},
                            {"height", 1.68},      {"weight", 61.5},      {"unit", 0},
                            {"locale", "en_US"},   {"countryCode", "US"}, {"birthday", 631152000000LL}};
        fake.addAccount(account);
        fake.start();

        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
    }

    void TearDown() override {
        engine->cancelAllRequests();
        fake.stop();
        core::RunLoop::main().runPending();
        core::Folders::setDataRoot({});
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(_dataRoot, ignored);
    }

    // The fake's account user as the application knows it: credentials, global id.
    std::shared_ptr<ZVNetworkUser> accountUser() const {
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail(kEmail);
        user->setPassword(kPassword);
        user->setGlobalId(kUserId);
        return user;
    }

    // Logs the fake's account in on the service side, as after an earlier login.
    void loggedIn() {
        engine->setUser(accountUser());
        fake.logIn(kUserId);
    }

    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;

private:
    std::string _dataRoot;
};

} // namespace network_test
