/*
 * Logs workouts through the facade and checks what is stored, how the lists select and order it,
 * and what is derived from it. A logged workout belongs to a user and may point to a plan day;
 * without one it counts as free training. Workouts without a global session id are the local ones,
 * and local session ids run on across users. The sets decide failure and the personal record, each
 * pair giving the planned and then the actual repetitions.
 */
#include "DatabaseFixture.h"

namespace {

class WorkoutsTest : public DatabaseTest {};

TEST_F(WorkoutsTest, LoggingAWorkoutStoresItWithItsSets) {
    auto plan = addLevelOfDays(1, 3);
    // The day comes first and the level second: this is day 2 of level 1.
    auto day = db->trainingsDayInLevel(2, 1);
    auto user = db->anonymousUser();
    user.setWeightInKg(80);

    // The second set misses its plan, 9 of 12, which makes the whole workout a failed one.
    auto workout = FakeWorkout::make(at(2014, 3, 7, 18), {{10, 10}, {12, 9}});
    // The fractions show that seconds are cut off and not rounded: 59.9 is stored as 59, and 25.8
    // below as 25.
    workout->exerciseSeconds = 59.9;
    workout->pauseSeconds = 30.5;
    workout->sets[0]->plannedPause = 60;
    workout->sets[0]->pauseTaken = 58;
    workout->sets[0]->seconds = 25.8;
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, day));
    // With 0 planned there is nothing to miss, so 30 repetitions cannot fail.
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 8), {{0, 30}}), user, {}));

    launch();
    auto stored = db->workoutsForUser(db->anonymousUser());
    ASSERT_EQ(stored.size(), 2u);
    const auto& w = stored[0];
    EXPECT_EQ(w.localSessionId(), 1);
    EXPECT_EQ(w.globalSessionId(), 0);
    EXPECT_EQ(w.userId(), ANONYMOUS_USER_ID);
    EXPECT_EQ(w.workoutType(), 3);
    EXPECT_EQ(w.startDate(), at(2014, 3, 7, 18));
    // Year times 100 plus month: 2014 * 100 + 3 = 201403.
    EXPECT_EQ(w.startDateYearMonth(), 201403);
    EXPECT_EQ(w.totalRepetitions(), 19);
    EXPECT_EQ(w.duration(), 59);
    EXPECT_EQ(w.pause(), 30);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.calories(), 19 + 800);
    EXPECT_EQ(w.trainingsDay().day(), 2);
    EXPECT_EQ(w.trainingsDay().trainingsPlan(), db->trainingsPlanForLevel(1));
    auto sets = w.sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].repetitions(), 10);
    EXPECT_EQ(sets[0].actualRepetitions(), 10);
    EXPECT_EQ(sets[0].pauseSeconds(), 60);
    EXPECT_EQ(sets[0].actualPauseSeconds(), 58);
    EXPECT_EQ(sets[0].duration(), 25);
    EXPECT_FALSE(sets[0].failed());
    EXPECT_TRUE(sets[1].failed());
    EXPECT_EQ(sets[1].workout(), w);

    // Free training has no plan day.
    EXPECT_EQ(stored[1].localSessionId(), 2);
    EXPECT_FALSE(stored[1].trainingsDay());
    EXPECT_FALSE(stored[1].failed());
    (void)plan;
}

TEST_F(WorkoutsTest, NothingIsLoggedWithoutWorkoutOrUser) {
    auto user = db->anonymousUser();
    // The empty plan day is no reason to refuse, as free training has none; the missing workout
    // is.
    EXPECT_FALSE(db->logWorkoutForUserAndTrainingsDay(nullptr, user, {}));
    EXPECT_FALSE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 1, 1), {{1, 1}}), {}, {}));
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
}

TEST_F(WorkoutsTest, LocalSessionIdsContinueAfterDownloads) {
    auto user = db->anonymousUser();
    EXPECT_EQ(logAt(user, at(2014, 1, 1)).localSessionId(), 1);
    DownloadedSession session;
    session.globalSessionId = 77;
    session.workoutType = 3;
    session.startDate = at(2014, 1, 2);
    ASSERT_TRUE(db->saveSessionForUser(session, user));
    // A downloaded session gets local id 0, so it uses up no number and the next logged workout is
    // 2.
    EXPECT_EQ(db->workoutWithGlobalSessionId(77).localSessionId(), 0);
    // Every user's workouts count.
    auto other = db->createNewUser();
    EXPECT_EQ(logAt(other, at(2014, 1, 3)).localSessionId(), 2);
    EXPECT_EQ(logAt(user, at(2014, 1, 4)).localSessionId(), 3);
}

TEST_F(WorkoutsTest, ListsOfWorkouts) {
    addLevelOfDays(1, 3);
    addLevelOfDays(2, 3);
    auto user = db->createNewUserWithId(2);
    auto other = db->createNewUserWithId(3);
    // Logged out of date order; the lists come oldest first.
    auto level2 = logAt(user, at(2014, 5, 1), db->trainingsDayInLevel(1, 2));
    auto free = logAt(user, at(2014, 4, 1));
    auto level1 = logAt(user, at(2014, 3, 1), db->trainingsDayInLevel(1, 1));
    logAt(other, at(2014, 2, 1), db->trainingsDayInLevel(1, 1));

    EXPECT_EQ(db->workoutsForUser(user), (std::vector<RizareWorkoutEntity>{level1, free, level2}));
    EXPECT_EQ(db->workoutsForUserInLevel(user, 1), std::vector<RizareWorkoutEntity>{level1});
    EXPECT_EQ(db->workoutsForUserInLevel(user, 2), std::vector<RizareWorkoutEntity>{level2});
    // Level 0 stands for all levels, yet free training stays out because it has no plan day.
    EXPECT_EQ(db->workoutsForUserInLevel(user, 0), (std::vector<RizareWorkoutEntity>{level1, level2}));
    EXPECT_TRUE(db->workoutsForUserInLevel(user, 3).empty());

    // With a global session id the workout no longer counts as local and leaves the list below.
    level1.setGlobalSessionId(5001);
    ASSERT_TRUE(db->save());
    EXPECT_EQ(db->localWorkoutsForUser(user), (std::vector<RizareWorkoutEntity>{free, level2}));
    EXPECT_TRUE(db->workoutsForUser(UserEntity()).empty());
}

TEST_F(WorkoutsTest, AnonymousWorkoutsPassToTheAccountUser) {
    auto anonymous = db->anonymousUser();
    auto account = db->createNewUser();
    logAt(anonymous, at(2014, 1, 1));
    logAt(anonymous, at(2014, 1, 2)).setUserId(0); // a stray owner counts as anonymous too
    logAt(account, at(2014, 1, 3));
    ASSERT_TRUE(db->save());
    // The account user's own workout is not among them.
    EXPECT_EQ(db->anonymousWorkouts().size(), 2u);

    ASSERT_TRUE(db->assignAnonymousWorkoutsToUser(account));
    launch();
    EXPECT_TRUE(db->anonymousWorkouts().empty());
    // The two reassigned workouts join the one the account user already had.
    EXPECT_EQ(db->workoutsForUser(db->userWithId(2)).size(), 3u);
}

TEST_F(WorkoutsTest, ThePersonalRecordIgnoresFailedSetsAndOtherUsers) {
    auto user = db->anonymousUser();
    auto other = db->createNewUser();
    EXPECT_EQ(db->personalRecordForUser(user), 0);
    // 50 of 60 is a failed set, so the record stays 0 although 50 repetitions were done.
    logAt(user, at(2014, 1, 1), {}, {{60, 50}}); // failed
    EXPECT_EQ(db->personalRecordForUser(user), 0);
    // Both sets succeed, and the larger one, 31, becomes the record.
    logAt(user, at(2014, 1, 2), {}, {{20, 20}, {0, 31}});
    logAt(other, at(2014, 1, 3), {}, {{0, 90}});
    EXPECT_EQ(db->personalRecordForUser(user), 31);
    EXPECT_EQ(db->personalRecordForUser(other), 90);
    EXPECT_EQ(db->personalRecordForUser(UserEntity()), 0);
}

} // namespace
