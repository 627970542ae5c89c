#pragma once
#include "SocialTestSupport.h"

#include "fakes/social/FakeMicroblog.h"
#include "fakes/social/FakeSocialNetwork.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/me-area/libs/social/ZVSFacebookSession.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"

#include "core/SecretStore.h"
#include "device/Application.h"
#include "sdk/AccountStore.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "ui/AlertView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace social_test {

// What a login handler heard, and on which thread.
struct LoginOutcome {
    int calls = 0;
    ZVSLoginStatus status = ZVSLoginStatus::Failed;
    std::shared_ptr<ZVSAccount> account;
    std::optional<core::Error> error;
    bool onMainThread = false;
};

struct PostOutcome {
    int calls = 0;
    int status = 0;
    std::optional<core::Error> error;
};

// The loopback peers (social network, Twitter, Sina Weibo) configured as the application's
// services, the launch's login and post defaults set, one Twitter and one Sina Weibo account
// set up in the system, logins in the system browser.
class SocialPeersTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        device::Application::shared().clearOpenedURLs();
        twitter.addCredential("tw-token-1", "tw-secret-1");
        weibo.addCredential("wb-token-1");
        core::Config::shared().setValues(
            {{"facebook", core::Dictionary{{"graphURL", network.baseURL()},
                                           {"dialogURL", network.baseURL()},
                                           {"loginInBrowser", true}}},
             {"twitter", core::Dictionary{{"apiURL", twitter.baseURL()},
                                          {"consumerKey", "ck-rizare"},
                                          {"consumerSecret", "cs-rizare-secret"}}},
             {"weibo", core::Dictionary{{"apiURL", weibo.baseURL()}}},
             {"accounts", core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"}, {"username", "ann"}}}},
                                           {"sinaweibo", core::Array{core::Dictionary{{"identifier", "wb-1"}}}}}}});
        core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "tw-token-1");
        core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "tw-secret-1");
        core::SecretStore::shared().set(sdk::Account::tokenSecretKey("wb-1"), "wb-token-1");
        sdk::SocialNetworkKit::resetForTesting();
        ZVSLogin::setDefaultOptionsForSocialCommunityWithType(
            {{ZVSLoginOptionFacebookAppIdKey, network.appId()},
             {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email", "user_birthday"}},
             {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceOnlyMe},
             {ZVSLoginOptionFacebookURLSchemeSuffixKey, "pro"}},
            ZVSSocialCommunityTypeFacebook);
        ZVSPost::setDefaultOptionsForSocialCommunityWithType(
            {{ZVSPostOptionFacebookAppIdKey, network.appId()},
             {ZVSPostOptionFacebookPermissionsKey, core::Array{"publish_actions"}},
             {ZVSPostOptionFacebookAudienceKey, ZVSPostOptionFacebookAudienceFriends}},
            ZVSSocialCommunityTypeFacebook);
    }
    void TearDown() override {
        // Warnings arrive on the main queue, and alerts wait their turn: take each one down.
        runFor(1);
        for (int i = 0; i < 10 && ui::AlertView::visibleAlert(); ++i) {
            ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
            runFor(1);
        }
        SocialTest::TearDown();
        ZVSFacebookSession::sharedSession()->setInternalSessionChangedBlock(nullptr);
        sdk::SocialNetworkKit::resetForTesting();
    }

    // Handlers may run on worker threads: what they heard is handed to the main thread, where
    // the test reads it (at once when they run there).
    static void onMain(std::function<void()> record) {
        if (core::RunLoop::isMainThread())
            record();
        else
            core::RunLoop::main().async(std::move(record));
    }
    ZVSLoginCompletionHandler recordLogin(LoginOutcome& outcome) {
        return [&outcome](ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account, std::optional<core::Error> error) {
            const bool main = core::RunLoop::isMainThread();
            onMain([&outcome, status, account, error, main] {
                ++outcome.calls;
                outcome.status = status;
                outcome.account = account;
                outcome.error = error;
                outcome.onMainThread = main;
            });
        };
    }
    template <class Status> std::function<void(Status, std::optional<core::Error>)> recordPost(PostOutcome& outcome) {
        return [&outcome](Status status, std::optional<core::Error> error) {
            onMain([&outcome, status, error] {
                ++outcome.calls;
                outcome.status = static_cast<int>(status);
                outcome.error = error;
            });
        };
    }

    // The browser's part of a login that is waiting: the fake's login page is allowed (or
    // cancelled) and its redirect comes back to the application.
    bool answerLoginPage(bool allow = true) {
        if (!waitFor([] { return !device::Application::shared().openedURLs().empty(); })) return false;
        const std::string url = device::Application::shared().openedURLs().back();
        device::Application::shared().clearOpenedURLs();
        const auto callback = network.approve(url, allow);
        return callback && ZVSFacebookLogin::handleOpenURL(*callback);
    }
    // A session logged in with the launch's read permissions.
    void logInToTheSocialNetwork() {
        LoginOutcome outcome;
        ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook)->loginWithCompletionHandler(recordLogin(outcome));
        ASSERT_TRUE(answerLoginPage());
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        ASSERT_EQ(outcome.status, ZVSLoginStatus::LoggedIn);
    }
    std::string visibleAlertTitle() {
        runFor(0.5);
        auto alert = ui::AlertView::visibleAlert();
        return alert ? alert->title() : std::string();
    }

    fakesocial::FakeSocialNetwork network;
    fakesocial::FakeMicroblog twitter{fakesocial::FakeMicroblog::Kind::Twitter};
    fakesocial::FakeMicroblog weibo{fakesocial::FakeMicroblog::Kind::SinaWeibo};
};

} // namespace social_test
