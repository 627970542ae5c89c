/*
 * Checks the figures that levelProgressForUser derives from a user and the database. The fixture
 * stores a three-day level 2 and an anonymous user placed on it; the tests then change that user
 * in memory or log workouts before asking for the progress. The position in the level follows the
 * user's last completed day, while record and time come from stored workouts.
 */
#include "app/training/LevelProgress.h"
#include "app/database/DatabaseFixture.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class LevelProgressTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        addLevelOfDays(1, 2);
        // Totals 30, 36 and 35; rest days 1, 1 and 2; the last day's first set is the goal.
        level2 = addLevel(2, {{1, {{10, 60}, {12, 60}, {8, 0}}},
                              {1, {{12, 60}, {14, 60}, {10, 0}}},
                              {2, {{20, 60}, {15, 0}}}});
        user = db->anonymousUser();
        user.setTrainingsPlanLevel(2);
        ASSERT_TRUE(db->save());
    }

    // A plan day trained on the manual clock: sets of 10 and 12 repetitions one second apart
    // with a planned pause of 30 s between them (9 + 11 s of exercise, 29 s of pause taken).
    std::shared_ptr<RizareWorkout> trainedPlanDay() {
        auto workout = RizareWorkout::create(RizareWorkout::defaultWorkoutType());
        workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 10, 30));
        workout->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 12, 0));
        // With auto-stop off the twelfth count does not end the set, so stop() below decides when
        // the workout is over.
        workout->sets().back()->setAutoStop(false);
        workout->aim();
        for (int i = 0; i < 10; ++i) {
            loop().runFor(1);
            workout->countRepetition();
        }
        // The tenth count ended the first set and began its pause, which elapses by itself within
        // these 30 seconds.
        loop().runFor(30);
        for (int i = 0; i < 12; ++i) {
            loop().runFor(1);
            workout->countRepetition();
        }
        workout->stop();
        return workout;
    }

    TrainingsPlanEntity level2;
    UserEntity user;
};

TEST_F(LevelProgressTest, FirstMiddleAndLastDay) {
    struct Case {
        int lastCompletedDay;
        int completed, toGo, remainingDays;
        float progress;
    };
    const Case cases[] = {
        {0, 0, 101, 6, 0.0f},     // before the first day: the whole level ahead
        {1, 30, 71, 6, 1.0f / 3}, // the completed day's own span counts too
        {2, 66, 35, 4, 2.0f / 3},
        {3, 101, 0, 2, 1.0f}, // after the last day: only its rest days remain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastCompletedDay);
        // The change is not saved, so the day is read from the user passed in. For day 2, 30 + 36
        // = 66 repetitions are done and 101 - 66 = 35 are left.
        user.setLastCompletedTrainingsPlanDay(c.lastCompletedDay);
        auto progress = LevelProgress::levelProgressForUser(user, *db);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->trainingsPlan(), "Vorar");
        EXPECT_EQ(progress->level(), 2u);
        EXPECT_EQ(progress->trainingsDay(), c.lastCompletedDay);
        EXPECT_EQ(progress->trainingsDaysTotal(), 3);
        EXPECT_EQ(progress->goal(), 20);
        EXPECT_EQ(progress->repetitionsCompleted(), c.completed);
        EXPECT_EQ(progress->repetitionsToGo(), c.toGo);
        EXPECT_EQ(progress->remainingDays(), c.remainingDays);
        // Progress is the share of days, not of repetitions: after day 1 it is 1/3, where 30 of
        // 101 repetitions would give about 0.297.
        EXPECT_FLOAT_EQ(progress->progress(), c.progress);
        EXPECT_EQ(progress->record(), 0);
        EXPECT_EQ(progress->totalDuration(), 0);
    }
}

TEST_F(LevelProgressTest, RecordAndTimeFromTheStoredWorkouts) {
    user.setWeightInKg(80);
    auto workout = trainedPlanDay();
    ASSERT_EQ(workout->totalDurationIncludingPause(), 9.0 + 11.0 + 29.0);
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, db->trainingsDayInLevel(1, 2)));
    // Stored workouts of this level count with whole seconds; another level's, free training
    // and failed sets do not.
    auto day2 = db->trainingsDayInLevel(2, 2);
    auto second = FakeWorkout::make(at(2026, 2, 3), {{14, 14}});
    // Each part loses its fraction before the sum: 20 + 10 = 30. Adding first would give 31.8 and
    // so 31.
    second->exerciseSeconds = 20.9;
    second->pauseSeconds = 10.9;
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(second, user, day2));
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2026, 2, 4), {{40, 30}}), user,
                                                     db->trainingsDayInLevel(1, 1)));
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2026, 2, 5), {{0, 16}}), user, {}));

    auto progress = LevelProgress::levelProgressForUser(user, *db);
    ASSERT_TRUE(progress);
    // The free set of 16 is the record, ahead of 14 from the level's own workouts, so the record
    // is not bound to the level. The time is: it adds only the 49 s and 30 s of the two level 2
    // workouts.
    EXPECT_EQ(progress->record(), 16);
    EXPECT_EQ(progress->totalDuration(), 49 + 30);
}

TEST_F(LevelProgressTest, NothingWithoutAPlanLevel) {
    EXPECT_FALSE(LevelProgress::levelProgressForUser(UserEntity(), *db));

    user.setTrainingsPlanLevel(0);
    EXPECT_FALSE(LevelProgress::levelProgressForUser(user, *db));

    // The level is made valid again so that the plan name alone causes the empty result.
    user.setTrainingsPlanLevel(2);
    user.setTrainingsPlan(std::string());
    EXPECT_FALSE(LevelProgress::levelProgressForUser(user, *db));
    user.setTrainingsPlan(std::nullopt);
    EXPECT_FALSE(LevelProgress::levelProgressForUser(user, *db));

    // A level the store has no plan for.
    user.setTrainingsPlan(std::string("Vorar"));
    user.setTrainingsPlanLevel(7);
    EXPECT_FALSE(LevelProgress::levelProgressForUser(user, *db));
}

// An existing level without days still yields a progress object. With 0 days as the divisor a
// plain 0/0 would be NaN, so the fraction has to come out as 0.
TEST_F(LevelProgressTest, LevelWithoutDays) {
    addLevel(3, {});
    user.setTrainingsPlanLevel(3);
    auto progress = LevelProgress::levelProgressForUser(user, *db);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->trainingsDaysTotal(), 0);
    EXPECT_EQ(progress->goal(), 0);
    EXPECT_EQ(progress->repetitionsToGo(), 0);
    EXPECT_EQ(progress->remainingDays(), 0);
    EXPECT_EQ(progress->progress(), 0.0f);
    EXPECT_FALSE(std::isnan(progress->progress()));
}

} // namespace
