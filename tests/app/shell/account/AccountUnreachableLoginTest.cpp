// Logging in while the web service cannot be reached, then once it can: the reason is told,
// a wrong password keeps its own message, and the level chooser that the login and the end of
// its sync both ask for comes once.
#include "app/shell/AccountFixture.h"
#include "app/shell/LevelViewController.h"

#include "core/Log.h"
#include "support/Wait.h"

namespace account_test {
namespace {

using AccountUnreachableLoginTest = AccountTest;

TEST_F(AccountUnreachableLoginTest, aServiceOutOfReachIsToldAndTheLoginThenBringsOneLevelChooser) {
    core::LogCapture log;
    launchApp();
    auto engine = ZVNetworkEngine::defaultEngine();
    const std::string running = engine->serverDomain();

    // Nothing answers at the service's address.
    engine->setServerDomain("http://127.0.0.1:1/webapps/services");
    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), std::string("Login failed | ") + kServiceUnreachable);
    closeAlert();
    EXPECT_TRUE(loginFlow());
    EXPECT_TRUE(currentUser().isAnonymousUser());

    // The gateway in front of the service answers that it is away.
    engine->setServerDomain(running);
    service->addFault(fakews::Fault::withStatus(503, "/auth/login"), 20);
    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), std::string("Login failed | ") + kServiceUnreachable);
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

// A login sent while another request is still waiting for the service goes out after it; when
// that request finds no service in the end, the engine drops the login unsent, and the user is
// told why instead of a bare "Login failed".
TEST_F(AccountUnreachableLoginTest, aLoginDroppedBehindARequestThatFoundNoServiceSaysWhy) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    login->emailTextField->setText(kAnnaEmail);
    login->passwordTextField->setText(kAnnaPassword);

    // A request of the application waits for the service's answer; the login is sent behind it
    // (from here on the manual clock stays: a worker waits on the service).
    service->addFault(fakews::Fault::hold("/settings/apps"));
    ZVNetworkEngine::defaultEngine()->requestServerSettingsError([](auto) {}, [](auto) {});
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return service->heldAnswerCount() == 1; }, "the request in the way"));
    ASSERT_TRUE(driver->tap(loginFlow()->nextButton));
    core::RunLoop::main().runPending();
    EXPECT_EQ(alert(), "") << "the login waits behind the held request";

    // The held request's connection is cut, and so is each of its next tries (the fake keeps
    // its port, which no other program can take meanwhile).
    service->addFault(fakews::Fault::cut("/settings/apps"), 10);
    service->cutHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            runFor(0.5);
            return !alert().empty();
        },
        "the login's end"));
    EXPECT_EQ(alert(), std::string("Login failed | ") + kServiceUnreachable);
    EXPECT_TRUE(service->requestsTo("/auth/login").empty());
    closeAlert();
    EXPECT_TRUE(loginFlow());
    EXPECT_TRUE(currentUser().isAnonymousUser());
}

} // namespace
} // namespace account_test
