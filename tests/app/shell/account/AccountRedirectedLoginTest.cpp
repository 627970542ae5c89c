// A login that the service's address redirects elsewhere: the password is not sent again,
// the user is told the login failed, and the login works once the service answers itself.
#include "app/shell/AccountFixture.h"

#include "support/net/FakeHttpServer.h"

namespace account_test {
namespace {

using AccountRedirectedLoginTest = AccountTest;

TEST_F(AccountRedirectedLoginTest, aRedirectToAnotherPortOrPlainHttpHostNeverGetsThePassword) {
    // Where the redirects point: this machine, another port, and another host name over http.
    fakehttp::FakeHttpServer elsewhere;
    elsewhere.route("*", "/collect", fakehttp::Reply::json(200, "{}"));
    const std::string otherHost = "http://localhost:" + std::to_string(elsewhere.port()) + "/collect";
    launchApp();
    for (const auto& [status, location] :
         {std::pair{307, elsewhere.url("/collect")}, std::pair{308, otherHost}, std::pair{302, otherHost}}) {
        SCOPED_TRACE(location);
        service->addFault(fakews::Fault::redirect(status, location, "/auth/login"));
        logInWith(kAnnaPassword);
        EXPECT_EQ(alert(), "Login failed | The service had a problem. Please try again later.");
        closeAlert();
        EXPECT_TRUE(loginFlow());
        EXPECT_TRUE(currentUser().isAnonymousUser());
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "the login went nowhere but to the service";
    EXPECT_EQ(service->requestsTo("/auth/login").size(), 3u);

    logInWith(kAnnaPassword);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

} // namespace
} // namespace account_test
