// The request road: tries, re-login, rejected logins, cancellation and delivery.
#include "frameworks/me-area/libs/network/EngineFixture.h"
#include "frameworks/me-area/libs/network/TestRequests.h"
#include "support/Wait.h"

#include "frameworks/me-area/libs/network/requests/ZVServerRequestCheckUserExist.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGetUserInfo.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLogout.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestRegisterUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"

#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "net/Error.h"

using namespace network_test;

namespace {

// Follows requests through the engine's queue and checks how often each is sent, when a login is
// put in between and what its owner hears in the end. Faults given to the fake service beforehand
// decide its answers, and the callbacks collect in an Outcome. A blocking request can hold the
// queue, so that a known row of requests stands behind it before the first one runs. Results
// arrive on the main thread unless a test sets another callback queue; a HeldQueue keeps them
// back, so that a test can cancel between the handing over and the delivery.
class RequestRoadTest : public EngineFixture {
protected:
    // A request of the given class with the outcome's callbacks, queued.
    template <class Request, class... Args>
    std::shared_ptr<Request> queue(const std::shared_ptr<Outcome>& outcome, Args&&... args) {
        // Both callbacks are set before the request is added, because the engine may start it at
        // once. The request is returned so that tests can read its try count or recognise it in a
        // notification.
        auto request = std::make_shared<Request>(std::forward<Args>(args)...);
        request->setSuccessBlock(outcome->anySuccess());
        request->setErrorBlock(outcome->error());
        engine->addOperation(request);
        return request;
    }

    // Holds the engine's queue: requests queued now wait until the gate opens.
    std::shared_ptr<Gate> holdQueue() {
        // The caller must open the returned gate, or nothing queued behind it runs. Returning only
        // after the arrival ensures that the blocking request is already running and occupies the
        // queue.
        auto gate = std::make_shared<Gate>();
        engine->addOperation(std::make_shared<BlockingRequest>(gate));
        EXPECT_TRUE(gate->waitForArrival());
        return gate;
    }

    // The service's view in order of arrival, for example "GET /users/4242 401". A request whose
    // connection was cut without an answer is listed with status 0.
    std::vector<std::string> calls() const {
        std::vector<std::string> list;
        for (const auto& r : fake.requests())
            list.push_back(r.method + " " + r.call + " " + std::to_string(r.answeredStatus));
        return list;
    }
};

TEST_F(RequestRoadTest, twoTransportFailuresAndAnAnswerDeliverTheAnswer) {
    // Two cuts use up two of the three tries and the third is answered, so this is the latest
    // success a request can have.
    fake.addFault(fakews::Fault::cut(), 2);
    auto outcome = Outcome::make();
    auto request = queue<ZVServerRequestResetPassword>(outcome, kEmail);
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(outcome->successes[0]->httpStatusCode(), 200);
    // The count includes the first send: cut, cut, answered.
    EXPECT_EQ(request->currentTryCount(), 3);
    EXPECT_EQ(fake.requestCount(), 3u);
    EXPECT_TRUE(outcome->allOnMainThread);
}

TEST_F(RequestRoadTest, threeTransportFailuresDeliverTheTransportErrorAndEndEveryQueuedRequest) {
    loggedIn();
    // Bound to one path and repeated three times, so it uses up all the tries of the reset and
    // would leave other calls alone.
    fake.addFault(fakews::Fault::cut("/auth/resetPassword"), 3);
    // Without the hold, the reset could fail before the other two are queued, and they would then
    // run normally on the fresh queue.
    auto gate = holdQueue();
    auto failing = Outcome::make();
    auto others = Outcome::make();
    queue<ZVServerRequestResetPassword>(failing, kEmail);
    queue<ZVServerRequestCheckUserExist>(others, kEmail, "");
    queue<ZVServerRequestGetUserInfo>(others, kUserId);
    gate->open();

    ASSERT_TRUE(waitFor([&] { return failing->count() == 1 && others->count() == 2; }));
    ASSERT_EQ(failing->errors.size(), 1u);
    const ZVNErrorResponse& error = *failing->errors[0];
    EXPECT_EQ(error.httpStatusCode(), 0);
    ASSERT_TRUE(error.error());
    // The transport's own error reaches the owner unchanged, which lets a caller tell a lost
    // connection from a cancellation, although both have status 0.
    EXPECT_EQ(error.error()->domain, net::kURLErrorDomain);
    EXPECT_EQ(error.error()->code, net::kErrorNetworkConnectionLost);
    EXPECT_FALSE(error.isCancellation());
    // Nobody waits forever: the requests the engine gave up on hear so.
    ASSERT_EQ(others->errors.size(), 2u);
    for (const auto& e : others->errors) {
        EXPECT_EQ(e->httpStatusCode(), 0);
        EXPECT_TRUE(e->isCancellation());
    }
    // All three are tries of the reset; the two requests behind it were ended without being sent.
    EXPECT_EQ(fake.requestCount(), 3u);

    // The engine goes on with a fresh queue.
    auto later = Outcome::make();
    queue<ZVServerRequestResetPassword>(later, kEmail);
    ASSERT_TRUE(waitFor([&] { return later->count() == 1; }));
    EXPECT_EQ(later->successes.size(), 1u);
}

TEST_F(RequestRoadTest, aRegistrationCutAfterItWasSentIsNotSentAgain) {
    // The service may have made the account: a second try would be told the address is taken.
    fake.addFault(fakews::Fault::cut("/auth/register"), 3);
    auto outcome = Outcome::make();
    queue<ZVServerRequestRegisterUser>(outcome, kEmail, "secret", "Ann", "Zed", 1.7f, 60.0f, true, false,
                                       std::nullopt, "");
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->errors.size(), 1u);
    ASSERT_TRUE(outcome->errors[0]->error());
    EXPECT_EQ(outcome->errors[0]->error()->code, net::kErrorNetworkConnectionLost);
    // Three cuts were prepared, so a repeat would show up here as a higher count.
    EXPECT_EQ(fake.requestCount(), 1u);
}

TEST_F(RequestRoadTest, theTransportErrorIsDeliveredOnceAlthoughEverythingIsCancelledRightAfter) {
    // Collects the callbacks without running them, so they run only after the engine has already
    // cancelled everything.
    auto held = std::make_shared<HeldQueue>();
    engine->setCallback_queue(held);
    fake.addFault(fakews::Fault::cut(), 3);
    auto gate = holdQueue();
    auto failing = Outcome::make();
    auto queued = Outcome::make();
    queue<ZVServerRequestResetPassword>(failing, kEmail);
    queue<ZVServerRequestLogout>(queued);
    gate->open();
    // Two deliveries are due: the transport error of the first request and the cancellation of the
    // one behind it.
    ASSERT_TRUE(held->waitForBlocks(2));
    EXPECT_EQ(fake.requestCount(), 3u);
    held->runAll();
    ASSERT_EQ(failing->errors.size(), 1u);
    // The cancelling that follows the failure must neither replace the waiting transport error nor
    // add a second one.
    EXPECT_FALSE(failing->errors[0]->isCancellation());
    EXPECT_EQ(failing->successes.size(), 0u);
    ASSERT_EQ(queued->errors.size(), 1u);
    EXPECT_TRUE(queued->errors[0]->isCancellation());
}

TEST_F(RequestRoadTest, aChallengedCallLogsInAgainWithoutUsingATryAndReloadsTheUser) {
    struct Case {
        const char* name;
        std::optional<fakews::Fault> fault; // none: the service forgot the login
    };
    // Three ways to the same 401: the service has lost the session, or a fault answers one call
    // with a 401, without or with a challenge. All must lead to the same five calls.
    for (const Case& c : {Case{"expired session", std::nullopt},
                          Case{"plain 401", fakews::Fault::withStatus(401, "/users/4242")},
                          Case{"401 challenge", fakews::Fault::challenge("/users/4242")}}) {
        SCOPED_TRACE(c.name);
        loggedIn();
        if (c.fault) {
            fake.addFault(*c.fault);
        } else {
            fake.expireSession();
        }
        // After the login, one transport failure of the call: the login must not count.
        fake.addFault(fakews::Fault::cut("/users/4242"));
        std::vector<std::shared_ptr<ZVNLoadUserSuccessResponse>> reloaded;
        engine->setUserDataLoadedAfterReloginBlock(
            [&reloaded](std::shared_ptr<ZVNLoadUserSuccessResponse> r) { reloaded.push_back(r); });
        std::vector<core::Notification> changes;
        core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
            ZVNUserDataChanged, nullptr, [&changes](const core::Notification& n) { changes.push_back(n); });
        // The fake service keeps its requests over the rows, so the calls of this row start at
        // this index.
        size_t before = fake.requestCount();

        auto outcome = Outcome::make();
        auto request = queue<ZVServerRequestGetUserInfo>(outcome, kUserId);
        // The call's own result is not the end: the user is loaded again after it, and only then
        // do the block and the notification come.
        ASSERT_TRUE(
            waitFor([&] { return outcome->count() == 1 && changes.size() == 1 && reloaded.size() == 1; }));

        ASSERT_EQ(outcome->successes.size(), 1u);
        // The request's own three sends are counted: the 401, the cut and the answered one. The
        // login between them is not.
        EXPECT_EQ(request->currentTryCount(), 3);
        std::vector<std::string> seen = calls();
        seen.erase(seen.begin(), seen.begin() + static_cast<long>(before));
        // The fourth entry answers the caller's request; the fifth is the engine's own reload of
        // the user after the login.
        EXPECT_EQ(seen, (std::vector<std::string>{"GET /users/4242 401", "POST /auth/login 200",
                                                  "GET /users/4242 0", "GET /users/4242 200",
                                                  "GET /users/4242 200"}));
        // The notification names the request that needed the login as its object, not the reload
        // that fetched the data.
        EXPECT_EQ(changes[0].object, static_cast<const ZVServerOperation*>(request.get()));
        auto user = changes[0].userInfo.at(ZVNUserDataChangedUserKey).object<ZVNetworkUser>();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->globalId(), kUserId);
        EXPECT_EQ(user->firstname(), "Anna");
        EXPECT_EQ(reloaded[0]->user()->firstname(), "Anna");
        EXPECT_EQ(engine->user()->firstname(), "Anna");
        EXPECT_TRUE(outcome->allOnMainThread);
        // The block refers to a local list of this row, so it must not stay in the engine once the
        // row ends.
        engine->setUserDataLoadedAfterReloginBlock(nullptr);
    }
}

TEST_F(RequestRoadTest, aRequestThatLogsInFirstSendsTheLoginBeforeItsCall) {
    // The session is valid here, so the login in the list comes from the request's class and not
    // from a 401.
    loggedIn();
    int changes = 0;
    core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
        ZVNUserDataChanged, nullptr, [&changes](const core::Notification&) { ++changes; });
    auto outcome = Outcome::make();
    queue<LoginFirstRequest>(outcome, kEmail);
    // The reload follows the request's result, so waiting for the result alone could miss the last
    // call.
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1 && changes == 1; }));
    EXPECT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST /auth/login 200", "POST /auth/resetPassword 200",
                                                 "GET /users/4242 200"}));
}

TEST_F(RequestRoadTest, aFailedReLoginEndsTheCallWithTheLoginsStatusAndARejectedLoginRunsTheHandler) {
    loggedIn();
    // The engine logs in again with the password of its stored user. Changing it makes that login
    // fail, while the expired session makes the login necessary.
    engine->user()->setPassword("changed elsewhere");
    fake.expireSession();
    std::vector<std::string> order;
    engine->setUserAuthenticationFailedBlock([&order] { order.push_back("rejected"); });
    auto outcome = Outcome::make();
    engine->loadUserWithGlobalIdSuccessError(kUserId, outcome->success<ZVNLoadUserSuccessResponse>(),
                                             [outcome, &order](std::shared_ptr<ZVNErrorResponse> e) {
                                                 outcome->errors.push_back(e);
                                                 order.push_back("error");
                                             });
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    ASSERT_EQ(outcome->errors.size(), 1u);
    // The owner gets the status of the failed login, 402, and not the 401 that led to it. The call
    // is not sent again afterwards.
    EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 402);
    ASSERT_TRUE(outcome->errors[0]->error());
    EXPECT_EQ(outcome->errors[0]->error()->domain, ZVNetworkErrorDomain);
    EXPECT_EQ(outcome->errors[0]->error()->code, 402);
    EXPECT_EQ(order, (std::vector<std::string>{"error", "rejected"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{"GET /users/4242 401", "POST /auth/login 402"}));
}

TEST_F(RequestRoadTest, theRejectedLoginHandlerMayEndEverythingAndTheOwnersHearOfIt) {
    loggedIn();
    // Here the 402 answers the call itself, without any login before it, and it runs the same
    // handler.
    fake.addFault(fakews::Fault::withStatus(402, "/users/4242"));
    // The engine keeps the block, so a strong pointer in it would make the engine own itself and
    // never be freed.
    std::weak_ptr<ZVNetworkEngine> weakEngine = engine;
    engine->setUserAuthenticationFailedBlock([weakEngine] {
        if (auto e = weakEngine.lock()) e->cancelAllRequests();
    });
    auto gate = holdQueue();
    auto rejected = Outcome::make();
    auto waiting = Outcome::make();
    queue<ZVServerRequestGetUserInfo>(rejected, kUserId);
    // Keeps the two logouts queued while the handler runs on the main thread.
    auto second = std::make_shared<Gate>();
    engine->addOperation(std::make_shared<BlockingRequest>(second));
    queue<ZVServerRequestLogout>(waiting);
    queue<ZVServerRequestLogout>(waiting);
    gate->open();
    ASSERT_TRUE(waitFor([&] { return rejected->count() == 1 && waiting->count() == 2; }));
    // Opened only after both logouts have reported, so they can only have been ended by the
    // handler and not by having their turn.
    second->open();
    EXPECT_EQ(rejected->errors.at(0)->httpStatusCode(), 402);
    ASSERT_EQ(waiting->errors.size(), 2u);
    for (const auto& e : waiting->errors)
        EXPECT_TRUE(e->isCancellation());
    EXPECT_EQ(fake.requestsTo("/auth/logout").size(), 0u);
}

TEST_F(RequestRoadTest, withoutCredentialsForTheReLoginEveryRequestEndsWithACancellation) {
    struct Case {
        const char* name;
        std::shared_ptr<ZVNetworkUser> user;
        const char* logged;
    };
    // Has an address and an id but no password, so a user is present and the login still cannot be
    // made.
    auto withoutPassword = std::make_shared<ZVNetworkUser>();
    withoutPassword->setEmail(kEmail);
    withoutPassword->setGlobalId(kUserId);
    for (const Case& c :
         {Case{"no password", withoutPassword, nullptr},
          Case{"no user", nullptr,
               "User in network engine must not be nil to supported auto relogin. Please login "
               "first."}}) {
        SCOPED_TRACE(c.name);
        core::LogCapture log;
        // Set before the session expires: the next call gets a 401 and the engine then looks for
        // credentials in this user.
        engine->setUser(c.user);
        fake.expireSession();
        // Makes sure that the logout is already waiting when the first request finds no
        // credentials, since both have to end.
        auto gate = holdQueue();
        auto outcome = Outcome::make();
        queue<ZVServerRequestGetUserInfo>(outcome, kUserId);
        queue<ZVServerRequestLogout>(outcome);
        gate->open();
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 2; }));
        ASSERT_EQ(outcome->errors.size(), 2u);
        EXPECT_TRUE(outcome->errors[0]->isCancellation());
        EXPECT_TRUE(outcome->errors[1]->isCancellation());
        // Only the row without a user expects a message; for the other row nothing is claimed
        // about the log.
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(RequestRoadTest, cancellingOneKindSilencesItsRequestsWhileOthersRunOn) {
    loggedIn();
    auto gate = holdQueue();
    auto cancelled = Outcome::make();
    auto kept = Outcome::make();
    // The two kinds alternate in the queue, so cancelling has to pick requests out by class and
    // cannot just cut off one end.
    queue<ZVServerRequestGetUserInfo>(cancelled, kUserId);
    queue<ZVServerRequestResetPassword>(kept, kEmail);
    queue<ZVServerRequestGetUserInfo>(cancelled, kUserId);
    queue<ZVServerRequestLogout>(kept);
    engine->cancelAllRequestsOfKind<ZVServerRequestGetUserInfo>();
    gate->open();
    ASSERT_TRUE(waitFor([&] { return kept->count() == 2; }));
    // Runs what still waits on the main thread, so that a late callback of a cancelled request
    // would be counted before the check for 0.
    core::RunLoop::main().runPending();
    EXPECT_EQ(kept->successes.size(), 2u);
    // Cancelling by kind is silent: the owners do not even get a cancellation, unlike with
    // cancelAllRequests.
    EXPECT_EQ(cancelled->count(), 0u);
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST /auth/resetPassword 200", "POST /auth/logout 200"}));
}

TEST_F(RequestRoadTest, aRequestCancelledInFlightDeliversNothingAndFreesTheQueue) {
    loggedIn();
    fake.addFault(fakews::Fault::slow(30, "/users/4242"));
    auto cancelled = Outcome::make();
    auto next = Outcome::make();
    queue<ZVServerRequestGetUserInfo>(cancelled, kUserId);
    queue<ZVServerRequestResetPassword>(next, kEmail);
    // Waits until the service has the request, so that the cancelling hits one in flight and not
    // one still queued.
    ASSERT_TRUE(fake.waitForRequests(1));
    engine->cancelAllRequestsOfKind<ZVServerRequestGetUserInfo>();
    // The slow answer is not waited for: the next request runs at once.
    ASSERT_TRUE(waitFor([&] { return next->count() == 1; }));
    core::RunLoop::main().runPending();
    EXPECT_EQ(next->successes.size(), 1u);
    EXPECT_EQ(cancelled->count(), 0u);
}

TEST_F(RequestRoadTest, anErrorOnItsWayWhoseCallbacksWereClearedDeliversNothing) {
    core::LogCapture log;
    auto held = std::make_shared<HeldQueue>();
    engine->setCallback_queue(held);
    fake.addFault(fakews::Fault::withStatus(503));
    auto gate = std::make_shared<Gate>();
    auto outcome = Outcome::make();
    // This class hands over its result and then waits at the gate. The request is therefore still
    // known to the engine, and can be cancelled, while its callback is on its way.
    auto request = std::make_shared<LingeringRequest>(kEmail, gate);
    request->setSuccessBlock(outcome->anySuccess());
    request->setErrorBlock(outcome->error());
    engine->addOperation(request);
    ASSERT_TRUE(gate->waitForArrival());
    // One block is waiting: the 503 was an answer, so it is handed over as an error without
    // further tries.
    ASSERT_EQ(held->size(), 1u);
    engine->cancelAllRequestsOfKind<LingeringRequest>();
    // The waiting block runs after the callbacks were cleared and has to find that out at
    // delivery.
    held->runAll();
    gate->open();
    EXPECT_EQ(outcome->count(), 0u);
    // Callbacks cleared by cancelling are no mistake of the caller, so the warning for a missing
    // error block must not appear.
    EXPECT_FALSE(log.contains("Error block not set."));
}

TEST_F(RequestRoadTest, aSuccessOnItsWayWhenEverythingIsCancelledEndsWithOneCancellation) {
    auto held = std::make_shared<HeldQueue>();
    engine->setCallback_queue(held);
    auto gate = std::make_shared<Gate>();
    auto outcome = Outcome::make();
    auto request = std::make_shared<LingeringRequest>(kEmail, gate);
    request->setSuccessBlock(outcome->anySuccess());
    request->setErrorBlock(outcome->error());
    engine->addOperation(request);
    ASSERT_TRUE(gate->waitForArrival());
    // The success is handed over but not delivered yet. Cancelling everything replaces it: the
    // owner hears one cancellation and no success after it.
    engine->cancelAllRequests();
    held->runAll();
    gate->open();
    EXPECT_EQ(outcome->order, (std::vector<std::string>{"error"}));
    EXPECT_TRUE(outcome->errors.at(0)->isCancellation());
}

TEST_F(RequestRoadTest, resultsComeOnTheSetCallbackQueueOnceEach) {
    auto results = core::DispatchQueue::createSerial("results");
    engine->setCallback_queue(results);
    std::mutex mutex;
    std::condition_variable changed;
    int delivered = 0;
    int onQueue = 0;
    // Runs on the results queue while the test thread waits, so the counters are shared between
    // threads and touched only under the mutex.
    auto count = [&, results] {
        std::lock_guard lock(mutex);
        ++delivered;
        onQueue += results->isCurrent() ? 1 : 0;
        changed.notify_all();
    };
    for (const char* email : {kEmail, "nobody@example.com", kEmail}) {
        // Success and error both count, so the total is three whatever the service says to the
        // unknown address.
        engine->resetPasswordOfUserWithEmailSuccessError(
            email, [count](std::shared_ptr<ZVNSuccessResponse>) { count(); },
            [count](std::shared_ptr<ZVNErrorResponse>) { count(); });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::duration<double>(testsupport::kWaitBound),
                                 [&] { return delivered == 3; }));
    // Released before the sync below: a further callback on that queue would wait for this mutex
    // while the test waited for the queue, and neither would go on.
    lock.unlock();
    // On a serial queue this empty block runs after those already queued, so a surplus delivery
    // would be counted before the checks.
    results->sync([] {});
    lock.lock();
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(onQueue, 3);
    EXPECT_EQ(engine->callback_queue(), results);
}

} // namespace
