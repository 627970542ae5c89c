/*
 * Checks how PeriodStatistics gathers workouts into numbered slots and keeps totals, maxima and
 * exercise days next to them. Most tests add to the shared March record and read the sums back;
 * gtest builds a new fixture for each test, so nothing carries over. Refused slots, sums at the
 * limit of their type and the text form are covered as well.
 */
#include "DatabaseFixture.h"

#include <limits>

namespace {

class PeriodStatisticsTest : public DatabaseTest {
protected:
    // One slot for each day of March, numbered 0 to 30. It is built with the fixture object,
    // before SetUp() sets the time zone; the tests don't check its bounds.
    PeriodStatistics record{PeriodStatisticsType::Month, 3, at(2014, 3, 1, 0), at(2014, 3, 31, 0), 31};

    // Each call adds the same 60.5 of duration and 7 calories, so three calls make 181.5 and 21.
    void add(int exercises, int recordValue, int slot, bool free, core::Date date) {
        EXPECT_TRUE(record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
            exercises, recordValue, slot, free, date, 60.5, 7));
    }
};

TEST_F(PeriodStatisticsTest, AFreshRecord) {
    EXPECT_EQ(record.statsType(), PeriodStatisticsType::Month);
    EXPECT_EQ(record.workoutType(), 3);
    EXPECT_EQ(record.level(), 0);
    EXPECT_EQ(record.numberOfSlots(), 31);
    EXPECT_EQ(record.exerciseDays(), 0);
    EXPECT_EQ(record.averageExercisesPerExerciseDay(), 0.0f);
    EXPECT_EQ(record.exerciseMaximum(), 0);
    EXPECT_EQ(record.trainingsPlanExercises(), std::vector<int32_t>(31, 0));
    EXPECT_EQ(record.freeTrainingExercises(), std::vector<int32_t>(31, 0));
}

TEST_F(PeriodStatisticsTest, ExerciseDaysCountCalendarDaysNotWorkouts) {
    add(10, 4, 6, false, at(2014, 3, 7, 8));
    add(20, 9, 6, false, at(2014, 3, 7, 23));
    add(30, 12, 7, true, at(2014, 3, 8, 0));
    EXPECT_EQ(record.exerciseDays(), 2);
    // 60 exercises over 2 days give 30; dividing by the 3 workouts would give 20.
    EXPECT_FLOAT_EQ(record.averageExercisesPerExerciseDay(), 30.0f);
    EXPECT_EQ(record.dates().count("20140307"), 1u);
    EXPECT_EQ(record.dates().at("20140308"), "20140308");
    EXPECT_EQ(record.exerciseTotalCount(), 60);
    EXPECT_DOUBLE_EQ(record.exerciseTotalDuration(), 181.5);
    EXPECT_EQ(record.caloriesTotal(), 21);
}

TEST_F(PeriodStatisticsTest, PlanAndFreeTrainingStayApartInASlot) {
    add(30, 30, 2, false, at(2014, 3, 3));
    add(25, 25, 2, true, at(2014, 3, 3));
    EXPECT_EQ(record.numberOfExercisesForSlotFreeTraining(2, false), 30);
    EXPECT_EQ(record.numberOfExercisesForSlotFreeTraining(2, true), 25);
    // The maximum is taken over both kinds together: 30 + 25 = 55 in slot 2.
    EXPECT_EQ(record.exerciseMaximum(), 55);
    // The best workout's record, not the best slot; the maximum never shrinks.
    add(40, 40, 9, false, at(2014, 3, 10));
    EXPECT_EQ(record.recordInPeriod(), 40);
    EXPECT_EQ(record.exerciseMaximum(), 55);
}

TEST_F(PeriodStatisticsTest, ASlotOutsideThePeriodIsLeftOut) {
    // 31 is the first slot past the end, as the last valid one is 30. A refused workout must leave
    // the totals and the exercise days untouched too.
    for (int slot : {-1, 31, 1000}) {
        EXPECT_FALSE(record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
            5, 5, slot, false, at(2014, 3, 3), 10, 1));
        EXPECT_EQ(record.numberOfExercisesForSlotFreeTraining(slot, false), 0);
    }
    EXPECT_EQ(record.exerciseTotalCount(), 0);
    EXPECT_EQ(record.exerciseDays(), 0);
    // A negative slot count becomes 0, so even slot 0 is refused.
    PeriodStatistics none(PeriodStatisticsType::Overall, 3, at(2014, 1, 1), at(2014, 1, 1), -4);
    EXPECT_EQ(none.numberOfSlots(), 0);
    EXPECT_FALSE(none.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(1, 1, 0, false,
                                                                                   at(2014, 1, 1), 1, 1));
}

TEST_F(PeriodStatisticsTest, SumsStopAtTheLimitsOfTheirType) {
    const int32_t huge = std::numeric_limits<int32_t>::max();
    // Calls the record directly because add() fixes the calories at 7. Both workouts go into slot
    // 0, one as plan and one as free training, so that the slot's combined maximum reaches the
    // limit as well.
    record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(huge, huge, 0, false, at(2014, 3, 1),
                                                                        1, huge);
    record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(huge, 1, 0, true, at(2014, 3, 1), 1,
                                                                        huge);
    EXPECT_EQ(record.exerciseTotalCount(), huge);
    EXPECT_EQ(record.caloriesTotal(), huge);
    EXPECT_EQ(record.exerciseMaximum(), huge);
}

TEST_F(PeriodStatisticsTest, Description) {
    PeriodStatistics small(PeriodStatisticsType::Year, 3, core::Date(0), core::Date(86400), 2);
    small.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(4, 4, 1, true, core::Date(0), 1, 0);
    // Slots are listed in order, so the 4 in slot 1 comes second, and the untouched plan side
    // still prints its zeros.
    EXPECT_EQ(small.description(), "PeriodStatistics 1970-01-01 00:00:00 +0000 - 1970-01-02 00:00:00 +0000\n"
                                   "free training: (0, 4)\ntraining plan: (0, 0)");
}

} // namespace
