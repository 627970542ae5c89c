// A logged-in account and a web service that cannot be reached, or that rejects the stored
// login. Only the rejection brings the login flow; either way the client can send again
// afterwards: the next request goes out (logging in again first) and is answered.
#include "app/shell/AccountFixture.h"

#include "frameworks/me-area/me/ZVMeViewController.h"

namespace account_test {
namespace {

using AccountServiceDownTest = AccountTest;

// The service is down from the launch on: the requests of the launch and of the Me tab find
// nobody, which is no rejected login. Once it is back the next request logs in again and goes
// out, and the user was logged in all along.
TEST_F(AccountServiceDownTest, aLoggedInUserStaysLoggedInWhileTheServiceIsDownAndItsNextRequestGoesOut) {
    storeLoggedInAccount(kAnnaPassword);
    const int port = service->port();
    service->stop();
    launchApp();
    auto tabs = delegate->tabBarController();
    ASSERT_EQ(delegate->window()->rootViewController(), tabs);

    // The Me tab syncs the badges; that sync, the workout sync and the notices find no service.
    tabs->setSelectedIndex(3);
    runFor(5);
    auto meTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(meTab);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVMeViewController>(meTab->topViewController()));
    EXPECT_EQ(delegate->window()->rootViewController(), tabs) << "no login flow for a service out of reach";
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());

    // The service is back at the same address, without a session of an earlier login.
    startService(anna(), {}, port);

    // A workout: its upload is the next request. It logs in again and goes out.
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({10, 12}), TrainingsDayEntity()));
    runFor(10);
    EXPECT_EQ(service->requestsTo("/auth/login").size(), 1u) << "the stored login is used again";
    const auto uploads = service->requestsTo("/runsessions/uploadManual");
    ASSERT_FALSE(uploads.empty()) << "the workout goes out";
    EXPECT_EQ(uploads.back().answeredStatus, 200);
    EXPECT_EQ(service->loggedInUser(), kAnnaId);
    EXPECT_EQ(delegate->window()->rootViewController(), tabs);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
}

// The service rejects the stored login: the rejection drops every request of the client and
// brings the login flow with its alert. The login the user then sends goes out on a client that
// sends as before, and its own requests follow it.
TEST_F(AccountServiceDownTest, aRejectionDropsTheRequestsAndTheLoginThatFollowsGoesOut) {
    storeLoggedInAccount("old password");
    launchApp();
    runFor(3);
    ASSERT_TRUE(loginFlow());
    EXPECT_EQ(alert(), "Incorrect email or password. | "
                       "It seems that your password/email has changed. Please login again.");
    closeAlert();
    const size_t syncs = service->requestsTo("/runsessions/v2/sync").size();

    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(service->loggedInUser(), kAnnaId);
    EXPECT_FALSE(service->requestsTo("/users/4242").empty()) << "the account's data is asked for";
    EXPECT_EQ(service->requestsTo("/runsessions/v2/sync").size(), syncs + 1) << "the workout sync follows";
    EXPECT_EQ(service->requestsTo("/runsessions/v2/sync").back().answeredStatus, 200);
}

} // namespace
} // namespace account_test
