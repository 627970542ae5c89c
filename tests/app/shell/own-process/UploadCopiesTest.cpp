// A slow or hung web service never gets a workout twice, nor puts one twice into the store: the
// upload on its way is not sent again, neither by a new sync nor by a second try after its one
// try timed out, the service stores it once it recovers, and the sync that runs again by itself
// five minutes later finds that copy and keeps the workout once, under the copy's id. The mark
// of an upload that may have reached the service is kept with the workout: the next start looks
// for the service's copy too, and a store from before that mark opens with every workout.
#include "app/shell/AccountFixture.h"
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/framework/FrameworkManager.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"

#include "support/net/ManualRequestLimits.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using account_test::FreeWorkout;

class UploadCopiesTest : public LinkedAppTest {
protected:
    void SetUp() override {
        LinkedAppTest::SetUp();
        // The uploads' time-outs are measured on the manual clock, which the test moves.
        limits = std::make_unique<testsupport::ManualRequestLimits>(clock);
    }
    void TearDown() override {
        LinkedAppTest::TearDown();
        limits.reset();
    }
    // Moves the clock by hand and runs what fell due: turning the loop would wait for the
    // worker that waits for a held answer.
    void advance(double seconds) {
        clock->advance(seconds);
        core::RunLoop::main().runPending();
    }
    // Lets a try that waits for its answer time out: the clock moves past the 20 s a try may
    // stay idle, then on a second at a time (the worker notes the try's last activity in its
    // own time) until `done` holds.
    bool timeOutUntil(const std::function<bool()>& done, const std::string& what) {
        advance(19);
        for (int second = 0; second < 60 && !done(); ++second) {
            advance(1);
            (void)testsupport::waitUntil(done, what, 0.2);
        }
        if (!done()) ADD_FAILURE() << "no time-out led to " << what << "\n" << received();
        return done();
    }
    size_t uploads() const { return service->requestsTo("/runsessions/uploadManual").size(); }
    // What the service received, for failure messages.
    std::string received() const {
        std::string text;
        for (const auto& r : service->requests())
            text += r.method + " " + r.call + " -> " + std::to_string(r.answeredStatus) + "\n";
        return text;
    }
    RizareServer& server() const { return *delegate->server(); }
    bool idle() const { return !server().isUploading() && !server().isDownloadActive(); }
    // The window closes (SIGTERM and SIGINT end the run the same way): the application saves
    // and closes its stores, and whatever of the run was in memory is gone with it. Then the
    // program starts again over the same data folder, and its start-up sync runs to its end.
    void closeAndStartAgain(const std::function<void()>& meanwhile = {}) {
        device::Application::shared().terminate();
        driver.reset();
        ZVDatabase::tearDownAllStacks();
        newApplication();
        // The connection of a request still on its way went with the run.
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        core::RunLoop::main().runPending();
        if (meanwhile) meanwhile();
        launchLoggedIn();
        waitFor([&] { return idle(); }, "the start-up sync to end");
    }
    // The names of the workout calls received from the `from`-th request on, in order.
    std::vector<std::string> workoutCalls(size_t from) const {
        std::vector<std::string> calls;
        const auto all = service->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].call == "/runsessions/uploadManual" || all[i].call == "/runsessions/v2/sync")
                calls.push_back(all[i].call);
        return calls;
    }
    std::vector<RizareWorkoutEntity> workouts() const {
        return delegate->database()->workoutsForUser(
            FrameworkManager::sharedFrameworkManager()->currentUserEntity());
    }
    // The repetitions of this month as the History tab shows them.
    std::string historyRepetitions() {
        delegate->tabBarController()->setSelectedIndex(0);
        core::RunLoop::main().runPending();
        auto found = driver->findAll(
            [](const ui::View& v) { return v.accessibilityIdentifier() == "history.repetitions"; });
        auto label = found.empty() ? nullptr : std::dynamic_pointer_cast<ui::Label>(found.front());
        delegate->tabBarController()->setSelectedIndex(1);
        core::RunLoop::main().runPending();
        return label ? label->text() : "<none>";
    }

    std::unique_ptr<testsupport::ManualRequestLimits> limits;
};

TEST_F(UploadCopiesTest, aHungServiceLeavesEachWorkoutOnceAndTheHistoryAsTrained) {
    launchOnLevelOne();
    ASSERT_FALSE(server().isUploading());

    // A workout of three sit-ups goes up as usual, five seconds after it was logged.
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({2, 1}), TrainingsDayEntity()));
    runFor(5);
    waitFor([&] { return uploads() == 1 && !server().isUploading() && !server().isDownloadActive(); },
            "the first workout to go up");
    ASSERT_EQ(workouts().size(), 1u);
    const int64_t firstId = workouts()[0].globalSessionId();
    EXPECT_NE(firstId, 0);

    // The service hangs: it keeps every upload without answering. Two more sit-ups.
    service->addFault(fakews::Fault::hold("/runsessions/uploadManual"), 3);
    const size_t syncCallsBefore = service->requestsTo("/runsessions/v2/sync").size();
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({2}), TrainingsDayEntity()));
    EXPECT_EQ(historyRepetitions(), "5");
    advance(5);
    ASSERT_TRUE(service->waitForHeldAnswers(1)) << received();
    EXPECT_EQ(uploads(), 2u);

    // While it is on its way, syncs asked for neither send it nor queue it again.
    delegate->syncSessions();
    delegate->syncSessions();
    core::RunLoop::main().runPending();
    EXPECT_TRUE(server().isUploading());
    EXPECT_EQ(server().queuedWorkoutCount(), 0u);

    // The try times out after 20 s without an answer. The service may have stored the workout:
    // the upload is not tried again (a second try would be held as well, and the upload would
    // go on), it ends without an answer and the sync fails.
    ASSERT_TRUE(timeOutUntil([&] { return !server().isUploading(); }, "the upload to give up"));
    EXPECT_TRUE(server().isRetryScheduled());
    EXPECT_EQ(uploads(), 2u) << received();
    EXPECT_EQ(service->heldAnswerCount(), 1u);
    EXPECT_EQ(service->requestsTo("/runsessions/v2/sync").size(), syncCallsBefore);
    std::vector<RizareWorkoutEntity> stored = workouts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].globalSessionId(), 0);

    // The service recovers and stores the upload it kept.
    service->releaseHeldAnswers();
    waitFor([&] { return service->syncSessions(kAnnaId).size() == 2; }, "the service to store it");

    // Nothing is sent again before the sync runs again by itself, five minutes after it failed.
    advance(RizareServer::kRetryAfterFailureSeconds - 1);
    EXPECT_TRUE(server().isRetryScheduled());
    EXPECT_EQ(uploads(), 2u);
    const size_t downloadsBefore = service->requestsTo("/runsessions/v2/sync").size();
    advance(1);
    waitFor(
        [&] {
            return service->requestsTo("/runsessions/v2/sync").size() > downloadsBefore &&
                   !server().isDownloadActive() && !server().isUploading();
        },
        "the sync to run again");

    // It found the copy: the workout is on the service under the copy's id, and nothing was
    // uploaded again. The service holds each workout once.
    stored = workouts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].globalSessionId(), firstId);
    EXPECT_EQ(stored[1].globalSessionId(), firstId + 1);
    EXPECT_EQ(stored[1].totalRepetitions(), 2);
    EXPECT_TRUE(delegate->database()
                    ->localWorkoutsForUser(FrameworkManager::sharedFrameworkManager()->currentUserEntity())
                    .empty());
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(service->syncSessions(kAnnaId).size(), 2u);
    EXPECT_FALSE(server().isRetryScheduled());
    EXPECT_GT(server().lastSuccessfulSync(), 0);
    EXPECT_EQ(historyRepetitions(), "5");

    // A later sync changes nothing.
    delegate->syncSessions();
    waitFor([&] { return !server().isDownloadActive() && !server().isUploading(); }, "the next sync");
    EXPECT_EQ(workouts().size(), 2u);
    EXPECT_EQ(historyRepetitions(), "5");
}

// The service holds each upload's answer past the time-out (it keeps the session) while three
// workouts are trained, and the window closes after the last upload timed out, or while it is
// still on its way. The next start finds that upload on the service before sending anything:
// the service holds one session per workout.
class UploadAcrossRestartTest : public UploadCopiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UploadAcrossRestartTest, anUploadUnansweredWhenTheWindowClosesIsFoundOnTheServiceAtTheNextStart) {
    const bool lastTimedOut = GetParam();
    launchOnLevelOne();
    service->addFault(fakews::Fault::hold("/runsessions/uploadManual"), 3);
    for (size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({static_cast<int>(n), 2}),
                                                        TrainingsDayEntity()));
        // The sync that follows the workout first looks on the service for the one before it,
        // whose upload went unanswered.
        advance(5);
        waitFor([&] { return service->heldAnswerCount() == 1; }, "the upload to be held");
        ASSERT_EQ(uploads(), n) << received();
        if (n == 3 && !lastTimedOut) break;
        ASSERT_TRUE(timeOutUntil([&] { return !server().isUploading(); }, "the upload to give up"));
        if (n == 3) break;
        service->releaseHeldAnswers();
        waitFor([&] { return service->syncSessions(kAnnaId).size() == n; }, "the service to store it");
    }
    ASSERT_EQ(workouts().size(), 3u);
    EXPECT_EQ(workouts()[2].globalSessionId(), 0);

    // The service stores the last upload after the run has ended.
    closeAndStartAgain([&] {
        service->releaseHeldAnswers();
        waitFor([&] { return service->syncSessions(kAnnaId).size() == 3; }, "the service to store it");
    });

    EXPECT_EQ(uploads(), 3u) << received();
    EXPECT_EQ(service->syncSessions(kAnnaId).size(), 3u);
    std::set<int64_t> serviceIds, storedIds;
    for (const fakews::Json& session : service->syncSessions(kAnnaId))
        serviceIds.insert(session.value("id", int64_t(0)));
    for (const RizareWorkoutEntity& workout : workouts()) {
        storedIds.insert(workout.globalSessionId());
        EXPECT_FALSE(workout.uploadUnanswered());
    }
    EXPECT_EQ(storedIds, serviceIds);
    EXPECT_EQ(workouts().size(), 3u);
    EXPECT_EQ(historyRepetitions(), "12");
}

INSTANTIATE_TEST_SUITE_P(LastUpload, UploadAcrossRestartTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "timedOut" : "onItsWay";
                         });

// The service stores the upload of a workout trained in the window but its answer is a server
// error, or an acceptance without the session's id (a proxy in front of the service that fails,
// or changes the answer): the workout is not uploaded as far as the application knows. At the
// next start the sync looks on the service first: it finds the copy and keeps the workout under
// its id, without sending it again. When the service had not stored it, it goes up once more.
struct UnclearAnswer {
    const char* name;
    std::function<fakews::Fault()> fault;
    bool stored;
};

class UnclearUploadAnswerTest : public UploadCopiesTest,
                                public ::testing::WithParamInterface<UnclearAnswer> {};

TEST_P(UnclearUploadAnswerTest, theNextStartLooksForTheUploadOnTheServiceBeforeSendingItAgain) {
    const UnclearAnswer& answer = GetParam();
    launchOnLevelOne();
    service->addFault(answer.fault());
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({3, 2}), TrainingsDayEntity()));
    advance(5);
    waitFor([&] { return uploads() == 1 && idle(); }, "the upload to be answered");
    EXPECT_EQ(service->syncSessions(kAnnaId).size(), answer.stored ? 1u : 0u);
    std::vector<RizareWorkoutEntity> stored = workouts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].globalSessionId(), 0);
    EXPECT_TRUE(stored[0].uploadUnanswered());
    EXPECT_TRUE(server().isRetryScheduled());
    service->clearFaults();

    const size_t requestsBefore = service->requestCount();
    closeAndStartAgain();

    // Found: nothing goes up again. Not found: it goes up after the download, and the
    // download that follows the uploads brings it back.
    const std::vector<std::string> expectedCalls =
        answer.stored ? std::vector<std::string>{"/runsessions/v2/sync"}
                      : std::vector<std::string>{"/runsessions/v2/sync", "/runsessions/uploadManual",
                                                 "/runsessions/v2/sync"};
    EXPECT_EQ(workoutCalls(requestsBefore), expectedCalls) << received();
    EXPECT_EQ(uploads(), answer.stored ? 1u : 2u);
    const std::vector<fakews::Json> sessions = service->syncSessions(kAnnaId);
    ASSERT_EQ(sessions.size(), 1u);
    stored = workouts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].globalSessionId(), sessions[0].value("id", int64_t(0)));
    EXPECT_FALSE(stored[0].uploadUnanswered());
    EXPECT_EQ(historyRepetitions(), "5");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnclearUploadAnswerTest,
    ::testing::Values(
        UnclearAnswer{"serverErrorAfterStoring",
                      [] { return fakews::Fault::withStatusAfterActing(500, "/runsessions/uploadManual"); },
                      true},
        UnclearAnswer{"acceptedWithoutId",
                      [] {
                          return fakews::Fault::rewritten(
                              [](fakews::Answer a) {
                                  fakews::Json body = fakews::Json::parse(a.body);
                                  body.erase("runSessionId");
                                  return fakews::Answer::json(200, body);
                              },
                              "/runsessions/uploadManual");
                      },
                      true},
        UnclearAnswer{"serverErrorBeforeStoring",
                      [] { return fakews::Fault::withStatus(500, "/runsessions/uploadManual"); }, false}),
    [](const ::testing::TestParamInfo<UnclearAnswer>& info) { return std::string(info.param.name); });

// A store written before workouts kept the mark of an unanswered upload opens with every workout
// and reads them as answered: the unsent one goes up at the start, before the download, once.
TEST_F(UploadCopiesTest, aStoreFromBeforeTheUploadMarkKeepsEveryWorkoutAndSendsTheUnsentOnce) {
    launchOnLevelOne();
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({2, 1}), TrainingsDayEntity()));
    runFor(5);
    waitFor([&] { return uploads() == 1 && idle(); }, "the first workout to go up");
    // The service fails on the second one before storing it: it stays unsent.
    service->addFault(fakews::Fault::withStatus(503, "/runsessions/uploadManual"));
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({4}), TrainingsDayEntity()));
    advance(5);
    waitFor([&] { return uploads() == 2 && idle(); }, "the second upload to fail");
    service->clearFaults();

    // The store as a build before the mark left it: the workouts' table without its column.
    const size_t requestsBefore = service->requestCount();
    closeAndStartAgain([&] {
        const std::string path = delegate->storePath();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
        const int dropped =
            sqlite3_exec(db,
                         "ALTER TABLE \"RizareWorkoutEntity\" DROP COLUMN \"uploadUnanswered\"; "
                         "DELETE FROM st_schema WHERE st_column = 'uploadUnanswered'",
                         nullptr, nullptr, nullptr);
        EXPECT_EQ(dropped, SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    });

    EXPECT_EQ(workoutCalls(requestsBefore),
              (std::vector<std::string>{"/runsessions/uploadManual", "/runsessions/v2/sync"}));
    EXPECT_EQ(service->syncSessions(kAnnaId).size(), 2u);
    const std::vector<RizareWorkoutEntity> stored = workouts();
    ASSERT_EQ(stored.size(), 2u);
    for (const RizareWorkoutEntity& workout : stored) {
        EXPECT_NE(workout.globalSessionId(), 0);
        EXPECT_FALSE(workout.uploadUnanswered());
    }
    EXPECT_EQ(historyRepetitions(), "7");
}

} // namespace
