/*
 * Checks what the entity views work out from stored rows: lengths and sums of a level, its goal, a
 * user's identity and name, and a workout's record and duration. The rows come from the fixture's
 * helpers or from the facade, and the results are read back through the views. Empty levels and
 * views without a row are covered too; they answer with zero, false or nothing.
 */
#include "DatabaseFixture.h"

namespace {

class EntityUtilsTest : public DatabaseTest {};

TEST_F(EntityUtilsTest, DaysOfALevel) {
    // Days 1, 2, 3 with 1, 2 and 0 rest days.
    auto plan = addLevel(1, {{1, {{5, 60}, {7, 60}, {6, 0}}}, {2, {{8, 60}, {9, 0}}}, {0, {{20, 0}}}});
    struct Case {
        int day;
        int remaining;
        int repetitionsUpTo;
    };
    // Each step to the next day costs one day plus the rest days: (1 + 1) + (1 + 2) = 5 from day
    // 1. Day 0 counts like the start and day 4, past the end, like the last day. The repetitions
    // grow as 18, 18 + 17 = 35 and 35 + 20 = 55.
    for (auto c : std::vector<Case>{{0, 5, 0}, {1, 5, 18}, {2, 3, 35}, {3, 0, 55}, {4, 0, 55}}) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(plan.remainingDurationInDaysFromTrainingsDay(c.day), c.remaining);
        EXPECT_EQ(plan.numberOfRepetitionsUpToAndIncluding(c.day), c.repetitionsUpTo);
    }
    EXPECT_EQ(plan.numberOfDaysBetweenDayAndDay(1, 2), 2);
    EXPECT_EQ(plan.numberOfDaysBetweenDayAndDay(1, 3), 5);
    EXPECT_EQ(plan.numberOfDaysBetweenDayAndDay(2, 3), 3);
    // Going backwards gives 0, not a negative distance.
    EXPECT_EQ(plan.numberOfDaysBetweenDayAndDay(3, 1), 0);
    EXPECT_EQ(plan.totalRepetitions(), 55);
    EXPECT_EQ(plan.maximumNumberOfRepetitions(), 20);
    EXPECT_EQ(plan.goalRepetitions(), 20);
    EXPECT_EQ(plan.numberOfDays(), 3u);
}

TEST_F(EntityUtilsTest, TheGoalIsTheFirstSetOfTheLastDay) {
    auto plan = addLevel(1, {{1, {{30, 60}}}, {0, {{25, 60}, {40, 0}}}});
    // Neither the larger set of 40 on the same day nor the 30 of the first day counts as the goal.
    EXPECT_EQ(plan.goalRepetitions(), 25);
    EXPECT_EQ(plan.maximumNumberOfRepetitions(), 40);

    auto empty = addLevel(2, {});
    EXPECT_EQ(empty.goalRepetitions(), 0);
    EXPECT_EQ(empty.maximumNumberOfRepetitions(), 0);
    EXPECT_EQ(empty.totalRepetitions(), 0);
    EXPECT_EQ(empty.remainingDurationInDaysFromTrainingsDay(1), 0);
    auto noSets = addLevel(3, {{0, {}}});
    EXPECT_EQ(noSets.goalRepetitions(), 0);
}

TEST_F(EntityUtilsTest, UserIdentityAndName) {
    auto anonymous = db->anonymousUser();
    EXPECT_TRUE(anonymous.isAnonymousUser());
    auto zero = db->createNewUserWithId(2);
    zero.setUserId(0);
    // A user id of 0 alone doesn't make a user anonymous.
    EXPECT_FALSE(zero.isAnonymousUser());
    zero.setFirstname(std::string("Ada"));
    zero.setLastname(std::string("Lovelace"));
    EXPECT_EQ(zero.fullName(), "Ada Lovelace");
    EXPECT_FALSE(UserEntity().isAnonymousUser());
}

TEST_F(EntityUtilsTest, RecordAndDurationOfAStoredWorkout) {
    auto user = db->anonymousUser();
    auto workout = logAt(user, at(2014, 3, 1), {}, {{10, 9}, {10, 14}, {10, 11}});
    // The record is the best set actually done, 14, although each target was 10.
    EXPECT_EQ(workout.maximumActualRepetitions(), 14);
    EXPECT_DOUBLE_EQ(workout.totalDurationIncludingPause(), 120.0);

    auto none = logAt(user, at(2014, 3, 2), {}, {});
    EXPECT_EQ(none.maximumActualRepetitions(), 0);
}

TEST_F(EntityUtilsTest, AnEmptyViewReadsAsNothing) {
    UserEntity nobody;
    EXPECT_FALSE(nobody);
    EXPECT_EQ(nobody.userId(), 0);
    EXPECT_FALSE(nobody.email());
    nobody.setUserId(3); // ignored
    EXPECT_TRUE(nobody.completedLevels().empty());
    EXPECT_FALSE(TrainingsDayEntity().trainingsPlan());
    // A row of another entity gives no view.
    EXPECT_FALSE(UserEntity(db->createVoiceEntity().object()));
}

} // namespace
