// A web service that takes the account's login but refuses every session it should open (one
// dropped on the server at once, or a login that starts none): the application logs in again a
// few times at most, brings the login flow with its alert once, and then leaves the service
// alone.
#include "app/shell/AccountFixture.h"

#include "core/Log.h"

namespace account_test {
namespace {

class AccountRefusedSessionTest : public AccountTest,
                                  public ::testing::WithParamInterface<fakews::SessionRefusal> {
protected:
    // More requests than this within a minute is the flood.
    static constexpr size_t kFlood = 60;

    void refuseSessions() {
        service->refuseSessions(GetParam());
        // A flood keeps the main loop busy with its answers, so that the clock never moves on:
        // past a flood's worth of logins the service stops answering them, the requests end
        // and the test can say what it saw.
        fakews::Fault breaker = fakews::Fault::cut("/auth/login");
        breaker.when = [logins = std::make_shared<size_t>(0)](const fakews::ReceivedRequest&) {
            return ++*logins > kFlood / 2;
        };
        service->addFault(breaker, 1000000);
    }

    // A minute on the manual clock, ended early by a flood; false when the minute ran out.
    bool floodWithinAMinute() {
        return core::RunLoop::main().runUntil([this] { return service->requestCount() > kFlood; }, 60);
    }

    size_t logins() const { return service->requestsTo("/auth/login").size(); }

    static size_t refusalLines(const core::LogCapture& log) {
        size_t count = 0;
        for (const std::string& line : log.lines())
            if (line.find("was refused again right after logging in anew") != std::string::npos) ++count;
        return count;
    }

    // The login flow is back with the rejected-login alert, the account kept; after the alert
    // is closed a further minute brings no request.
    void expectTheLoginFlowOnceAndThenQuiet(const core::LogCapture& log) {
        ASSERT_TRUE(loginFlow());
        EXPECT_EQ(alert(), "Incorrect email or password. | "
                           "It seems that your password/email has changed. Please login again.");
        EXPECT_EQ(refusalLines(log), 1u);
        EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
        closeAlert();
        const size_t requests = service->requestCount();
        EXPECT_FALSE(floodWithinAMinute());
        EXPECT_EQ(service->requestCount(), requests);
        EXPECT_EQ(alert(), "");
        EXPECT_EQ(refusalLines(log), 1u);
    }
};

TEST_P(AccountRefusedSessionTest, anAccountRestoredAtLaunchLogsInAgainOnceAndShowsTheLoginFlow) {
    storeLoggedInAccount(kAnnaPassword);
    refuseSessions();
    core::LogCapture log;
    launchApp();
    EXPECT_FALSE(floodWithinAMinute()) << service->requestCount() << " requests";
    EXPECT_EQ(logins(), 1u);
    EXPECT_LE(service->requestCount(), 12u);
    expectTheLoginFlowOnceAndThenQuiet(log);
}

TEST_P(AccountRefusedSessionTest, aFreshLoginWhoseSessionIsRefusedEndsInTheLoginFlowAgain) {
    refuseSessions();
    core::LogCapture log;
    launchApp();
    logInWith(kAnnaPassword);
    EXPECT_FALSE(floodWithinAMinute()) << service->requestCount() << " requests";
    // The person's login, and the automatic ones of calls queued before the refusal was known.
    EXPECT_GE(logins(), 2u);
    EXPECT_LE(logins(), 3u);
    EXPECT_LE(service->requestCount(), 16u);
    expectTheLoginFlowOnceAndThenQuiet(log);
}

INSTANTIATE_TEST_SUITE_P(Refusals, AccountRefusedSessionTest,
                         ::testing::Values(fakews::SessionRefusal::DroppedAfterLogin,
                                           fakews::SessionRefusal::NeverStarted),
                         [](const auto& info) { return std::string(fakews::nameOf(info.param)); });

} // namespace
} // namespace account_test
