/*
 * Workouts are logged on chosen dates and the level, month, year and overall records built from
 * them are compared slot by slot. A slot is a day of the plan, a day of the month, a month of the
 * year or a month of the whole span, counted from 0, with plan and free training kept apart. The
 * clock stands at 15 June 2014, which decides the periods when there are no workouts and the end
 * of the sample data. log() adds workouts of equal size, so sums are multiples of 20.
 */
#include "DatabaseFixture.h"

#include <numeric>

namespace {

using Records = std::vector<std::shared_ptr<PeriodStatistics>>;

// The flag selects free training when true and plan training when false; the sum is what was done
// in the slot altogether.
int slotTotal(const PeriodStatistics& r, int slot) {
    return r.numberOfExercisesForSlotFreeTraining(slot, false) +
           r.numberOfExercisesForSlotFreeTraining(slot, true);
}

class StatisticsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Level n has n + 2 days, so a record with the wrong level also shows the wrong number of
        // slots.
        addLevelOfDays(1, 3);
        addLevelOfDays(2, 4);
        addLevelOfDays(3, 5);
        user = db->anonymousUser();
        setNow(at(2014, 6, 15));
    }
    // A workout of 20 repetitions, best set 12, 120 s with the pause, 20 + 0 calories.
    void log(core::Date date, int level = 0, int day = 0) {
        // Level 0 passes an empty plan day, which makes the workout free training. Otherwise the
        // lookup takes the day before the level.
        logAt(user, date, level ? db->trainingsDayInLevel(day, level) : TrainingsDayEntity());
    }

    UserEntity user;
};

TEST_F(StatisticsTest, LevelRecordsRunUpToTheUsersLevel) {
    // A user who has not started a level gets no level records at all.
    EXPECT_TRUE(db->levelStatsForUser(user).empty());

    log(at(2014, 3, 1), 1, 1);
    log(at(2014, 3, 3), 1, 3);
    log(at(2014, 3, 5), 2, 2);
    log(at(2014, 3, 6)); // free training is never in a level
    log(at(2014, 3, 7), 3, 3);
    log(at(2014, 3, 8), 3, 4); // passed, then day 5 failed: stepped back to 3
    log(at(2014, 3, 9), 3, 5);
    user.setTrainingsPlanLevel(3);
    // In the user's current level, days after the last completed one do not count. The workouts of
    // days 4 and 5 are therefore left out and just slot 2 of level 3 keeps its 20.
    user.setLastCompletedTrainingsPlanDay(3);

    auto records = db->levelStatsForUser(user);
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& r = *records[static_cast<size_t>(i)];
        EXPECT_EQ(r.statsType(), PeriodStatisticsType::Level);
        EXPECT_EQ(r.level(), i + 1);
        EXPECT_EQ(r.numberOfSlots(), i + 3);
        // The dates are the same for all three records: they span the first to the last workout,
        // not the time spent in the level.
        EXPECT_EQ(r.fromDate(), at(2014, 3, 1));
        EXPECT_EQ(r.toDate(), at(2014, 3, 9));
    }
    // Days 1 and 3 were trained, which are slots 0 and 2. The two workouts also explain the sums
    // below: 2 * 120 s and 2 * 20 calories.
    EXPECT_EQ(records[0]->trainingsPlanExercises(), (std::vector<int32_t>{20, 0, 20}));
    EXPECT_EQ(records[1]->trainingsPlanExercises(), (std::vector<int32_t>{0, 20, 0, 0}));
    EXPECT_EQ(records[2]->trainingsPlanExercises(), (std::vector<int32_t>{0, 0, 20, 0, 0}));
    EXPECT_EQ(records[2]->freeTrainingExercises(), std::vector<int32_t>(5, 0));
    EXPECT_EQ(records[0]->recordInPeriod(), 12);
    EXPECT_DOUBLE_EQ(records[0]->exerciseTotalDuration(), 240.0);
    EXPECT_EQ(records[0]->caloriesTotal(), 40);

    // In an earlier level every day counts.
    user.setTrainingsPlanLevel(4);
    // The workouts of days 3, 4 and 5 now all count: 3 * 20 = 60.
    EXPECT_EQ(db->levelStatsForUser(user)[2]->exerciseTotalCount(), 60);
}

TEST_F(StatisticsTest, LevelRecordsStopAtTheFirstLevelWithoutAPlan) {
    ASSERT_TRUE(owner->deleteAllInstancesOfEntity(TrainingsPlanEntity::kEntityName));
    addLevelOfDays(1, 3);
    // Level 2 is missing. Although the user is in level 3 and that plan exists, the records end
    // before the gap.
    addLevelOfDays(3, 5);
    user = db->anonymousUser();
    user.setTrainingsPlanLevel(3);
    auto records = db->levelStatsForUser(user);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->level(), 1);
}

TEST_F(StatisticsTest, WithoutWorkouts) {
    user.setTrainingsPlanLevel(2);
    auto levels = db->levelStatsForUser(user);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1]->trainingsPlanExercises(), std::vector<int32_t>(4, 0));
    // With no workout to take dates from, both ends fall back to the current time.
    EXPECT_EQ(levels[1]->fromDate(), core::Date::now());
    EXPECT_EQ(levels[1]->toDate(), core::Date::now());

    auto months = db->monthlyStatsForUser(user);
    // The month, the year and the overall span are then those of the clock: June with 30 days, all
    // of 2014, and a single slot for June.
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0]->fromDate(), at(2014, 6, 1, 0));
    EXPECT_EQ(months[0]->toDate(), at(2014, 6, 30, 0));
    EXPECT_EQ(months[0]->numberOfSlots(), 30);
    auto years = db->yearlyStatsForUser(user);
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]->fromDate(), at(2014, 1, 1, 0));
    EXPECT_EQ(years[0]->toDate(), at(2014, 12, 31, 0));
    auto overall = db->overallStatsForUser(user);
    ASSERT_EQ(overall.size(), 1u);
    EXPECT_EQ(overall[0]->statsType(), PeriodStatisticsType::Overall);
    EXPECT_EQ(overall[0]->numberOfSlots(), 1);
    EXPECT_EQ(overall[0]->fromDate(), at(2014, 6, 1, 0));
    EXPECT_EQ(overall[0]->toDate(), at(2014, 6, 1, 0));
    EXPECT_TRUE(db->overallStatsForUser(UserEntity()).empty());
}

TEST_F(StatisticsTest, WorkoutsInOneMonth) {
    log(at(2014, 3, 7), 1, 1);
    // An hour before midnight on the last day, so it must still fall into slot 30 of March and not
    // into April.
    log(at(2014, 3, 31, 23));

    auto months = db->monthlyStatsForUser(user);
    ASSERT_EQ(months.size(), 1u);
    const auto& march = *months[0];
    EXPECT_EQ(march.statsType(), PeriodStatisticsType::Month);
    EXPECT_EQ(march.fromDate(), at(2014, 3, 1, 0));
    EXPECT_EQ(march.toDate(), at(2014, 3, 31, 0));
    EXPECT_EQ(march.numberOfSlots(), 31);
    EXPECT_EQ(march.numberOfExercisesForSlotFreeTraining(6, false), 20);
    EXPECT_EQ(march.numberOfExercisesForSlotFreeTraining(30, true), 20);

    auto years = db->yearlyStatsForUser(user);
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]->numberOfSlots(), 12);
    EXPECT_EQ(years[0]->numberOfExercisesForSlotFreeTraining(2, false), 20);
    EXPECT_EQ(years[0]->numberOfExercisesForSlotFreeTraining(2, true), 20);

    auto overall = db->overallStatsForUser(user);
    ASSERT_EQ(overall.size(), 1u);
    // All workouts lie in March 2014, and the span is filled up backwards to twelve months, from
    // April 2013. March is therefore slot 11. Both ends are given as the first day of their month.
    EXPECT_EQ(overall[0]->fromDate(), at(2013, 4, 1, 0));
    EXPECT_EQ(overall[0]->toDate(), at(2014, 3, 1, 0));
    EXPECT_EQ(overall[0]->numberOfSlots(), 12);
    EXPECT_EQ(overall[0]->numberOfExercisesForSlotFreeTraining(11, false), 20);
    EXPECT_EQ(overall[0]->numberOfExercisesForSlotFreeTraining(11, true), 20);
    EXPECT_EQ(overall[0]->exerciseDays(), 2);
}

TEST_F(StatisticsTest, WorkoutsOverSeveralYears) {
    // Midnight on New Year's Day is the very start of a month and a year; it belongs to slot 0 of
    // both.
    log(at(2012, 1, 1, 0));
    log(at(2013, 2, 14), 2, 1);
    log(at(2014, 3, 31));

    auto months = db->monthlyStatsForUser(user);
    // January 2012 to March 2014 is 12 + 12 + 3 = 27 months, and months without workouts have a
    // record too. Index 13 is February 2013, where the 14th is slot 13.
    ASSERT_EQ(months.size(), 27u);
    EXPECT_EQ(months[13]->fromDate(), at(2013, 2, 1, 0));
    EXPECT_EQ(months[13]->numberOfSlots(), 28);
    EXPECT_EQ(months[13]->numberOfExercisesForSlotFreeTraining(13, false), 20);
    EXPECT_EQ(months[0]->numberOfExercisesForSlotFreeTraining(0, true), 20);
    EXPECT_EQ(months[26]->numberOfExercisesForSlotFreeTraining(30, true), 20);
    int total = 0;
    for (const auto& m : months)
        total += m->exerciseTotalCount();
    // Three workouts of 20: none is lost and none is counted in two months.
    EXPECT_EQ(total, 60);

    auto years = db->yearlyStatsForUser(user);
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[1]->fromDate(), at(2013, 1, 1, 0));
    EXPECT_EQ(years[1]->numberOfExercisesForSlotFreeTraining(1, false), 20);

    auto overall = db->overallStatsForUser(user);
    // More than twelve months need no filling up, so the span starts with the first workout's
    // month.
    ASSERT_EQ(overall[0]->numberOfSlots(), 27);
    EXPECT_EQ(overall[0]->fromDate(), at(2012, 1, 1, 0));
    EXPECT_EQ(overall[0]->numberOfExercisesForSlotFreeTraining(0, true), 20);
    EXPECT_EQ(overall[0]->numberOfExercisesForSlotFreeTraining(13, false), 20);
    EXPECT_EQ(overall[0]->numberOfExercisesForSlotFreeTraining(26, true), 20);
}

TEST_F(StatisticsTest, TheRecordOfAWorkoutComesWithItOrFromItsSets) {
    // Here a set is the goal and then the repetitions done, so the best is 15. In the downloaded
    // sets below the order is reversed and the best is 17.
    auto logged = logAt(user, at(2014, 3, 1), {}, {{10, 7}, {10, 15}});
    DownloadedSession session;
    session.globalSessionId = 5;
    session.workoutType = 3;
    session.startDate = at(2014, 3, 2);
    session.sets = {{9, 10, 1000}, {17, 10, 1000}};
    ASSERT_TRUE(db->saveSessionForUser(session, user));
    auto downloaded = db->workoutWithGlobalSessionId(5);
    EXPECT_EQ(logged.storedMaximumActualRepetitions(), 15);
    EXPECT_EQ(downloaded.storedMaximumActualRepetitions(), 17);

    // A workout stored without it.
    auto older = logAt(user, at(2014, 3, 3), {}, {{10, 21}});
    // With the stored value removed, the record has to be found in the sets. Its 21 beats the
    // other two workouts, so the month shows it just when the sets are read.
    older.setStoredMaximumActualRepetitions(std::nullopt);
    ASSERT_TRUE(db->save());
    launch();
    auto months = db->monthlyStatsForUser(db->anonymousUser());
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0]->recordInPeriod(), 21);
}

TEST_F(StatisticsTest, SampleDataFillsEveryPeriod) {
    log(at(2009, 12, 24)); // before the sample range: left out
    log(at(2014, 6, 1), 1, 2);
    user.setTrainingsPlanLevel(1);
    user.setLastCompletedTrainingsPlanDay(3);
    db->setReturnDummyData(true);
    ASSERT_TRUE(db->returnDummyData());

    auto months = db->monthlyStatsForUser(user);
    // Four full years and one month: 4 * 12 + 1 = 49.
    ASSERT_EQ(months.size(), 49u); // June 2010 to June 2014
    EXPECT_EQ(months.front()->fromDate(), at(2010, 6, 1, 0));
    for (const auto& m : months) {
        // One sample a day, so every day is an exercise day.
        ASSERT_EQ(m->exerciseDays(), m->numberOfSlots());
        for (int s = 0; s < m->numberOfSlots(); ++s)
            EXPECT_LT(slotTotal(*m, s), 100 + 20);
    }
    // The samples grow from a small share to full size.
    for (int s = 0; s < 30; ++s)
        EXPECT_LE(slotTotal(*months.front(), s), 2);
    // The workout logged on 1 June for a plan day is added to the sample of that day, so the slot
    // has at least its 20.
    EXPECT_GE(months.back()->numberOfExercisesForSlotFreeTraining(0, false), 20);

    auto years = db->yearlyStatsForUser(user);
    ASSERT_EQ(years.size(), 5u);
    EXPECT_EQ(years.front()->fromDate(), at(2010, 1, 1, 0));
    EXPECT_GT(slotTotal(*years.back(), 5), 0);
    EXPECT_EQ(slotTotal(*years.back(), 6), 0); // not yet in July of this year
    // The samples fill June to its end although the clock stands at the 15th, which gives 181
    // days.
    EXPECT_EQ(years.back()->exerciseDays(), 31 + 28 + 31 + 30 + 31 + 30);

    auto overall = db->overallStatsForUser(user);
    ASSERT_EQ(overall.size(), 1u);
    EXPECT_EQ(overall[0]->fromDate(), at(2010, 5, 1, 0));
    EXPECT_EQ(overall[0]->toDate(), core::Date::now());
    // The overall record starts a month before the monthly ones, in May 2010, so it has 50 slots
    // with one sample in each. The loop below leaves out the last slot because the logged workout
    // of June is added there.
    EXPECT_EQ(overall[0]->numberOfSlots(), 50);
    for (int s = 0; s < 49; ++s)
        EXPECT_LT(slotTotal(*overall[0], s), 100);
    EXPECT_EQ(overall[0]->exerciseDays(), 50);

    auto levels = db->levelStatsForUser(user);
    ASSERT_EQ(levels.size(), 1u);
    for (int s = 0; s < 3; ++s)
        EXPECT_LT(levels[0]->numberOfExercisesForSlotFreeTraining(s, false), 50 + 20 * (s == 1));
    // Days are kept as text in the order year, month, day; the samples of the level reach up to
    // the current day.
    EXPECT_TRUE(levels[0]->dates().count("20140615"));
}

} // namespace
