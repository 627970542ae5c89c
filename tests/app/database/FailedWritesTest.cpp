// Writes of the store facade that the store refuses: each answers false, and nothing of it is
// left in the context for a later save to carry into the file.
#include "DatabaseFixture.h"

#include "frameworks/module-framework/Voice.h"
#include "store/PersistentStore.h"

#include <functional>

namespace {

class FailedWritesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        user = db->anonymousUser();
        ASSERT_TRUE(user);
        plan = addLevelOfDays(1, 3);
        user.setTrainingsPlanLevel(1);
        user.setLastCompletedTrainingsPlanDay(1);
        ASSERT_TRUE(db->save());
    }

    // Fails the writes of that kind for which `when` answers true (it sees how many such
    // writes came before).
    void failWrites(
        store::PersistentStore::Write which, std::function<bool(int)> when = [](int) { return true; }) {
        auto seen = std::make_shared<int>(0);
        owner->persistentStoreCoordinator()->setFaultHook(
            [which, when, seen](store::PersistentStore::Write write) -> std::optional<core::Error> {
                if (write != which || !when((*seen)++)) return std::nullopt;
                return store::makeError(store::ErrorCode::Database, "disk I/O error");
            });
    }
    void healStore() { owner->persistentStoreCoordinator()->setFaultHook(nullptr); }

    // The rows of the file, read through a new stack.
    size_t storedCount(const char* entity) {
        auto reader = std::make_shared<TestStoreOwner>();
        return reader->managedObjectContext()->count(store::FetchRequest(entity)).value_or(9999);
    }

    std::shared_ptr<FakeWorkout> workout() { return FakeWorkout::make(at(2014, 3, 1), {{10, 10}, {12, 12}}); }

    UserEntity user;
    TrainingsPlanEntity plan;
};

TEST_F(FailedWritesTest, AWorkoutTheStoreRefusesLeavesNothingBehind) {
    struct Case {
        const char* name;
        store::PersistentStore::Write write;
        std::function<bool(int)> when;
    };
    const Case cases[] = {
        {"the save", store::PersistentStore::Write::Commit, [](int) { return true; }},
        // A fresh stack has no row numbers in hand: the workout gets its own, the first set's
        // reservation fails, half-way through the workout.
        {"a set's row number", store::PersistentStore::Write::ReserveKeys, [](int n) { return n == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        user = db->anonymousUser();
        failWrites(c.write, c.when);
        EXPECT_FALSE(db->logWorkoutForUserAndTrainingsDay(workout(), user, db->trainingsDayInLevel(2, 1)));
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
        EXPECT_EQ(countOf(RizareSetEntity::kEntityName), 0u);

        // The next write that succeeds carries its own change and nothing of the refused one.
        healStore();
        ASSERT_TRUE(db->progressTrainingsDayInLevelForUser(user));
        EXPECT_EQ(storedCount(RizareWorkoutEntity::kEntityName), 0u);
        EXPECT_EQ(storedCount(RizareSetEntity::kEntityName), 0u);
        user.setLastCompletedTrainingsPlanDay(1);
        ASSERT_TRUE(db->save());
    }
}

TEST_F(FailedWritesTest, PlanChangesTheStoreRefusesLeaveTheUserWhereHeWas) {
    failWrites(store::PersistentStore::Write::Commit);
    EXPECT_FALSE(db->progressTrainingsDayInLevelForUser(user));
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 1);
    EXPECT_FALSE(db->regressTrainingsDayInLevelForUser(user));
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 1);
    EXPECT_EQ(user.lastCanceledTrainingsPlanDay(), 0);
    EXPECT_FALSE(db->markTrainingsPlanCompleteForUser(plan, user));
    EXPECT_TRUE(user.completedLevels().empty());
    EXPECT_FALSE(db->hasTrainingsPlanBeenCompletedByUser(plan, user));
    EXPECT_FALSE(context()->hasChanges());

    healStore();
    ASSERT_TRUE(db->markTrainingsPlanCompleteForUser(plan, user));
    EXPECT_EQ(storedCount(LevelEntity::kEntityName), 1u);
}

TEST_F(FailedWritesTest, RefusedUsersVoicesAndSessionsAreNotHandedOut) {
    failWrites(store::PersistentStore::Write::Commit);
    EXPECT_FALSE(db->createNewUser());
    EXPECT_FALSE(db->createVoiceEntity());
    EXPECT_FALSE(db->insertVoices({std::make_shared<Voice>()}));
    DownloadedSession session;
    session.globalSessionId = 77;
    session.workoutType = kRizareDefaultWorkoutType;
    session.startDate = at(2014, 3, 2);
    session.sets = {{10, 10, 30000}};
    EXPECT_FALSE(db->saveSessionForUser(session, user));
    EXPECT_FALSE(db->workoutWithGlobalSessionId(77));
    EXPECT_EQ(countOf(UserEntity::kEntityName), 1u);
    EXPECT_EQ(countOf(VoiceEntity::kEntityName), 0u);

    healStore();
    EXPECT_TRUE(db->saveSessionForUser(session, user));
    EXPECT_EQ(storedCount(RizareWorkoutEntity::kEntityName), 1u);
    EXPECT_EQ(storedCount(RizareSetEntity::kEntityName), 1u);
}

} // namespace
