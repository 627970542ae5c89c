/*
 * The tests put the anonymous user at a chosen place in a ten-day level, call the database to pass
 * or fail a day, and compare what is stored with worked-out values. SetUp builds the level and
 * stops the clock, place() sets and saves the starting position, and stored() relaunches before it
 * reads, so unsaved changes do not count. Entities read before a relaunch are replaced by freshly
 * read ones afterwards. The last tests turn to completed levels and to finding plans by family or
 * level.
 */
#include "DatabaseFixture.h"

namespace {

class ProgressionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Ten days; day 3 is followed by 2 rest days, the others by 1.
        std::vector<DaySpec> days(10);
        days[2].rest = 2;
        addLevel(1, days);
        user = db->anonymousUser();
        user.setTrainingsPlanLevel(1);
        setNow(at(2014, 3, 29, 19)); // the evening before the change to summer time
    }
    // The dates in 2000 are markers: a test that finds them afterwards knows the call left the
    // field alone. A failed save ends this helper but not the test that called it.
    void place(int lastCompleted, int lastCanceled) {
        user.setLastCompletedTrainingsPlanDay(lastCompleted);
        user.setLastCanceledTrainingsPlanDay(lastCanceled);
        user.setNextTraining(at(2000, 1, 1));
        user.setTrainingsDayCanceledOrCompletedOn(at(2000, 1, 1));
        ASSERT_TRUE(db->save());
    }
    // What the next launch finds in the store.
    UserEntity stored() {
        launch();
        auto rows = context()->fetch(store::FetchRequest(
            UserEntity::kEntityName, store::Predicate::equal("userId", ANONYMOUS_USER_ID)));
        // No row or several rows give an empty entity, so a duplicated user is not hidden by
        // picking one of them.
        return rows.size() == 1 ? UserEntity(rows[0]) : UserEntity();
    }

    UserEntity user;
};

TEST_F(ProgressionTest, PassingADay) {
    place(2, 3);
    ASSERT_TRUE(db->progressTrainingsDayInLevelForUser(user));
    auto u = stored();
    EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), 3);
    EXPECT_EQ(u.lastCanceledTrainingsPlanDay(), 0);
    // The getter reads 0 for a missing value, so the raw value is checked to tell a removed mark
    // from a stored 0.
    EXPECT_TRUE(u.object()->value("lastCanceledTrainingsPlanDay").isNull());
    EXPECT_EQ(u.trainingsDayCanceledOrCompletedOn(), core::Date::now());
    // Two rest days: the third calendar day at the same clock time, across the time change.
    EXPECT_EQ(u.nextTraining(), at(2014, 4, 1, 19));
}

TEST_F(ProgressionTest, PassingTheLastDayEndsTheLevel) {
    // Nine of ten days are done, so this pass reaches day 10. With no day to follow, the date that
    // place() set must be gone.
    place(9, 0);
    ASSERT_TRUE(db->progressTrainingsDayInLevelForUser(user));
    auto u = stored();
    EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), 10);
    EXPECT_FALSE(u.nextTraining());

    // There is no day 11: only the failure mark goes.
    u.setLastCanceledTrainingsPlanDay(4);
    ASSERT_TRUE(db->progressTrainingsDayInLevelForUser(u));
    u = stored();
    EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), 10);
    EXPECT_EQ(u.lastCanceledTrainingsPlanDay(), 0);
    EXPECT_EQ(u.trainingsDayCanceledOrCompletedOn(), core::Date::now());
}

TEST_F(ProgressionTest, FailingADayStepsBackOnce) {
    struct Case {
        int lastCompleted;
        int lastCanceled;
        int expectCompleted;
        int expectCanceled;
        std::optional<core::Date> expectNext; // none: unchanged
    };
    const auto now = at(2014, 3, 29, 19);
    // The failed day is the one after the last completed day, and the user falls back one day
    // more. With 4 completed, day 5 is marked and 3 stay completed; the two rest days of day 3
    // then lead from 29 March to 1 April. The last row already carries the mark, so a second
    // failure changes nothing.
    const std::vector<Case> cases = {
        {4, 0, 3, 5, at(2014, 4, 1, 19)},  // day 3 has two rest days
        {2, 0, 1, 3, at(2014, 3, 31, 19)}, // day 1 has one
        {0, 0, 0, 1, now},                 // day 1 failed
        {1, 0, 0, 2, now},                 // there is no day 0
        {3, 5, 3, 5, std::nullopt},        // failing again right away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lastCompleted << "/" << c.lastCanceled);
        place(c.lastCompleted, c.lastCanceled);
        ASSERT_TRUE(db->regressTrainingsDayInLevelForUser(user));
        auto u = stored();
        EXPECT_EQ(u.lastCompletedTrainingsPlanDay(), c.expectCompleted);
        EXPECT_EQ(u.lastCanceledTrainingsPlanDay(), c.expectCanceled);
        EXPECT_EQ(u.nextTraining(), c.expectNext.value_or(at(2000, 1, 1)));
        EXPECT_EQ(u.trainingsDayCanceledOrCompletedOn(), c.expectNext ? now : at(2000, 1, 1));
        // stored() has relaunched, so the next round must place the entity of the new launch.
        user = u;
    }
}

TEST_F(ProgressionTest, NothingHappensWithoutAUser) {
    EXPECT_FALSE(db->progressTrainingsDayInLevelForUser({}));
    EXPECT_FALSE(db->regressTrainingsDayInLevelForUser({}));
    EXPECT_FALSE(db->markTrainingsPlanCompleteForUser(db->trainingsPlanForLevel(1), {}));
}

TEST_F(ProgressionTest, ALevelIsRecordedAsCompletedOnce) {
    auto level = db->trainingsPlanForLevel(1);
    auto other = db->createNewUser();
    EXPECT_FALSE(db->hasTrainingsPlanBeenCompletedByUser(level, user));
    ASSERT_TRUE(db->markTrainingsPlanCompleteForUser(level, user));
    // The second call succeeds as well but must add no record, which the size of 1 below confirms.
    ASSERT_TRUE(db->markTrainingsPlanCompleteForUser(level, user));
    auto u = stored();
    // The level is read again because the relaunch came in between; the comparison below needs
    // entities of the same launch.
    level = db->trainingsPlanForLevel(1);
    EXPECT_TRUE(db->hasTrainingsPlanBeenCompletedByUser(level, u));
    EXPECT_FALSE(db->hasTrainingsPlanBeenCompletedByUser(level, db->userWithId(2)));
    auto completed = db->completedTrainingsPlansForUser(u);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].trainingsPlan(), level);
    EXPECT_EQ(completed[0].user(), u);
    EXPECT_EQ(countOf(LevelEntity::kEntityName), 1u);
    (void)other;
}

TEST_F(ProgressionTest, PlanLevelsOfAFamilyInLevelOrder) {
    // Level 3 goes in before level 2, so the ascending result cannot come from the order of
    // insertion. Level 4 belongs to another family and must stay out of the list.
    addLevelOfDays(3, 2);
    addLevelOfDays(2, 2);
    addLevel(4, std::vector<DaySpec>(2), "Other");
    std::vector<int> levels;
    for (const auto& plan : db->allTrainingsPlans("Vorar"))
        levels.push_back(plan.level());
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
    // A level is found whatever its family.
    EXPECT_EQ(db->trainingsPlanForLevel(4).name(), "Other");
}

} // namespace
