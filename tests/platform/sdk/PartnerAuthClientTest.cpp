// The fitness-diary partner's authorization kit against a loopback fake of the partner's
// authorization page: the round trip, and the callbacks it refuses.
#include "sdk/PartnerAuthClient.h"
#include "fakes/partner/FakePartner.h"

#include "core/Config.h"
#include "device/Application.h"

#include <gtest/gtest.h>

namespace {

struct Heard : sdk::PartnerAuthClientDelegate {
    std::vector<std::string> events;
    core::Dictionary parameters;
    void partnerAuthClientDidOpenFromPartnerApplication(sdk::PartnerAuthClient&) override {
        events.push_back("opened");
    }
    void partnerAuthClientAccessRevoked(sdk::PartnerAuthClient&) override { events.push_back("revoked"); }
    void partnerAuthClientDidAuthorize(sdk::PartnerAuthClient&, const core::Dictionary& p) override {
        events.push_back("authorized");
        parameters = p;
    }
    void partnerAuthClientDidFailAuthorization(sdk::PartnerAuthClient&, const core::Error& error) override {
        events.push_back("failed " + std::to_string(error.code));
    }
    void partnerAuthClientDidRefreshAccessToken(sdk::PartnerAuthClient&) override {
        events.push_back("refreshed");
    }
    std::string partnerAuthClientJSONFromDictionary(sdk::PartnerAuthClient&,
                                                    const core::Dictionary&) override {
        return {};
    }
    core::Value partnerAuthClientObjectFromJSON(sdk::PartnerAuthClient&, const std::string&) override {
        return {};
    }
};

class PartnerAuthClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        device::Application::shared().resetForTesting();
        core::Config::shared().setValues(
            {{sdk::PartnerAuthClient::kAuthorizationURLConfigKey, partner.authorizationURL()}});
        heard = std::make_shared<Heard>();
        client = sdk::PartnerAuthClient::create("zelvor", "code", heard, "rizare");
    }
    void TearDown() override {
        core::Config::shared().setValues({});
        device::Application::shared().resetForTesting();
    }
    // Starts an authorization; the page the system was asked to open.
    std::string authorize() {
        bool opened = false;
        client->authorizeWithScope(
            "diary", [&] { opened = true; }, [](const core::Error&) {});
        EXPECT_TRUE(opened);
        auto urls = device::Application::shared().openedURLs();
        return urls.empty() ? std::string() : urls.back();
    }

    fakepartner::FakePartner partner{"zelvor", "mfpzelvorrizare://authorize"};
    std::shared_ptr<Heard> heard;
    std::shared_ptr<sdk::PartnerAuthClient> client;
};

TEST_F(PartnerAuthClientTest, theCodeComesBackOnceWithTheStateThatWasSent) {
    EXPECT_EQ(client->urlScheme(), "mfpzelvorrizare");
    partner.setCode("c0de/+1");
    const std::string page = authorize();
    EXPECT_EQ(page, client->pendingAuthorizationURL());
    auto callback = partner.approve(page);
    ASSERT_TRUE(callback);
    ASSERT_EQ(partner.authorizations().size(), 1u);
    EXPECT_EQ(partner.authorizations()[0].scope, "diary");

    // A callback with another state (made up, or of another authorization) is refused and
    // leaves the authorization pending.
    std::string forged = *callback;
    forged.replace(forged.find("state=") + 6, std::string::npos, "forged-state-0123456789");
    EXPECT_FALSE(client->handleOpenURL(forged));
    EXPECT_FALSE(client->handleOpenURL("mfpzelvorrizare://authorize?code=x"));
    EXPECT_TRUE(heard->events.empty());
    EXPECT_TRUE(client->isAuthorizationPending());

    EXPECT_TRUE(client->handleOpenURL(*callback));
    EXPECT_EQ(heard->events, std::vector<std::string>{"authorized"});
    EXPECT_EQ(heard->parameters["code"].stringOr(""), "c0de/+1");
    EXPECT_FALSE(client->isAuthorizationPending());
    // The same callback again is an old one.
    EXPECT_FALSE(client->handleOpenURL(*callback));
    EXPECT_EQ(heard->events.size(), 1u);
}

TEST_F(PartnerAuthClientTest, aRefusalADenialAndTheOtherPartnerURLs) {
    auto denied = partner.approve(authorize(), false);
    ASSERT_TRUE(denied);
    EXPECT_TRUE(client->handleOpenURL(*denied));
    // Parameters with a bad escape are skipped: the code is not there.
    auto callback = partner.approve(authorize());
    ASSERT_TRUE(callback);
    const std::string state = callback->substr(callback->find("state="));
    EXPECT_TRUE(client->handleOpenURL("MFPZelvorRizare://authorize?code=%zz&" + state));
    EXPECT_TRUE(heard->parameters.find("code") == heard->parameters.end());

    EXPECT_TRUE(client->handleOpenURL("mfpzelvorrizare://open"));
    EXPECT_TRUE(client->handleOpenURL("mfpzelvorrizare://revoked"));
    EXPECT_FALSE(client->handleOpenURL("mfpzelvorrizare://elsewhere"));
    EXPECT_FALSE(client->handleOpenURL("fb123pro://authorize?code=1"));
    EXPECT_FALSE(client->handleOpenURL("mfpzelvorrizareX://open"));
    const std::vector<std::string> expected{"failed 3", "authorized", "opened", "revoked"};
    EXPECT_EQ(heard->events, expected);
}

TEST_F(PartnerAuthClientTest, withoutASecurePageNothingIsOpened) {
    for (const char* page : {"", "http://partner.example/oauth2/authorize", "file:///tmp/authorize"}) {
        core::Config::shared().setValues({{sdk::PartnerAuthClient::kAuthorizationURLConfigKey, page}});
        std::optional<core::Error> failure;
        client->authorizeWithScope(
            "diary", [] {}, [&](const core::Error& e) { failure = e; });
        ASSERT_TRUE(failure) << page;
        EXPECT_EQ(failure->code, sdk::PartnerAuthErrorNotConfigured);
        EXPECT_FALSE(client->isAuthorizationPending());
    }
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
}

} // namespace
