// A service that takes the logins but refuses the session they should open: each call logs in
// again once, the first refusal after such a login is the stored login's rejection, and the
// requests stay a handful however long the service goes on refusing.
#include "frameworks/me-area/libs/network/EngineFixture.h"
#include "frameworks/me-area/libs/network/TestRequests.h"

#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/RunLoop.h"

using namespace network_test;

namespace {

class RefusedSessionTest : public EngineFixture,
                           public ::testing::WithParamInterface<fakews::SessionRefusal> {
protected:
    // More requests than this in a minute is the flood, whatever the exact lists below say.
    static constexpr size_t kFlood = 40;

    void SetUp() override {
        EngineFixture::SetUp();
        _previousClock = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        fake.refuseSessions(GetParam());
    }

    void TearDown() override {
        EngineFixture::TearDown();
        core::setClock(_previousClock);
    }

    // Holds the engine's queue: requests queued now wait, in their order, until the gate opens.
    std::shared_ptr<Gate> holdQueue() {
        auto gate = std::make_shared<Gate>();
        engine->addOperation(std::make_shared<BlockingRequest>(gate));
        EXPECT_TRUE(gate->waitForArrival());
        return gate;
    }

    // A minute on the manual clock, ended early by a flood; false when the minute ran out.
    bool floodWithinAMinute() {
        return core::RunLoop::main().runUntil([this] { return fake.requestCount() > kFlood; }, 60);
    }

    // The requests the fake received from the one numbered `first` on, with their answers.
    std::vector<std::string> callsFrom(size_t first) const {
        std::vector<std::string> list;
        std::vector<fakews::ReceivedRequest> received = fake.requests();
        for (size_t i = first; i < received.size(); ++i)
            list.push_back(received[i].method + " " + received[i].call + " " +
                           std::to_string(received[i].answeredStatus));
        return list;
    }

    static size_t refusalLines(const core::LogCapture& log) {
        size_t count = 0;
        for (const std::string& line : log.lines())
            if (line.find("was refused again right after logging in anew") != std::string::npos) ++count;
        return count;
    }

private:
    std::shared_ptr<core::Clock> _previousClock;
};

TEST_P(RefusedSessionTest, eachCallLogsInAgainOnceAndOnlyTheFirstRefusalRejectsTheStoredLogin) {
    core::LogCapture log;
    std::vector<std::string> order;
    engine->setUserAuthenticationFailedBlock([&order] { order.push_back("rejected"); });

    // The account restored at launch: its credentials, no session on the service yet. Two calls
    // are queued, as the application's start queues several.
    engine->setUser(accountUser());
    auto gate = holdQueue();
    auto user = Outcome::make();
    auto usersMe = Outcome::make();
    engine->loadUserWithGlobalIdSuccessError(kUserId, user->success<ZVNLoadUserSuccessResponse>(),
                                             [user, &order](std::shared_ptr<ZVNErrorResponse> e) {
                                                 user->error()(e);
                                                 order.push_back("error");
                                             });
    engine->requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
        std::nullopt, usersMe->success<ZVNUsersMeSuccessResponse>(), usersMe->error());
    gate->open();
    EXPECT_FALSE(floodWithinAMinute()) << fake.requestCount() << " requests";

    // The first call logs in once and is refused again: it fails as unauthorized, and the
    // rejection follows its error. The second call, and the reload the login queued, end with
    // their 401 without a login of their own.
    EXPECT_EQ(callsFrom(0),
              (std::vector<std::string>{"GET /users/4242 401", "POST /auth/login 200", "GET /users/4242 401",
                                        "GET /users/me 401", "GET /users/4242 401"}));
    ASSERT_EQ(user->errors.size(), 1u);
    EXPECT_EQ(user->errors[0]->httpStatusCode(), 401);
    ASSERT_EQ(usersMe->errors.size(), 1u);
    EXPECT_EQ(usersMe->errors[0]->httpStatusCode(), 401);
    EXPECT_EQ(order, (std::vector<std::string>{"error", "rejected"}));
    EXPECT_TRUE(engine->automaticLoginRefused());
    EXPECT_EQ(refusalLines(log), 1u);
    EXPECT_TRUE(log.contains("GET /users/4242 was refused again right after logging in anew"));

    // A new login (the person answers the login flow) lets calls log in again: the same
    // handful once more, and one more rejection.
    const size_t before = fake.requestCount();
    gate = holdQueue();
    auto login = Outcome::make();
    auto again = Outcome::make();
    engine->loginUserSuccessError(accountUser(), login->success<ZVNLoginSuccessResponse>(), login->error());
    engine->loadUserWithGlobalIdSuccessError(kUserId, again->success<ZVNLoadUserSuccessResponse>(),
                                             again->error());
    gate->open();
    EXPECT_FALSE(floodWithinAMinute()) << fake.requestCount() << " requests";
    EXPECT_EQ(callsFrom(before), (std::vector<std::string>{"POST /auth/login 200", "GET /users/4242 401",
                                                           "POST /auth/login 200", "GET /users/4242 401",
                                                           "GET /users/4242 401", "GET /users/4242 401"}));
    EXPECT_EQ(login->successes.size(), 1u);
    ASSERT_EQ(again->errors.size(), 1u);
    EXPECT_EQ(again->errors[0]->httpStatusCode(), 401);
    EXPECT_EQ(order, (std::vector<std::string>{"error", "rejected", "rejected"}));
    EXPECT_EQ(refusalLines(log), 2u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedSessionTest,
                         ::testing::Values(fakews::SessionRefusal::DroppedAfterLogin,
                                           fakews::SessionRefusal::NeverStarted),
                         [](const auto& info) { return std::string(fakews::nameOf(info.param)); });

} // namespace
