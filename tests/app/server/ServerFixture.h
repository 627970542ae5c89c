/*
 * Builds the whole path of a workout sync for a test: workouts are logged into a temporary store,
 * the sync server reads them from there and sends them through the engine to the fake, and
 * notifications report back to counters in the fixture. The store and the engine outlive a single
 * sync server, so a test can replace the server and keep the rest. Locale, time zone, bundle path
 * and application state are process-wide, which is why they are set before anything is built and
 * put back at the end. Waiting turns the main run loop, so tests call the helpers from the main
 * thread.
 */
#pragma once
// A store with one logged-in user and a training plan, an engine talking to a fresh loopback
// fake of the web service, and the sync server between them. Notifications of the sync are
// counted; results come back on the main run loop (real time: this is real HTTP).
#include "app/database/DatabaseFixture.h"
#include "app/server/RizareServer.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "device/Application.h"
#include "device/Device.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace server_test {

// Turns the main run loop until `done` holds (see testsupport::waitUntil).
inline ::testing::AssertionResult waitFor(const std::function<bool()>& done) {
    return testsupport::waitUntil(done, "the server's answer");
}

class ServerTest : public ::testing::Test {
protected:
    // The same id goes into the stored user, the fake's account and the engine's user, which ties
    // the three together. storedTimestamp() spells it out in its key, so the two must change
    // together.
    static constexpr uint64_t kGlobalUserId = 4242;
    static constexpr char kEmail[] = "anna@example.com";
    static constexpr char kPassword[] = "correct horse";
    static constexpr int64_t kServiceNow = 1767225600000;

    void SetUp() override {
        core::Calendar::setDefaultTimeZoneId("UTC");
        core::Locale::setCurrentIdentifier("en_US");
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        package = root.file("package");
        core::FileSystem::createDirectories(package);
        core::Bundle::setMainBundlePath(package);
        device::Application::shared().resetForTesting();

        owner = std::make_shared<TestStoreOwner>();
        owner->setupInitialDatabaseIfNotExists();
        db = RizareDatabase::create(owner);
        // Plan days 1 to 3 must exist before logWorkout is called with a plan day, as it looks the
        // day up in level 1.
        addLevelOfDays(1, 3);
        user = db->createNewUserWithId(2);
        user.setGlobalId(static_cast<int64_t>(kGlobalUserId));
        ASSERT_TRUE(db->save());

        fakews::Account account;
        account.globalId = kGlobalUserId;
        account.email = kEmail;
        account.password = kPassword;
        fake.addAccount(account);
        fake.setSyncNow(kServiceNow);
        fake.start();
        fake.logIn(kGlobalUserId);

        engine = ZVNetworkEngine::create();
        engine->setServerDomain(fake.serverDomain());
        // Key and secret are taken from the fake's own options, so that both sides agree without
        // repeating the values here.
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        auto networkUser = std::make_shared<ZVNetworkUser>();
        networkUser->setEmail(kEmail);
        networkUser->setPassword(kPassword);
        networkUser->setGlobalId(kGlobalUserId);
        engine->setUser(networkUser);

        // Needs the store and the engine, so it comes after both.
        makeServer();

        auto& center = core::NotificationCenter::defaultCenter();
        // The object is recorded before the hook runs, so a hook that looks at uploadedObjects
        // already finds the current upload. The callbacks capture this, and the returned
        // observations have to be kept for as long as they should fire.
        _observations.push_back(center.addObserver(WorkoutUploadDidFinishNotification, nullptr,
                                                   [this](const core::Notification& n) {
                                                       uploadedObjects.push_back(n.object);
                                                       onUploadFinished();
                                                   }));
        _observations.push_back(center.addObserver(WorkoutSyncDidProgressNotification, nullptr,
                                                   [this](const core::Notification&) {
                                                       // Counted first, so that onProgress can act on a
                                                       // given step by comparing progressCount.
                                                       ++progressCount;
                                                       onProgress();
                                                   }));
        _observations.push_back(center.addObserver(WorkoutSyncDidFinishNotification, nullptr,
                                                   [this](const core::Notification&) { ++finishCount; }));
    }

    void TearDown() override {
        // The order matters. Observers go first, so that nothing counts or calls a hook during the
        // shutdown. Then requests are cancelled and the fake stopped, and the run loop delivers
        // what is still queued while the server exists. A second turn after the server's release
        // handles what that release queued, and then no background task may be left open.
        _observations.clear();
        engine->cancelAllRequests();
        fake.stop();
        core::RunLoop::main().runPending();
        server.reset();
        core::RunLoop::main().runPending();
        EXPECT_EQ(device::Application::shared().backgroundTaskCount(), 0u);
        device::Application::shared().resetForTesting();
        db.reset();
        owner.reset();
        core::Bundle::setMainBundlePath("");
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
    }

    // A new server (as after a restart of the application).
    void makeServer() {
        // Replaces the previous server but keeps the database and the engine, so whatever the old
        // server held only in memory is gone while stored data remains.
        server = RizareServer::create();
        server->setDatabase(db);
        server->setNetworkEngine(engine);
        server->setGamificationModule(ZVMGamificationModule::create());
    }

    // The user's workouts gone and a new server over a service without faults or sessions, as
    // for each case of a table.
    void startAfresh() {
        // The counters, uploadedObjects and the hooks are left as they are, so a table test
        // compares with values taken before its case or resets them itself.
        for (const auto& w : db->workoutsForUser(user))
            ASSERT_TRUE(owner->managedObjectContext()->deleteObject(w.object()));
        ASSERT_TRUE(db->save());
        makeServer();
        fake.setSyncSessions(kGlobalUserId, {});
        fake.setSyncNow(kServiceNow);
        fake.clearFaults();
    }

    // Hooks for tests that act in the middle of a sync.
    std::function<void()> onUploadFinished = [] {};
    std::function<void()> onProgress = [] {};

    TrainingsPlanEntity addLevelOfDays(int level, int days) {
        auto c = owner->managedObjectContext();
        TrainingsPlanEntity plan(c->insert(TrainingsPlanEntity::kEntityName));
        plan.setName(RizareDatabase::kDefaultTrainingsPlanName);
        plan.setLevel(level);
        for (int number = 1; number <= days; ++number) {
            TrainingsDayEntity day(c->insert(TrainingsDayEntity::kEntityName));
            day.setDay(number);
            day.setPauseDaysAfter(1);
            int total = 0;
            // Only the first target depends on the day: day 1 has 11, 12, 8 with total 31, day 3
            // has 13, 12, 8 with total 33. Days can thus be told apart by their totals.
            for (int target : {10 + number, 12, 8}) {
                TrainingsSetEntity set(c->insert(TrainingsSetEntity::kEntityName));
                set.setRepetitions(target);
                set.setPauseSeconds(60);
                day.addSet(set);
                total += target;
            }
            day.setTotal(total);
            plan.addDay(day);
        }
        // EXPECT instead of ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(db->save());
        return plan;
    }

    // Stores a finished workout of the user: sets of (goal, done, seconds), on a plan day of
    // level 1 (day 0: free training).
    RizareWorkoutEntity logWorkout(double start, int planDay, std::vector<std::tuple<int, int, double>> sets,
                                   double exerciseSeconds = 100, double pauseSeconds = 20) {
        auto workout = std::make_shared<FakeWorkout>();
        workout->start = core::Date(start);
        workout->exerciseSeconds = exerciseSeconds;
        workout->pauseSeconds = pauseSeconds;
        for (auto [goal, done, seconds] : sets) {
            auto s = std::make_shared<FakeSet>();
            s->targetRepetitions = goal;
            s->done = done;
            s->seconds = seconds;
            // A set without a goal can't be missed: (10, 9) is missed, (0, 5) is not. One missed
            // set marks the whole workout as missed.
            s->missed = goal > 0 && done < goal;
            workout->missed = workout->missed || s->missed;
            workout->sets.push_back(s);
        }
        // Day 0 passes an empty entity, which stands for training outside the plan.
        TrainingsDayEntity day = planDay > 0 ? db->trainingsDayInLevel(planDay, 1) : TrainingsDayEntity();
        EXPECT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, day));
        // Logging only reports success, so the entity is looked up afterwards. The dates are
        // compared exactly, which works because both come from the same double.
        for (const auto& stored : db->workoutsForUser(user)) {
            if (stored.startDate() == core::Date(start)) return stored;
        }
        ADD_FAILURE() << "workout not stored";
        return {};
    }

    // Runs a sync to its end (the download's finish notification).
    void syncToTheEnd() {
        // finishCount grows over the whole test, so the end of this sync shows as an increase. The
        // count is taken before the call so that a finish posted during it isn't lost.
        const int before = finishCount;
        server->syncWorkoutsForUser(user);
        // On a timeout this leaves only the helper. The calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(waitFor([&] { return finishCount > before; }));
        // Lets work queued behind the finish notification run before the test looks at the
        // results.
        core::RunLoop::main().runPending();
    }

    // Counted from what reached the fake, independent of the notifications posted on the client
    // side.
    size_t uploadsReceived() const { return fake.requestsTo("/runsessions/uploadManual").size(); }
    std::string storedTimestamp() const {
        return core::UserDefaults::standard().objectForKey("LastSyncTimestampDefaultsKey_4242").stringOr("");
    }

    // Declared first and therefore destroyed last, so the data directory outlives the store, the
    // engine and the server that may use it.
    TempDataRoot root;
    std::string package;
    std::shared_ptr<TestStoreOwner> owner;
    std::shared_ptr<RizareDatabase> db;
    UserEntity user;
    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<RizareServer> server;
    // Addresses for identity checks only; they don't keep the objects alive.
    std::vector<const void*> uploadedObjects;
    int progressCount = 0;
    int finishCount = 0;

private:
    std::vector<core::Observation> _observations;
};

} // namespace server_test
