// Logging in while the web service cannot be reached, then once it can: the reason is told,
// a wrong password keeps its own message, and the level chooser that the login and the end of
// its sync both ask for comes once.
#include "app/shell/AccountFixture.h"
#include "app/shell/LevelViewController.h"

#include "core/Log.h"

namespace account_test {
namespace {

using AccountUnreachableLoginTest = AccountTest;

constexpr char kUnreachable[] =
    "Login failed | The service could not be reached. Check your internet connection or try again later.";

TEST_F(AccountUnreachableLoginTest, aServiceOutOfReachIsToldAndTheLoginThenBringsOneLevelChooser) {
    core::LogCapture log;
    launchApp();
    auto engine = ZVNetworkEngine::defaultEngine();
    const std::string running = engine->serverDomain();

    // Nothing answers at the service's address.
    engine->setServerDomain("http://127.0.0.1:1/webapps/services");
    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), kUnreachable);
    closeAlert();
    EXPECT_TRUE(loginFlow());
    EXPECT_TRUE(currentUser().isAnonymousUser());

    // The gateway in front of the service answers that it is away.
    engine->setServerDomain(running);
    service->addFault(fakews::Fault::withStatus(503, "/auth/login"), 20);
    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), kUnreachable);
    closeAlert();
    service->clearFaults();

    // A wrong password is still called that.
    logInWith("wrong password");
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    closeAlert();

    // The account has no level yet: the login asks for the chooser, and so does the end of
    // the sync it started. One chooser is shown, and nothing is presented twice.
    logInWith(kAnnaPassword);
    runFor(5);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().trainingsPlanLevel(), 0);
    auto shown = delegate->tabBarController()->presentedViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<LevelViewController>(shown));
    EXPECT_FALSE(shown->presentedViewController());
    EXPECT_FALSE(log.contains("already presenting")) << "the chooser was asked for over itself";
    EXPECT_EQ(alert(), "");
}

} // namespace
} // namespace account_test
