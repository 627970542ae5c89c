// URLs that other programs open the application with: offered to install attribution, then
// the partner link, then the social network's login, each taking only its own; too long or
// malformed ones reach none of them, and a parameter with a bad escape is left out. The
// application answers yes to every URL.
#include "app/shell/LinkedAppFixture.h"

#include "common/ZVAdXHandler.h"
#include "sdk/AttributionTracker.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "support/net/FakeHttpServer.h"

#include "core/Json.h"

namespace {

constexpr char kSocialAppId[] = "123456789012345";

class OpenURLTest : public LinkedAppTest {
protected:
    void SetUp() override {
        LinkedAppTest::SetUp();
        if (repeatSkipped()) return;
        collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
        auto& config = core::Config::shared();
        config.setValue(sdk::AttributionTracker::kCollectorConfigKey, collector.url("/collect"));
        config.setValue("attribution.clientKey", "ABCDEFGHIJKLMNOP");
        config.setValue("attribution.storeIdentifier", 123456789);
        config.setValue(sdk::SocialNetworkKit::kGraphURLConfigKey, socialPages.baseUrl());
        config.setValue(sdk::SocialNetworkKit::kDialogURLConfigKey, socialPages.baseUrl());
        config.setValue(sdk::SocialNetworkKit::kLoginInBrowserConfigKey, true);
        // The launch hands the social network its application id from the configuration.
        config.setValue("facebook.appId", kSocialAppId);
        core::NotificationCenter& center = core::NotificationCenter::defaultCenter();
        partnerFailed = center.addObserver(MyFitnesPalConnectFailedNotification, nullptr,
                                           [this](const core::Notification&) { ++partnerFailures; });
    }
    void TearDown() override {
        if (repeatSkipped()) return;
        partnerFailed.reset();
        sdk::SocialNetworkKit::resetForTesting();
        ZVAdXHandler::enableTracking(false);
        LinkedAppTest::TearDown();
    }
    // The events the attribution collector received ("name data").
    std::vector<std::string> attributionEvents() {
        if (auto handler = ZVAdXHandler::defaultHandler()) handler->tracker()->flush();
        std::vector<std::string> events;
        for (const auto& request : collector.requests()) {
            auto report = core::Json::parse(request.body).value_or(core::Value());
            events.push_back(report["event"].stringOr("") + " " + report["data"].stringOr(""));
        }
        return events;
    }
    std::vector<std::string> deepLinks() {
        std::vector<std::string> data;
        for (const auto& event : attributionEvents())
            if (event.rfind("DeepLinkLaunch ", 0) == 0) data.push_back(event.substr(15));
        return data;
    }
    static bool open(const std::string& url) {
        const bool answer = device::Application::shared().receiveURL(url, "com.example.other");
        core::RunLoop::main().runPending();
        return answer;
    }
    static std::string stateOf(const std::string& url) {
        const size_t at = url.find("state=");
        return at == std::string::npos ? std::string() : url.substr(at + 6, url.find('&', at) - at - 6);
    }

    fakehttp::FakeHttpServer collector;
    fakehttp::FakeHttpServer socialPages;
    core::Observation partnerFailed;
    int partnerFailures = 0;
};

TEST_F(OpenURLTest, eachURLGoesToTheFirstThatTakesItInTheChainsOrder) {
    launchLoggedIn();
    // A partner authorization and a social-network login are both waiting for their callbacks.
    core::NotificationCenter::defaultCenter().post(MyFitnessPalRequestConnectNotification);
    auto partnerClient = delegate->myFitnessPalHandler()->client();
    const std::string partnerState = stateOf(partnerClient->pendingAuthorizationURL());
    ASSERT_FALSE(partnerState.empty());
    std::vector<sdk::SocialNetworkSessionState> social;
    ASSERT_TRUE(sdk::SocialNetworkSession::openActiveSessionWithReadPermissions(
        {"email"}, true,
        [&](const std::shared_ptr<sdk::SocialNetworkSession>&, sdk::SocialNetworkSessionState s,
            const std::optional<core::Error>&) { social.push_back(s); }));
    core::RunLoop::main().runPending();
    const std::string socialState =
        stateOf(sdk::SocialNetworkSession::activeSession()->pendingAuthorizationURL());
    ASSERT_FALSE(socialState.empty());

    // 1. Install attribution takes its own deep link; the others never see it.
    EXPECT_TRUE(open("ad.com.zelvor.rizare://launch?ADXID=c%20d+e&state=" + partnerState));
    EXPECT_EQ(deepLinks(), std::vector<std::string>{"c d e"});
    EXPECT_TRUE(partnerClient->isAuthorizationPending());

    // A URL longer than any callback, or one that is no URL, reaches nobody.
    const std::string partnerCallback = "mfpzelvorrizare://authorize?code=diary-code&state=" + partnerState;
    EXPECT_TRUE(
        open(partnerCallback + "&padding=" + std::string(RizareAppDelegate::kMaximumIncomingURLLength, 'x')));
    EXPECT_TRUE(open(partnerCallback + "\n"));
    EXPECT_TRUE(open("no scheme at all"));
    EXPECT_TRUE(partnerClient->isAuthorizationPending());
    EXPECT_EQ(partnerFailures, 0);

    // 2. The social network's callback passes attribution and the partner and ends its login.
    EXPECT_TRUE(
        open("fb" + std::string(kSocialAppId) + "pro://authorize?error=access_denied&state=" + socialState));
    waitFor([&] { return !social.empty(); }, "the social session's state change");
    EXPECT_EQ(social.back(), sdk::SocialNetworkSessionState::ClosedLoginFailed);
    EXPECT_TRUE(partnerClient->isAuthorizationPending());

    // 3. The partner's callback: its code has a bad escape, so it arrives without a code and
    // links nothing; the screen hears of the failure. An attribution key with a bad escape is
    // left out the same way, so attribution does not take the URL.
    EXPECT_TRUE(open("mfpzelvorrizare://authorize?code=%zz&ADXID=%g0&state=" + partnerState));
    EXPECT_FALSE(partnerClient->isAuthorizationPending());
    EXPECT_EQ(partnerFailures, 1);
    EXPECT_EQ(deepLinks().size(), 1u);
    EXPECT_TRUE(service->requestsTo("/ext/mfp/connect").empty());

    // Nobody's URL is still answered yes.
    EXPECT_TRUE(open("other-app://anything?x=1"));

    // Back in the foreground and active: an open and "App.Opened" for install attribution.
    device::Application::shared().resignActive();
    device::Application::shared().enterBackground();
    device::Application::shared().enterForeground();
    device::Application::shared().becomeActive();
    const std::vector<std::string> expected{"AppOpen ", "DeepLinkLaunch c d e", "AppOpen ", "App.Opened "};
    EXPECT_EQ(attributionEvents(), expected);
}

TEST(IncomingURL, keepsTheParametersThatDecode) {
    struct Case {
        const char* url;
        std::optional<std::string> accepted;
    };
    const Case cases[] = {
        {"mfp://authorize?code=a%2Fb&state=s", "mfp://authorize?code=a%2Fb&state=s"},
        {"mfp://authorize?code=%zz&state=s", "mfp://authorize?state=s"},
        {"mfp://authorize?code=abc%2&state=s#x=%41&y=%", "mfp://authorize?state=s#x=%41"},
        {"ad.com.zelvor.rizare://launch?ADXID=1", "ad.com.zelvor.rizare://launch?ADXID=1"},
        {"fb1pro://authorize#access_token=t&state=%", "fb1pro://authorize#access_token=t"},
        {"https://example.com/a b", std::nullopt},
        {"3ad://x", std::nullopt},
        {"noscheme", std::nullopt},
        {"", std::nullopt},
        {"x://caf\xc3\xa9", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RizareAppDelegate::acceptedIncomingURL(c.url), c.accepted) << c.url;
    EXPECT_FALSE(RizareAppDelegate::acceptedIncomingURL("x://" + std::string(4093, 'a')));
    EXPECT_TRUE(RizareAppDelegate::acceptedIncomingURL("x://" + std::string(4092, 'a')));
}

} // namespace
