// A proxy named in the environment (as on many company machines) while the web service runs on
// this machine: the login goes to the service directly, so the proxy sees neither the password
// nor the token, while a page over https still goes through the proxy, encrypted.
// A process of its own (see AccountFixture.h and the CMakeLists).
#include "app/shell/AccountFixture.h"

#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/RecordingProxy.h"

#include "net/URLConnection.h"

namespace account_test {
namespace {

class AccountProxyLoginTest : public AccountTest {
protected:
    void TearDown() override {
        net::setTrustedCertificateAuthorityForTesting({});
        AccountTest::TearDown();
    }

    fakehttp::RecordingProxy proxy;
    fakehttp::ProxyEnvironment environment{proxy.url()};
};

TEST_F(AccountProxyLoginTest, aLoginOnThisMachinePassesNoProxyWhileHttpsGoesThroughIt) {
    // The portal's terms page over https, through the proxy's tunnel.
    fakehttp::FakeHttpServer portal{fakehttp::FakeHttpServer::Tls{}};
    net::setTrustedCertificateAuthorityForTesting(portal.certificatePem());
    portal.route("GET", "/in-app/iphone/com_zelvor_rizare/terms",
                 fakehttp::Reply::text(200,
                                       "<html><head><title>Portal terms</title></head><body>x</body></html>",
                                       "text/html"));
    core::Config::shared().setValue(TermsOfServiceViewController::kPortalBaseURLConfigKey, portal.baseUrl());

    launchApp();
    ASSERT_TRUE(loginFlow());
    auto terms = termsOfLater();
    ASSERT_TRUE(terms);
    ASSERT_TRUE(testsupport::waitUntil([&] { return terms->webview->title() == "Portal terms"; },
                                       "the portal's terms page"));
    EXPECT_FALSE(terms->isShowingPackagedPage());
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(portal.port()) + " ";
    const auto lines = proxy.requestLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(tunnel, 0) == 0;
    })) << "the page did not come through the proxy";
    EXPECT_FALSE(proxy.received("Portal terms"));

    // The account's login from the Me tab.
    std::shared_ptr<ui::NavigationController> meTab;
    ASSERT_NO_FATAL_FAILURE(acceptTermsAndOpenMeTab(terms, meTab));
    auto tabs = delegate->tabBarController();
    auto notLoggedIn = std::dynamic_pointer_cast<ZVMNotLoggedInViewController>(meTab->topViewController());
    ASSERT_TRUE(notLoggedIn);
    tap(notLoggedIn->loginOrSingupButton());
    logInWith(kAnnaPassword);
    ASSERT_EQ(delegate->window()->rootViewController(), tabs);
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    ASSERT_FALSE(service->requestsTo("/auth/login").empty());

    // Nothing of the service passed the proxy: no request to its port, no password, no header.
    const std::string servicePort = ":" + std::to_string(service->port());
    for (const auto& line : proxy.requestLines())
        EXPECT_EQ(line.find(servicePort), std::string::npos) << line;
    for (const std::string& secret : {std::string(kAnnaPassword), std::string("X-Auth-Token"),
                                      std::string("X-Device-Token"), std::string("/auth/login")})
        EXPECT_FALSE(proxy.received(secret)) << secret;
}

} // namespace
} // namespace account_test
