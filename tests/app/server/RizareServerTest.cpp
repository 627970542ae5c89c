// The workout sync end to end: the store, the server and the engine against the loopback fake
// of the web service.
#include "app/server/ServerFixture.h"

#include "app/framework/FrameworkManager.h"
#include "store/PersistentStore.h"

#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadManualSession.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"

#include "common/ZVAdXHandler.h"
#include "sdk/AttributionTracker.h"
#include "support/net/FakeHttpServer.h"

#include "core/Config.h"
#include "core/Format.h"
#include "core/Json.h"

using namespace server_test;
using fakews::Json;

namespace {

// Logs workouts into the store, starts a sync and waits on the main loop until the server is done,
// then compares what the fake service received with what the store holds. The finish count goes up
// once for each download that ends, whether it worked or not, and not for an upload, so tests of
// failed uploads wait for isUploading to turn false instead.
class RizareServerTest : public ServerTest {
protected:
    // A plan day, a free training and a failed plan day, oldest first.
    std::vector<RizareWorkoutEntity> logThreeWorkouts() {
        // The arguments are the start in seconds, the day of the plan (0 for a free training) and
        // the sets as goal, repetitions done and seconds. In the first workout {8, 10, 15} is thus
        // a set with two repetitions more than asked, in the last {12, 9, 40} one with three too
        // few.
        return {
            logWorkout(1793000000, 2, {{12, 12, 20.7}, {12, 12, 25}, {8, 10, 15}}),
            logWorkout(1793086400, 0, {{0, 15, 30}, {0, 12, 28}}),
            logWorkout(1793172800, 3, {{13, 13, 30}, {12, 9, 40}}),
        };
    }

    // Takes the repetitions done before the goal, the other way round from logWorkout, and the
    // duration in milliseconds. All the values are text, as the upload sends them.
    static Json sets(std::vector<std::tuple<const char*, const char*, const char*>> sets) {
        Json list = Json::array();
        for (auto [done, goal, milliseconds] : sets)
            list.push_back({{"repetitions", done}, {"repetitionsGoal", goal}, {"duration", milliseconds}});
        return list;
    }

    // The complete body of an upload. It is compared as a whole, so a field too many fails a test
    // just like a missing one. The start is the workout's start in milliseconds as text:
    // 1793000000 seconds become "1793000000000".
    static Json body(const RizareWorkoutEntity& workout, const char* startTime, Json extendedData) {
        return Json{{"oldSessionId", "0"},
                    {"sportTypeId", "64"},
                    {"startTime", startTime},
                    {"duration", "120000"},
                    {"pause", "0"},
                    {"distance", "0"},
                    {"calories", core::format("%d", workout.calories())},
                    {"extendedData", std::move(extendedData)}};
    }

    // A downloaded sit-up session of two sets.
    static Json serviceSession(int64_t id, int64_t start) {
        // One set gives its numbers as text and the other as numbers, so reading the session has
        // to cope with both. Together they make 10 + 14 = 24 repetitions and 40 + 50 = 90 seconds.
        return fakews::sitUpSession(
            id, start,
            {{{"repetitions", "10"}, {"repetitionsGoal", "12"}, {"duration", "40000"}},
             {{"repetitions", 14}, {"repetitionsGoal", 12}, {"duration", 50000}}});
    }

    // After a failure the engine gives up on its other requests just after the failure was
    // delivered; one call answered (either way) shows that this is over.
    void settleEngine() {
        bool answered = false;
        engine->checkIfEmailExistsSuccessError(
            "anna@example.com",
            [&](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>) { answered = true; },
            [&](std::shared_ptr<ZVNErrorResponse>) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
    }

    // One value for each sync call received so far, oldest first. A call without the field gives
    // "?", so it shows up in a comparison instead of vanishing from the list.
    std::vector<std::string> syncField(const char* key) const {
        std::vector<std::string> values;
        for (const auto& r : fake.requestsTo("/runsessions/v2/sync"))
            values.push_back(r.json.value(key, "?"));
        return values;
    }
};

} // namespace

TEST_F(RizareServerTest, storedWorkoutsGoUpOneAtATimeThenTheSessionsComeDown) {
    auto workouts = logThreeWorkouts();
    std::vector<size_t> uploadsSeenAtEachFinish;
    // Notes at the end of each upload how many the service has received by then. Uploads sent side
    // by side would make the first number larger than 1.
    onUploadFinished = [&] { uploadsSeenAtEachFinish.push_back(uploadsReceived()); };

    server->syncWorkoutsForUser(user);
    EXPECT_TRUE(server->isUploading());
    // The first workout is sent at once and no longer counts as queued, which leaves two of the
    // three.
    EXPECT_EQ(server->queuedWorkoutCount(), 2u);
    ASSERT_TRUE(waitFor([&] { return finishCount == 1; }));

    // Each upload was sent only after the one before had finished.
    EXPECT_EQ(uploadsSeenAtEachFinish, (std::vector<size_t>{1, 2, 3}));
    auto uploads = fake.requestsTo("/runsessions/uploadManual");
    ASSERT_EQ(uploads.size(), 3u);
    // Set durations are cut to whole seconds before they become milliseconds: 20.7 seconds go up
    // as "20000". The last set had 10 repetitions for a goal of 8, which gives the 2 additional
    // ones.
    EXPECT_EQ(uploads[0].json,
              body(workouts[0], "1793000000000",
                   {{"fitness",
                     {{"sets", sets({{"12", "12", "20000"}, {"12", "12", "25000"}, {"10", "8", "15000"}})},
                      {"maxRepetitions", "12"},
                      {"additionalRepetitionsInLastSet", "2"}}},
                    {"trainingPlanLevelDay", 2},
                    {"trainingPlanLevelOverallDays", "3"},
                    {"trainingPlanLevel", 1},
                    {"trainingPlanKey", "situps_13"}}));
    // A free training carries none of the plan's fields. Its goals are 0, yet the 12 repetitions
    // of its last set do not count as additional.
    EXPECT_EQ(uploads[1].json, body(workouts[1], "1793086400000",
                                    {{"fitness",
                                      {{"sets", sets({{"15", "0", "30000"}, {"12", "0", "28000"}})},
                                       {"maxRepetitions", "15"},
                                       {"additionalRepetitionsInLastSet", "0"}}}}));
    // Falling short in the last set, 9 of 12, gives 0 additional repetitions and not a negative
    // number.
    EXPECT_EQ(uploads[2].json, body(workouts[2], "1793172800000",
                                    {{"fitness",
                                      {{"sets", sets({{"13", "13", "30000"}, {"9", "12", "40000"}})},
                                       {"maxRepetitions", "13"},
                                       {"additionalRepetitionsInLastSet", "0"}}},
                                     {"trainingPlanLevelDay", 3},
                                     {"trainingPlanLevelOverallDays", "3"},
                                     {"trainingPlanLevel", 1},
                                     {"trainingPlanKey", "situps_13"}}));

    std::vector<const void*> expectedObjects;
    for (size_t i = 0; i < workouts.size(); ++i) {
        // The fake numbers the sessions from 500000 in the order they arrive, so these ids also
        // show that the oldest workout went up first.
        EXPECT_EQ(workouts[i].globalSessionId(), static_cast<int64_t>(500000 + i));
        EXPECT_TRUE(workouts[i].uploadDate());
        expectedObjects.push_back(workouts[i].object().get());
    }
    EXPECT_EQ(uploadedObjects, expectedObjects);
    EXPECT_TRUE(db->localWorkoutsForUser(user).empty());
    EXPECT_FALSE(server->isUploading());

    // The download brought the three sessions back; they are the stored ones.
    EXPECT_EQ(syncField("lastUpdatedAt"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(db->workoutsForUser(user).size(), 3u);
    EXPECT_EQ(progressCount, 1);
    // The stored time is the one the service told in its answer, not the time of the device.
    EXPECT_EQ(storedTimestamp(), "1767225600000");
    EXPECT_GT(server->lastSuccessfulSync(), 0);
    EXPECT_EQ(server->lastFailedSync(), 0);

    // Nothing left to send: the next sync only downloads, from the stored time.
    syncToTheEnd();
    EXPECT_EQ(uploadsReceived(), 3u);
    EXPECT_EQ(syncField("lastUpdatedAt"), (std::vector<std::string>{"0", "1767225600000"}));
    EXPECT_EQ(db->workoutsForUser(user).size(), 3u);
    EXPECT_EQ(fake.syncSessions(kGlobalUserId).size(), 3u);
}

TEST_F(RizareServerTest, aDownloadArrivesInPagesWithDeletionsApplied) {
    // Two sessions that are already stored and that the service will report as deleted. The id is
    // part of the start date, so the two also differ in their start.
    for (uint64_t id : {7001u, 7002u}) {
        DownloadedSession gone;
        gone.globalSessionId = id;
        gone.workoutType = 3;
        gone.startDate = core::Date(1700000000.0 + static_cast<double>(id));
        ASSERT_TRUE(db->saveSessionForUser(gone, user));
    }
    core::UserDefaults::standard().setObjectForKey("1700000000000", "LastSyncTimestampDefaultsKey_4242");
    // A deletion may come with little more than the id. The first entry does not even name a sport
    // type, and still has to remove its session.
    std::vector<Json> sessions{{{"id", 7001}, {"deletedAt", 1767225500000}},
                               {{"id", 7002}, {"deletedAt", 1767225500000}, {"sportTypeId", 64}}};
    for (int i = 0; i < 43; ++i)
        sessions.push_back(serviceSession(9000 + i, 1766000000000 + i * 3600000LL));
    fake.setSyncSessions(kGlobalUserId, sessions);

    std::vector<bool> activeDuringPages;
    // Runs once for each page, in the middle of the download, which makes it the place to ask for
    // another sync. A second download would show below as more pages, more progress calls or a
    // second finish.
    onProgress = [&] {
        activeDuringPages.push_back(server->isDownloadActive());
        // A sync asked for meanwhile starts no second download.
        server->syncWorkoutsForUser(user);
    };
    syncToTheEnd();

    // 2 deletions and 43 sessions are 45 entries, at 20 a page: 20, 20 and 5.
    EXPECT_EQ(syncField("page"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(syncField("perPage"), (std::vector<std::string>{"20", "20", "20"}));
    // All pages ask from the same old time. The new one is stored only when the download is
    // complete, as a time moved between pages would make the remaining ones ask for something
    // else.
    EXPECT_EQ(syncField("lastUpdatedAt"),
              (std::vector<std::string>{"1700000000000", "1700000000000", "1700000000000"}));
    EXPECT_EQ(activeDuringPages, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(server->isDownloadActive());
    EXPECT_EQ(progressCount, 3);
    EXPECT_EQ(finishCount, 1);
    EXPECT_EQ(storedTimestamp(), "1767225600000");

    auto stored = db->workoutsForUser(user);
    // Only the 43 sessions are left: the deletion entries removed their two and were not stored as
    // workouts themselves.
    ASSERT_EQ(stored.size(), 43u);
    EXPECT_FALSE(db->workoutWithGlobalSessionId(7001));
    EXPECT_FALSE(db->workoutWithGlobalSessionId(7002));
    RizareWorkoutEntity first = db->workoutWithGlobalSessionId(9000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.totalRepetitions(), 24);
    EXPECT_EQ(first.duration(), 90);
    EXPECT_EQ(first.pause(), 30);
    ASSERT_EQ(first.sets().size(), 2u);
    EXPECT_EQ(first.sets()[1].actualRepetitions(), 14);
    EXPECT_EQ(first.sets()[1].repetitions(), 12);

    // The same answers again store nothing twice.
    syncToTheEnd();
    // Sessions that come again are recognised as the stored ones, so the number stays at 43.
    EXPECT_EQ(db->workoutsForUser(user).size(), 43u);
}

// The stored time says from when the next download asks. Moving it after a failed download would
// skip the sessions that did not arrive, so each failing case has to leave it at its old value. An
// answer that tells no time still counts as a success and stores its session, but gives nothing to
// move the time to.
TEST_F(RizareServerTest, theStoredSyncTimeMovesOnlyWithASuccessfulDownloadThatToldTheTime) {
    struct Case {
        const char* name;
        int64_t serviceNow;
        int failures; // answers of 500 to the sync call
        bool storeRefuses;
        std::string timestampAfter;
        bool succeeded;
    };
    int64_t sessionId = 9000;
    for (const Case& c :
         {Case{"success", kServiceNow, 0, false, "1767225600000", true},
          Case{"no time told", 0, 0, false, "1700000000000", true},
          Case{"failure", kServiceNow, 3, false, "1700000000000", false},
          Case{"the store refuses a session", kServiceNow, 0, true, "1700000000000", false}}) {
        SCOPED_TRACE(c.name);
        core::UserDefaults::standard().setObjectForKey("1700000000000", "LastSyncTimestampDefaultsKey_4242");
        // A new id for each case, and with it a new start: a session stored by an earlier case
        // cannot pass for this one's in the last check.
        ++sessionId;
        fake.setSyncSessions(kGlobalUserId, {serviceSession(sessionId, 1766000000000 + sessionId * 1000)});
        fake.setSyncNow(c.serviceNow);
        fake.clearFaults();
        if (c.failures) fake.addFault(fakews::Fault::withStatus(500, "/runsessions/v2/sync"), c.failures);
        if (c.storeRefuses) {
            // Makes the store refuse its writes while the download itself goes well. The hook is
            // taken off right after the sync, so that the next case can store again.
            owner->persistentStoreCoordinator()->setFaultHook(
                [](store::PersistentStore::Write) -> std::optional<core::Error> {
                    return core::Error{"test", 13, "disk full", {}};
                });
        }
        const int finishedBefore = finishCount;
        syncToTheEnd();
        owner->persistentStoreCoordinator()->setFaultHook(nullptr);
        EXPECT_EQ(finishCount, finishedBefore + 1);
        EXPECT_EQ(storedTimestamp(), c.timestampAfter);
        EXPECT_FALSE(server->isDownloadActive());
        // The same server runs through all the cases, so these checks also show that the two times
        // exclude each other: the failures come after successes, and still no time of a successful
        // sync may be left.
        EXPECT_EQ(server->lastSuccessfulSync() > 0, c.succeeded);
        EXPECT_EQ(server->lastFailedSync() > 0, !c.succeeded);
        EXPECT_EQ(server->isRetryScheduled(), !c.succeeded);
        // A session the store refused must not be found afterwards either.
        EXPECT_EQ(static_cast<bool>(db->workoutWithGlobalSessionId(sessionId)), c.succeeded);
    }
}

// A failed upload stops the whole sync: the rest of the queue waits and no download follows. The
// tests run with three workouts, so that one lies before the failure and one behind it. The failed
// workout is not put back into the queue; it stays unsent in the store, where the next sync finds
// it.
TEST_F(RizareServerTest, aFailedUploadLeavesItsWorkoutUnsentAndTheNextSyncSendsIt) {
    struct Case {
        const char* name;
        fakews::Fault fault;
        int authenticationFailures;
    };
    for (const Case& c :
         {Case{"transport failure", fakews::Fault::cut("/runsessions/uploadManual"), 0},
          Case{"rejected login", fakews::Fault::withStatus(402, "/runsessions/uploadManual"), 1}}) {
        SCOPED_TRACE(c.name);
        // A fresh start: the deleted workouts' local ids are given out again.
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        int authenticationFailures = 0;
        engine->setUserAuthenticationFailedBlock([&] { ++authenticationFailures; });
        // Gives the two cases starts far apart, 1794000000 and 1795000000, so their workouts
        // cannot be taken for one another.
        const double base = 1793000000 + 1000000.0 * (c.authenticationFailures + 1);
        std::vector<RizareWorkoutEntity> workouts{logWorkout(base, 1, {{11, 11, 20}}),
                                                  logWorkout(base + 100, 0, {{0, 9, 20}}),
                                                  logWorkout(base + 200, 2, {{12, 12, 20}})};
        const int finishedBefore = finishCount;
        const size_t syncCallsBefore = fake.requestsTo("/runsessions/v2/sync").size();

        // The second upload fails on every try.
        onUploadFinished = [&] {
            // The fault is set once the service holds exactly one session, which is when the first
            // upload has finished. Set earlier it would hit the first workout. Three faults cover
            // the repeated tries of one request.
            if (fake.syncSessions(kGlobalUserId).size() == 1) fake.addFault(c.fault, 3);
        };
        server->syncWorkoutsForUser(user);
        // The finish count is of no use here, since it moves only with a download and none may
        // come.
        ASSERT_TRUE(waitFor([&] { return !server->isUploading(); }));
        core::RunLoop::main().runPending();
        onUploadFinished = [] {};
        fake.clearFaults();
        settleEngine();

        EXPECT_NE(workouts[0].globalSessionId(), 0);
        EXPECT_EQ(workouts[1].globalSessionId(), 0);
        EXPECT_EQ(workouts[2].globalSessionId(), 0);
        // The third workout. It was queued behind the failed one and is still waiting.
        EXPECT_EQ(server->queuedWorkoutCount(), 1u);
        // Only the rejected login, status 402, reports a failed authentication, and it does so
        // once.
        EXPECT_EQ(authenticationFailures, c.authenticationFailures);
        // No download after a failed upload.
        EXPECT_EQ(finishCount, finishedBefore);
        EXPECT_EQ(fake.requestsTo("/runsessions/v2/sync").size(), syncCallsBefore);
        // The background task that covers an upload has to end with a failure as well as with a
        // success.
        EXPECT_EQ(device::Application::shared().backgroundTaskCount(), 0u);

        // The queue is free again: the third workout goes up now; the copy of it still
        // queued is then passed over and the download follows.
        server->uploadWorkoutForUser(workouts[2], user);
        ASSERT_TRUE(waitFor([&] { return finishCount == finishedBefore + 1; }));
        EXPECT_NE(workouts[2].globalSessionId(), 0);
        // Sending the third workout by hand does not bring the failed one along; that takes a full
        // sync.
        EXPECT_EQ(workouts[1].globalSessionId(), 0);
        EXPECT_EQ(server->queuedWorkoutCount(), 0u);

        // The next sync sends the one left.
        syncToTheEnd();
        EXPECT_NE(workouts[1].globalSessionId(), 0);
        EXPECT_TRUE(db->localWorkoutsForUser(user).empty());
        EXPECT_EQ(fake.syncSessions(kGlobalUserId).size(), 3u);
        EXPECT_EQ(db->workoutsForUser(user).size(), 3u);
        EXPECT_FALSE(server->isUploading());
    }
}

// Four requests for two workouts: the first is sent at once, the second is queued, and the two
// repeated ones are dropped. The service therefore receives two uploads, and one is left waiting
// while the first is under way.
TEST_F(RizareServerTest, aWorkoutIsQueuedOnceWhileAnotherUploads) {
    RizareWorkoutEntity first = logWorkout(1793000000, 0, {{0, 10, 20}});
    RizareWorkoutEntity second = logWorkout(1793000100, 0, {{0, 11, 20}});
    server->uploadWorkoutForUser(first, user);
    server->uploadWorkoutForUser(second, user);
    server->uploadWorkoutForUser(second, user);
    // Nor is the workout on its way up queued again.
    server->uploadWorkoutForUser(first, user);
    EXPECT_EQ(server->queuedWorkoutCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return finishCount == 1; }));
    EXPECT_EQ(uploadsReceived(), 2u);
    EXPECT_EQ(uploadedObjects.size(), 2u);
    EXPECT_EQ(db->workoutsForUser(user).size(), 2u);
}

TEST_F(RizareServerTest, anUploadCancelledWithoutAnswerFreesTheQueue) {
    RizareWorkoutEntity workout = logWorkout(1793000000, 0, {{0, 10, 20}});
    // Holds the answer back long enough for the cancel to come first.
    fake.addFault(fakews::Fault::slow(30, "/runsessions/uploadManual"));
    server->syncWorkoutsForUser(user);
    // The request must have reached the service before it is cancelled; otherwise there would be
    // no doubt about whether the workout arrived.
    ASSERT_TRUE(fake.waitForRequests(1));
    engine->cancelAllRequestsOfKind<ZVServerRequestUploadManualSession>();
    // The cancelled request is not answered as a success or a failure, so the server has to notice
    // its end in another way. If it did not, it would count as uploading for good and later
    // workouts would wait behind it.
    ASSERT_TRUE(waitFor([&] { return !server->isUploading(); }));
    EXPECT_EQ(device::Application::shared().backgroundTaskCount(), 0u);
    EXPECT_EQ(workout.globalSessionId(), 0);
    EXPECT_EQ(finishCount, 0);

    // The cancelled upload may have reached the service: the next sync looks there first
    // (the service is still busy with it: nothing found), then sends the workout.
    server->syncWorkoutsForUser(user);
    // Two downloads finish in this one sync: the first looks for the workout, the second follows
    // its upload.
    ASSERT_TRUE(waitFor([&] { return finishCount == 2; }));
    EXPECT_NE(workout.globalSessionId(), 0);
    // Only the second upload was announced; the cancelled one gave no notice.
    EXPECT_EQ(uploadedObjects.size(), 1u);
    EXPECT_EQ(fake.requestsTo("/runsessions/v2/sync").size(), 2u);
}

TEST_F(RizareServerTest, theServiceCopyOfAnUnansweredUploadIsNotStoredAgain) {
    struct Case {
        const char* name;
        bool restart;
    };
    // The upload reaches the service but no answer comes back, and it is not sent again; the
    // service stored it all the same (as 600001). The download finds it first, in the same run
    // and, by the mark stored with the workout, after a restart.
    for (const Case& c : {Case{"in the same run", false}, Case{"after a restart", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        const size_t uploadsBefore = uploadsReceived();
        const int finishedBefore = finishCount;
        // The start and one duration have fractions of a second that the service's copy, built
        // from the sent text, need not have. The copy must be recognised as this workout all the
        // same.
        RizareWorkoutEntity workout = logWorkout(1793000000.4, 0, {{0, 10, 20}, {0, 7, 15.5}});

        fake.addFault(fakews::Fault::cut("/runsessions/uploadManual"), 3);
        server->syncWorkoutsForUser(user);
        ASSERT_TRUE(waitFor([&] { return !server->isUploading(); }));
        settleEngine();
        fake.clearFaults();
        // The service's copy is made from what was really sent, so it has the start and duration
        // that the workout would have there.
        const fakews::Json sent = fake.requestsTo("/runsessions/uploadManual").back().json;
        const int64_t start = std::stoll(sent["startTime"].get<std::string>());
        const int64_t duration = std::stoll(sent["duration"].get<std::string>());
        // The service returns the session in a different form from the upload: start and duration
        // are numbers instead of text, an end time is added, and the extended data is found under
        // "extData".
        fake.putSyncSession(kGlobalUserId, {{"id", 600001},
                                            {"manual", true},
                                            {"startTime", start},
                                            {"endTime", start + duration},
                                            {"duration", duration},
                                            {"sportTypeId", 64},
                                            {"extData", sent["extendedData"]}});
        // A new server knows nothing of the upload made before. What is left is the mark kept in
        // the store with the workout.
        if (c.restart) makeServer();

        syncToTheEnd();
        EXPECT_EQ(finishCount, finishedBefore + 1);
        // The one upload is the cut one: the sync found the copy and had nothing to send.
        EXPECT_EQ(uploadsReceived() - uploadsBefore, 1u);
        ASSERT_EQ(db->workoutsForUser(user).size(), 1u);
        // The workout takes over the id of the copy, which is why there is still a single workout
        // in the store, and the mark has done its work and goes.
        EXPECT_EQ(workout.globalSessionId(), 600001);
        EXPECT_FALSE(workout.uploadUnanswered());
        EXPECT_EQ(db->workoutsForUser(user)[0].totalRepetitions(), 17);
        EXPECT_FALSE(server->isUploading());
        EXPECT_FALSE(server->isRetryScheduled());
    }
}

// An upload goes out only once the store keeps the mark that it may reach the service: one sent
// without it could come again after a restart.
TEST_F(RizareServerTest, aWorkoutWhoseUploadMarkTheStoreCannotKeepIsNotSent) {
    RizareWorkoutEntity workout = logWorkout(1793000000, 0, {{0, 10, 20}});
    // Refuses the writes of the store, so the mark cannot be saved before the upload.
    owner->persistentStoreCoordinator()->setFaultHook(
        [](store::PersistentStore::Write) -> std::optional<core::Error> {
            return core::Error{"test", 13, "disk full", {}};
        });
    server->syncWorkoutsForUser(user);
    // Nothing is expected to arrive, so there is nothing to wait for: the pending work is run once
    // and then the service must still have received no upload.
    core::RunLoop::main().runPending();
    owner->persistentStoreCoordinator()->setFaultHook(nullptr);
    EXPECT_EQ(uploadsReceived(), 0u);
    EXPECT_FALSE(server->isUploading());
    // Failing to store the mark counts as a failed sync and is tried again later. The workout in
    // memory must not keep the mark either, as it was never sent.
    EXPECT_TRUE(server->isRetryScheduled());
    EXPECT_FALSE(workout.uploadUnanswered());

    // With the store writing again the workout goes up, once.
    syncToTheEnd();
    EXPECT_EQ(uploadsReceived(), 1u);
    EXPECT_NE(workout.globalSessionId(), 0);
    EXPECT_FALSE(workout.uploadUnanswered());
}

TEST_F(RizareServerTest, aFailedSyncRunsAgainFiveMinutesLaterWhileItsUserStays) {
    // Puts a manual clock in the place of the shared one and gives the old one back on leaving the
    // test, even when an assertion ends it early. The old clock is read by the member's
    // initializer, which runs before the constructor's body replaces it.
    struct ClockInPlace {
        std::shared_ptr<core::Clock> previous = core::sharedClock();
        std::shared_ptr<core::ManualClock> manual = std::make_shared<core::ManualClock>();
        ClockInPlace() { core::setClock(manual); }
        ~ClockInPlace() { core::setClock(previous); }
    } time;
    UserEntity other = db->createNewUserWithId(3);
    struct Case {
        const char* name;
        fakews::Fault fault;
        // What happens between the failure and the time of the retry; empty when nothing does.
        std::function<void()> meanwhile;
        bool runsAgain;
    };
    auto& center = core::NotificationCenter::defaultCenter();
    // Whether the retry survives depends on the user. A notice naming the same user is a refresh
    // of the account and changes nothing, while a logout or another user's login drops it. After a
    // rejected login none is planned at all, since the same login would be refused again.
    for (const Case& c :
         {Case{"an upload without answer", fakews::Fault::cut("/runsessions/uploadManual"), {}, true},
          Case{"a failed download", fakews::Fault::withStatus(500, "/runsessions/v2/sync"), {}, true},
          Case{"the account data refreshed", fakews::Fault::withStatus(503, "/runsessions/uploadManual"),
               [&] { center.post(UserDidChangeNotification, user.object().get()); }, true},
          Case{"a rejected login", fakews::Fault::withStatus(402, "/runsessions/uploadManual"), {}, false},
          Case{"a logout", fakews::Fault::cut("/runsessions/uploadManual"),
               [&] { center.post(UserDidLogoutNotification); }, false},
          Case{"another user's login", fakews::Fault::cut("/runsessions/uploadManual"),
               [&] { center.post(UserDidChangeNotification, other.object().get()); }, false}}) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because a logout or a change of user would otherwise carry
        // over into the next one.
        makeServer();
        fake.clearFaults();
        // Each case adds one workout, so counting the stored ones moves every start 1000 seconds
        // on from the one before.
        const double start = 1793000000 + 1000.0 * static_cast<double>(db->workoutsForUser(user).size());
        RizareWorkoutEntity workout = logWorkout(start, 0, {{0, 10, 20}});
        fake.addFault(c.fault, 3);
        const int finishedBefore = finishCount;
        server->syncWorkoutsForUser(user);
        ASSERT_TRUE(waitFor([&] { return !server->isUploading() && !server->isDownloadActive(); }));
        settleEngine();
        fake.clearFaults();
        if (c.meanwhile) c.meanwhile();

        // Stops one second short of the retry: it must still be planned and must not have run. The
        // 2 seconds added below go one second past it.
        time.manual->advance(RizareServer::kRetryAfterFailureSeconds - 1);
        core::RunLoop::main().runPending();
        EXPECT_EQ(server->isRetryScheduled(), c.runsAgain);
        // Counted just before the retry is due, so that a single request too many shows in the
        // cases that must stay quiet.
        const size_t requests = fake.requestCount();
        time.manual->advance(2);
        core::RunLoop::main().runPending();
        // False in all the cases: the retry has either started or was not planned any more.
        EXPECT_FALSE(server->isRetryScheduled());
        if (c.runsAgain) {
            // A sync that starts with a look for an unanswered upload finishes a download before
            // it sends anything, so the finish count alone could end the wait too early.
            ASSERT_TRUE(waitFor([&] {
                return finishCount > finishedBefore && db->localWorkoutsForUser(user).empty() &&
                       !server->isUploading() && !server->isDownloadActive();
            }));
            EXPECT_NE(workout.globalSessionId(), 0);
            EXPECT_GT(server->lastSuccessfulSync(), 0);
        } else {
            EXPECT_EQ(fake.requestCount(), requests);
        }
        // Whatever is left goes up with the next sync.
        server->syncWorkoutsForUser(user);
        ASSERT_TRUE(waitFor([&] {
            return db->localWorkoutsForUser(user).empty() && !server->isUploading() &&
                   !server->isDownloadActive();
        }));
    }
}

TEST_F(RizareServerTest, eachUploadIsReportedToInstallAttribution) {
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    // The address is needed only until the handler exists. It is taken out of the shared
    // configuration again right after, so that trackers made by other tests do not report here.
    core::Config::shared().setValue(sdk::AttributionTracker::kCollectorConfigKey, collector.url("/collect"));
    ZVAdXHandler::enableTracking(true);
    // Held here because it is still needed after tracking has been switched off, to flush the last
    // events.
    auto handler = ZVAdXHandler::defaultHandler();
    core::Config::shared().setValue(sdk::AttributionTracker::kCollectorConfigKey, core::Value());
    ASSERT_TRUE(handler);

    logWorkout(1793000000, 0, {{0, 10, 20}});
    logWorkout(1793000100, 0, {{0, 11, 20}});
    syncToTheEnd();
    ZVAdXHandler::enableTracking(false);
    // Sends what the tracker still holds; without it the collector might be read before the events
    // have arrived.
    handler->tracker()->flush();

    std::vector<std::string> events;
    for (const auto& r : collector.requests())
        events.push_back((*core::Json::parse(r.body))["event"].stringOr("?"));
    // Two workouts, two events. The download that follows the uploads brings both sessions back
    // and must not report them again.
    EXPECT_EQ(events, (std::vector<std::string>{"SportSession.Uploaded", "SportSession.Uploaded"}));
}

// A server error or an accepted upload without a usable session id tells nothing of what the
// service holds: it may have stored the session (and failed on its way out, or a proxy changed
// the answer). The workout stays unsent and marked, and the next sync looks for the service's
// copy before it sends anything: found, the workout takes its id; not found, it goes up once
// more. A refused request (4xx) was not stored: the next sync sends it at once.
TEST_F(RizareServerTest, anUploadWhoseAnswerDoesNotNameItsSessionIsLookedForBeforeItIsSentAgain) {
    // The service's answer with its "runSessionId" replaced (none: taken out).
    const auto answerWithId = [](std::optional<Json> id) {
        // The service handles the upload as usual and only its answer is changed on the way back.
        // It therefore holds the session, although the workout is not told a usable id.
        return fakews::Fault::rewritten(
            [id](fakews::Answer answer) {
                Json body = Json::parse(answer.body);
                if (id)
                    body["runSessionId"] = *id;
                else
                    body.erase("runSessionId");
                return fakews::Answer::json(200, body);
            },
            "/runsessions/uploadManual");
    };
    const std::string upload = "/runsessions/uploadManual", download = "/runsessions/v2/sync";
    struct Case {
        const char* name;
        fakews::Fault fault;
        bool stored;                       // the service stored the session
        bool marked;                       // the workout keeps its mark after the answer
        // The order shows the decision: a lone download means the copy was found, download,
        // upload, download that it was looked for in vain, and upload, download that there was no
        // reason to look.
        std::vector<std::string> nextSync; // the workout calls of the next sync, in order
    };
    for (const Case& c :
         {Case{
              "500 after storing", fakews::Fault::withStatusAfterActing(500, upload), true, true, {download}},
          Case{
              "503 after storing", fakews::Fault::withStatusAfterActing(503, upload), true, true, {download}},
          Case{"accepted without an id", answerWithId(std::nullopt), true, true, {download}},
          Case{"accepted with id 0", answerWithId(0), true, true, {download}},
          Case{"accepted with a negative id", answerWithId(-500000), true, true, {download}},
          Case{"accepted with a flag for an id", answerWithId(true), true, true, {download}},
          Case{"accepted with a text for an id", answerWithId("none"), true, true, {download}},
          Case{"500 before storing",
               fakews::Fault::withStatus(500, upload),
               false,
               true,
               {download, upload, download}},
          Case{"refused", fakews::Fault::withStatus(400, upload), false, false, {upload, download}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        // The 10 + 7 = 17 repetitions identify the workout at the end, whether it was matched with
        // the service's copy or sent again.
        RizareWorkoutEntity workout = logWorkout(1793000000.6, 0, {{0, 10, 20}, {0, 7, 15.5}});
        const size_t uploadedBefore = uploadedObjects.size();
        const size_t uploadsBefore = uploadsReceived();
        const int finishedBefore = finishCount;
        // More faults than are needed: the upload must not be repeated within this sync, which the
        // check for exactly one received upload shows. The others are cleared before the next
        // sync.
        fake.addFault(c.fault, 3);

        server->syncWorkoutsForUser(user);
        ASSERT_TRUE(waitFor([&] { return !server->isUploading(); }));
        core::RunLoop::main().runPending();
        fake.clearFaults();
        EXPECT_EQ(uploadsReceived() - uploadsBefore, 1u);
        // Makes sure that the fault did what the case claims, so that a found or missing copy
        // below has the right cause.
        EXPECT_EQ(fake.syncSessions(kGlobalUserId).size(), c.stored ? 1u : 0u);
        // Not uploaded: no id, no notice, no download; the sync tries again later.
        EXPECT_EQ(workout.globalSessionId(), 0);
        // Only the refusal takes the mark off, as it is the one answer that rules out a stored
        // session.
        EXPECT_EQ(workout.uploadUnanswered(), c.marked);
        EXPECT_EQ(uploadedObjects.size(), uploadedBefore);
        EXPECT_EQ(finishCount, finishedBefore);
        EXPECT_TRUE(server->isRetryScheduled());
        EXPECT_TRUE(server->uploadedLocalSessionIds().empty());

        // Marks where the next sync begins in the fake's list of requests, so that the calls of
        // the first sync stay out of the comparison.
        const size_t requestsBefore = fake.requestCount();
        server->syncWorkoutsForUser(user);
        ASSERT_TRUE(waitFor([&] {
            // In the case of three calls the first download already raises the finish count, so
            // the wait also asks for the upload and the last download to be over.
            return finishCount > finishedBefore && !server->isUploading() && !server->isDownloadActive();
        }));
        std::vector<std::string> calls;
        const auto received = fake.requests();
        for (size_t i = requestsBefore; i < received.size(); ++i)
            calls.push_back(received[i].call);
        EXPECT_EQ(calls, c.nextSync);

        // The service holds the workout once, and the workout is stored once, under that id.
        const std::vector<Json> sessions = fake.syncSessions(kGlobalUserId);
        ASSERT_EQ(sessions.size(), 1u);
        // The id comes from the service's list, so the check holds both for a copy found there and
        // for a session made by the second upload.
        EXPECT_EQ(workout.globalSessionId(), sessions[0].value("id", int64_t(0)));
        EXPECT_FALSE(workout.uploadUnanswered());
        ASSERT_EQ(db->workoutsForUser(user).size(), 1u);
        EXPECT_EQ(db->workoutsForUser(user)[0].totalRepetitions(), 17);
        // The successful sync also takes back the retry planned after the first answer.
        EXPECT_FALSE(server->isRetryScheduled());
    }
}
