// The web service answers a login or a registration with a fault of its own, or with an answer
// that names no account: the person is told that the service had a problem and to try later,
// and can go on once it answers again. A gateway that says the service is away, a wrong
// password and an address that has an account keep their own texts.
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

using AccountServiceFaultTest = AccountTest;

constexpr char kServiceProblem[] = "The service had a problem. Please try again later.";

TEST_F(AccountServiceFaultTest, aLoginTheServiceFailsSaysSoAndTheNextOneLogsIn) {
    struct Row {
        const char* what;
        fakews::Answer answer;
        const char* message;
    };
    const Row rows[] = {
        {"an error of its own", fakews::Answer::json(500, {{"error", "internal"}}), kServiceProblem},
        {"a call it does not take", fakews::Answer::json(400, {{"error", "bad request"}}), kServiceProblem},
        {"success without the account", fakews::Answer::json(200, fakews::Json::object()), kServiceProblem},
        {"a page that is no answer",
         {200, "<html><body>Maintenance</body></html>", "text/html", {}},
         kServiceProblem},
        {"the gateway: the service is away",
         {502, "<html>Bad Gateway</html>", "text/html", {}},
         kServiceUnreachable},
    };
    launchApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        service->addCall("POST", "/auth/login", false,
                         [answer = row.answer](fakews::FakeWebService& s, const fakews::ReceivedRequest&) {
                             // A success whose answer names nobody: the service did take the
                             // login, it just does not say whose it is.
                             if (answer.status == 200) s.logIn(kAnnaId);
                             return answer;
                         });
        logInWith(kAnnaPassword);
        EXPECT_EQ(alert(), std::string("Login failed | ") + row.message);
        closeAlert();
        ASSERT_TRUE(loginFlow());
        EXPECT_TRUE(loginFlow()->isNextEnabled());
        EXPECT_TRUE(currentUser().isAnonymousUser());
    }

    // The service answers as it should again: the same login goes through.
    fakews::addAccountCalls(*service);
    logInWith(kAnnaPassword);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
}

TEST_F(AccountServiceFaultTest, aRegistrationTheServiceFailsSaysSoAndTheNextOneCreatesTheAccount) {
    launchApp();
    ASSERT_NO_FATAL_FAILURE(registerEmailAndNames());

    // An error of its own, then a success that names no account: the person stays on the last
    // step with "Register" to try again, and no account is made of it.
    service->addFault(fakews::Fault::withStatus(500, "/auth/register"));
    ASSERT_NO_FATAL_FAILURE(finishRegistration());
    EXPECT_EQ(alert(), std::string("Register User failed | ") + kServiceProblem);
    closeAlert();
    service->addFault(fakews::Fault::withStatus(200, "/auth/register"));
    ASSERT_TRUE(stepAs<ZVRegisterHeightViewController>());
    next();
    runFor(3);
    EXPECT_EQ(alert(), std::string("Register User failed | ") + kServiceProblem);
    closeAlert();
    ASSERT_TRUE(stepAs<ZVRegisterHeightViewController>());
    EXPECT_TRUE(loginFlow()->isNextEnabled());
    EXPECT_TRUE(currentUser().isAnonymousUser());
    EXPECT_EQ(service->requestsTo("/auth/register").size(), 2u);

    // An address with an account is still the person's to change, on the first step.
    service->addFault(fakews::Fault::withStatus(460, "/auth/register"));
    next();
    runFor(3);
    EXPECT_EQ(alert(), "Register User failed | A user with this email address already exists.");
    closeAlert();
    ASSERT_TRUE(stepAs<ZVRegisterEmailViewController>());

    // Once the service answers as it should, the registration goes through.
    next();
    runFor(1);
    ASSERT_TRUE(stepAs<ZVRegisterNameViewController>());
    next();
    ASSERT_NO_FATAL_FAILURE(finishRegistration());
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), 1000);
    EXPECT_TRUE(service->accountWithEmail("nina@example.com"));
}

} // namespace
} // namespace account_test
