/*
 * Sessions downloaded from the service are saved for a user, and the tests check which of them
 * become workouts and which move the user's place in the plan. session() builds a passed download
 * and placeUser() sets the state it is compared with. Some tests read the open store, others
 * relaunch first to see what was really saved. The long copy test logs workouts locally and then
 * downloads near-identical sessions to fix where a copy ends and a new workout begins.
 */
#include "DatabaseFixture.h"

namespace {

class SessionsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Level 1 ends with day 3 and level 2 with day 4; the tests on completed levels depend on
        // these lengths.
        addLevelOfDays(1, 3);
        addLevelOfDays(2, 4);
        user = db->anonymousUser();
    }

    // Level 0 and day 0 stand for a session outside the plan. Both sets reach their goal, so the
    // session counts as passed unless a test replaces them.
    static DownloadedSession session(uint64_t id, core::Date start, int level = 0, int day = 0) {
        DownloadedSession s;
        s.globalSessionId = id;
        s.workoutType = 3;
        s.startDate = start;
        s.totalRepetitions = 35;
        // The fractions are close to the next second, so the stored 65 and 120 show that times are
        // cut and not rounded.
        s.totalDuration = 65.7;
        s.totalPause = 120.9;
        s.kCal = 12;
        // A downloaded set lists the repetitions done, then the goal, then the duration in
        // milliseconds. FakeWorkout and logAt take the goal first.
        s.sets = {{20, 20, 30999}, {15, 15, 25000}};
        s.trainingPlanLevel = level;
        s.trainingPlanDay = day;
        return s;
    }
    void placeUser(int level, int lastCompleted, std::optional<core::Date> changedOn) {
        user.setTrainingsPlanLevel(level);
        user.setLastCompletedTrainingsPlanDay(lastCompleted);
        // The day after the last completed one is marked as failed, so a test can see whether a
        // download clears the mark or leaves it.
        user.setLastCanceledTrainingsPlanDay(lastCompleted + 1);
        user.setTrainingsDayCanceledOrCompletedOn(changedOn);
        ASSERT_TRUE(db->save());
    }

    UserEntity user;
};

TEST_F(SessionsTest, ADownloadedSessionIsStoredWithItsSets) {
    auto s = session(900, at(2014, 3, 9));
    // The sets cover a missed goal (18 of 20), no goal at all, and a goal just reached. The one
    // missed set is enough to make the whole workout failed.
    s.sets = {{18, 20, 30999}, {5, 0, 1000}, {12, 12, 500}};
    ASSERT_TRUE(db->saveSessionForUser(s, user));
    launch();
    auto w = db->workoutWithGlobalSessionId(900);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.userId(), ANONYMOUS_USER_ID);
    EXPECT_EQ(w.localSessionId(), 0);
    // The getter gives 0 for a missing number too; the raw value shows that a download takes no
    // local session number.
    EXPECT_TRUE(w.object()->value("localSessionId").isNull());
    EXPECT_EQ(w.workoutType(), 3);
    EXPECT_EQ(w.startDate(), at(2014, 3, 9));
    // Year and month are kept as one number: 2014 * 100 + 3 = 201403.
    EXPECT_EQ(w.startDateYearMonth(), 201403);
    EXPECT_EQ(w.totalRepetitions(), 35);
    EXPECT_EQ(w.duration(), 65);
    EXPECT_EQ(w.pause(), 120);
    EXPECT_EQ(w.calories(), 12);
    EXPECT_TRUE(w.failed());
    EXPECT_FALSE(w.trainingsDay());
    auto sets = w.sets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].repetitions(), 20);
    EXPECT_EQ(sets[0].actualRepetitions(), 18);
    // 30999 ms become 30 s, cut like the totals.
    EXPECT_EQ(sets[0].duration(), 30);
    EXPECT_TRUE(sets[0].failed());
    // A set without a goal never fails.
    EXPECT_EQ(sets[1].repetitions(), 0);
    EXPECT_FALSE(sets[1].failed());
    EXPECT_FALSE(sets[2].failed());
    // Downloads are uploaded already.
    EXPECT_TRUE(db->localWorkoutsForUser(db->anonymousUser()).empty());
}

TEST_F(SessionsTest, SessionsThatAreNotKept) {
    auto noId = session(0, at(2014, 3, 9));
    auto pushUps = session(901, at(2014, 3, 9));
    pushUps.workoutType = 2;
    // Leaving a session out is not an error: the call returns true for a missing id and for
    // another workout type, yet no row appears.
    EXPECT_TRUE(db->saveSessionForUser(noId, user));
    EXPECT_TRUE(db->saveSessionForUser(pushUps, user));
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
}

TEST_F(SessionsTest, AStoredSessionIsNotUpdatedAndADeletedOneIsRemoved) {
    ASSERT_TRUE(db->saveSessionForUser(session(902, at(2014, 3, 9)), user));
    auto changed = session(902, at(2014, 3, 9));
    changed.totalRepetitions = 99;
    // The id is already stored, so the call succeeds without taking over the 99 repetitions.
    ASSERT_TRUE(db->saveSessionForUser(changed, user));
    EXPECT_EQ(db->workoutWithGlobalSessionId(902).totalRepetitions(), 35);
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 1u);

    auto deleted = session(902, at(2014, 3, 9));
    deleted.deletedOnServerAt = 1400000000000;
    auto unknown = deleted;
    unknown.globalSessionId = 903;
    // A deletion for an id that was never stored is accepted and must not create a row.
    ASSERT_TRUE(db->saveSessionForUser(unknown, user));
    ASSERT_TRUE(db->saveSessionForUser(deleted, user));
    launch();
    EXPECT_FALSE(db->workoutWithGlobalSessionId(902));
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
    // The sets have to go together with their workout, or they would stay behind without an owner.
    EXPECT_EQ(countOf(RizareSetEntity::kEntityName), 0u);
}

TEST_F(SessionsTest, ANewerPassedLastDayMovesTheUserAndCompletesTheLevelOnce) {
    placeUser(1, 1, at(2014, 3, 1));
    // The session is newer than the user's last change on 1 March and passes day 4, the last of
    // level 2. The user therefore jumps from level 1 to level 2, the failure mark goes, and the
    // level is recorded as completed.
    ASSERT_TRUE(db->saveSessionForUser(session(910, at(2014, 3, 5), 2, 4), user));
    EXPECT_EQ(user.trainingsPlanLevel(), 2);
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 4);
    EXPECT_EQ(user.lastCanceledTrainingsPlanDay(), 0);
    EXPECT_EQ(user.trainingsDayCanceledOrCompletedOn(), at(2014, 3, 5));
    // The lookup takes the day first and the level second, the reverse of session().
    EXPECT_EQ(db->workoutWithGlobalSessionId(910).trainingsDay(), db->trainingsDayInLevel(4, 2));
    auto level2 = db->trainingsPlanForLevel(2);
    EXPECT_TRUE(db->hasTrainingsPlanBeenCompletedByUser(level2, user));

    // Passing the same last day again, at a later date, must not add a second completion record.
    ASSERT_TRUE(db->saveSessionForUser(session(911, at(2014, 3, 6), 2, 4), user));
    EXPECT_EQ(db->completedTrainingsPlansForUser(user).size(), 1u);
}

TEST_F(SessionsTest, OlderFailedOrUnknownPlanDaysLeaveThePlanStateAlone) {
    placeUser(1, 2, at(2014, 3, 5));
    auto failed = session(922, at(2014, 3, 9), 1, 3);
    failed.sets = {{5, 20, 1000}};
    // In order: older than the user's last change, at the same instant and so not newer, failed
    // with 5 of 20, a level that does not exist, and day 9 of a level with 3 days. The last one
    // starts at 14:00 because with the same start it would count as a copy of session 923 and not
    // be stored.
    for (const auto& s : {session(920, at(2014, 3, 4), 1, 3), session(921, at(2014, 3, 5), 1, 3), failed,
                          session(923, at(2014, 3, 9), 5, 1), session(924, at(2014, 3, 9, 14), 1, 9)}) {
        SCOPED_TRACE(s.globalSessionId);
        ASSERT_TRUE(db->saveSessionForUser(s, user));
        EXPECT_TRUE(db->workoutWithGlobalSessionId(static_cast<int64_t>(s.globalSessionId)));
        EXPECT_EQ(user.trainingsPlanLevel(), 1);
        EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 2);
        EXPECT_EQ(user.lastCanceledTrainingsPlanDay(), 3);
        EXPECT_EQ(user.trainingsDayCanceledOrCompletedOn(), at(2014, 3, 5));
    }
    // A plan day the store does not know stays off the workout.
    EXPECT_FALSE(db->workoutWithGlobalSessionId(923).trainingsDay());
    EXPECT_TRUE(db->completedTrainingsPlansForUser(user).empty());
}

TEST_F(SessionsTest, AUserWithoutALevelOrWithoutADateTakesTheDownloadedPlace) {
    // The user has no level yet, so there is no place that this session could be behind.
    ASSERT_TRUE(db->saveSessionForUser(session(930, at(2014, 3, 4), 1, 2), user));
    EXPECT_EQ(user.trainingsPlanLevel(), 1);
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 2);

    placeUser(1, 1, std::nullopt);
    // Without a date of the last change there is nothing to compare with, so even an earlier
    // session counts. Day 3 is the last day of level 1, so the level is completed as well.
    ASSERT_TRUE(db->saveSessionForUser(session(931, at(2014, 3, 1), 1, 3), user));
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 3);
    EXPECT_TRUE(db->hasTrainingsPlanBeenCompletedByUser(db->trainingsPlanForLevel(1), user));
}

TEST_F(SessionsTest, TheServiceCopiesOfAStoredWorkoutKeepItOnce) {
    // Logged here: 100 s of exercise and 20 s of pause from 12:00:00.6, sets of 8 and 12; its
    // upload reports 12:00:00 and 120 s. Every case on a day of its own.
    struct Case {
        const char* name;
        std::function<void(DownloadedSession&)> change;
        // True when the download must be recognised as the workout logged here.
        bool copy;
    };
    const std::vector<Case> cases{
        {"the upload as the service keeps it", [](DownloadedSession&) {}, true},
        {"the exercise and pause split otherwise",
         [](DownloadedSession& s) {
             // 90.5 + 29.5 is still 120 s: the sum of exercise and pause is compared, not the two
             // parts.
             s.totalDuration = 90.5;
             s.totalPause = 29.5;
         },
         true},
        {"a second later",
         [](DownloadedSession& s) { s.startDate = core::Date(s.startDate.timeIntervalSince1970() + 1); },
         false},
        {"a second longer", [](DownloadedSession& s) { s.totalPause += 1; }, false},
        {"one repetition more in a set", [](DownloadedSession& s) { s.sets[1].repetitions = 13; }, false},
        {"a set more",
         [](DownloadedSession& s) {
             s.sets.push_back({0, 0, 0});
         },
         false},
        {"another exercise's session", [](DownloadedSession& s) { s.workoutType = 2; }, false},
    };
    int day = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter moves on here, so the ids below use the day after: the first case is on 10
        // March and gets id 711, which the end of the test looks up.
        const core::Date noon = at(2014, 3, day++);
        // The start lies 0.6 s after noon and the exercise lasts 100.4 s, while the copy has whole
        // seconds. The match must therefore survive the cut that the upload makes.
        auto workout = FakeWorkout::make(core::Date(noon.timeIntervalSince1970() + 0.6), {{8, 8}, {12, 12}});
        workout->exerciseSeconds = 100.4;
        workout->pauseSeconds = 20;
        ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, {}));
        // Workouts of earlier cases that found no copy are still waiting for upload, so the list
        // can hold several; the one just logged is last.
        RizareWorkoutEntity logged = db->localWorkoutsForUser(user).back();
        const size_t before = countOf(RizareWorkoutEntity::kEntityName);

        DownloadedSession copy;
        copy.globalSessionId = 700 + static_cast<uint64_t>(day);
        copy.workoutType = 3;
        copy.startDate = noon;
        copy.totalRepetitions = 20;
        copy.totalDuration = 100;
        copy.totalPause = 20;
        copy.sets = {{8, 8, 50000}, {12, 12, 50000}};
        c.change(copy);
        ASSERT_TRUE(db->saveSessionForUser(copy, user));
        // A session of another type is no copy, but it is not kept either, so the number of rows
        // stays the same in that case too.
        const bool stored = copy.workoutType == 3 && !c.copy;
        EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), before + (stored ? 1 : 0));
        if (!c.copy) {
            // An id of 0 means the workout has not been linked to anything on the service.
            EXPECT_EQ(logged.globalSessionId(), 0);
            continue;
        }
        // The workout is on the service now, under the copy's id, and is not sent again.
        EXPECT_EQ(logged.globalSessionId(), static_cast<int64_t>(copy.globalSessionId));
        EXPECT_TRUE(logged.uploadDate());
        for (const auto& unsent : db->localWorkoutsForUser(user))
            EXPECT_NE(unsent.localSessionId(), logged.localSessionId());
        // Further copies are not stored; the workout keeps the id it has.
        const uint64_t first = copy.globalSessionId;
        copy.globalSessionId = 800 + static_cast<uint64_t>(day);
        ASSERT_TRUE(db->saveSessionForUser(copy, user));
        EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), before);
        EXPECT_EQ(logged.globalSessionId(), static_cast<int64_t>(first));
    }

    // A workout that came from the service is kept once as well, and only for its user.
    ASSERT_TRUE(db->saveSessionForUser(session(950, at(2014, 4, 1)), user));
    // Same start and same content as session 950 but a new id: the second one is dropped. The same
    // session for another user is stored.
    ASSERT_TRUE(db->saveSessionForUser(session(951, at(2014, 4, 1)), user));
    EXPECT_FALSE(db->workoutWithGlobalSessionId(951));
    UserEntity other = db->createNewUser();
    ASSERT_TRUE(db->saveSessionForUser(session(952, at(2014, 4, 1)), other));
    EXPECT_TRUE(db->workoutWithGlobalSessionId(952));
    launch();
    EXPECT_EQ(db->workoutWithGlobalSessionId(711).localSessionId(), 1) << "the first logged workout, stored";
}

TEST_F(SessionsTest, ADownloadDoesNotMoveTheNextTraining) {
    user.setNextTraining(at(2014, 3, 2));
    ASSERT_TRUE(db->save());
    // The session gives the user a new place in the plan, as the user had no level before, but the
    // date of the next training stays as it was set.
    ASSERT_TRUE(db->saveSessionForUser(session(940, at(2014, 3, 4), 1, 2), user));
    EXPECT_EQ(user.nextTraining(), at(2014, 3, 2));
}

} // namespace
