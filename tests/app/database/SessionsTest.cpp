#include "DatabaseFixture.h"

namespace {

class SessionsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        addLevelOfDays(1, 3);
        addLevelOfDays(2, 4);
        user = db->anonymousUser();
    }

    static DownloadedSession session(uint64_t id, core::Date start, int level = 0, int day = 0) {
        DownloadedSession s;
        s.globalSessionId = id;
        s.workoutType = 3;
        s.startDate = start;
        s.totalRepetitions = 35;
        s.totalDuration = 65.7;
        s.totalPause = 120.9;
        s.kCal = 12;
        s.sets = {{20, 20, 30999}, {15, 15, 25000}};
        s.trainingPlanLevel = level;
        s.trainingPlanDay = day;
        return s;
    }
    void placeUser(int level, int lastCompleted, std::optional<core::Date> changedOn) {
        user.setTrainingsPlanLevel(level);
        user.setLastCompletedTrainingsPlanDay(lastCompleted);
        user.setLastCanceledTrainingsPlanDay(lastCompleted + 1);
        user.setTrainingsDayCanceledOrCompletedOn(changedOn);
        ASSERT_TRUE(db->save());
    }

    UserEntity user;
};

TEST_F(SessionsTest, ADownloadedSessionIsStoredWithItsSets) {
    auto s = session(900, at(2014, 3, 9));
    s.sets = {{18, 20, 30999}, {5, 0, 1000}, {12, 12, 500}};
    ASSERT_TRUE(db->saveSessionForUser(s, user));
    launch();
    auto w = db->workoutWithGlobalSessionId(900);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.userId(), ANONYMOUS_USER_ID);
    EXPECT_EQ(w.localSessionId(), 0);
    EXPECT_TRUE(w.object()->value("localSessionId").isNull());
    EXPECT_EQ(w.workoutType(), 3);
    EXPECT_EQ(w.startDate(), at(2014, 3, 9));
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
    EXPECT_TRUE(db->saveSessionForUser(noId, user));
    EXPECT_TRUE(db->saveSessionForUser(pushUps, user));
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
}

TEST_F(SessionsTest, AStoredSessionIsNotUpdatedAndADeletedOneIsRemoved) {
    ASSERT_TRUE(db->saveSessionForUser(session(902, at(2014, 3, 9)), user));
    auto changed = session(902, at(2014, 3, 9));
    changed.totalRepetitions = 99;
    ASSERT_TRUE(db->saveSessionForUser(changed, user));
    EXPECT_EQ(db->workoutWithGlobalSessionId(902).totalRepetitions(), 35);
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 1u);

    auto deleted = session(902, at(2014, 3, 9));
    deleted.deletedOnServerAt = 1400000000000;
    auto unknown = deleted;
    unknown.globalSessionId = 903;
    ASSERT_TRUE(db->saveSessionForUser(unknown, user));
    ASSERT_TRUE(db->saveSessionForUser(deleted, user));
    launch();
    EXPECT_FALSE(db->workoutWithGlobalSessionId(902));
    EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
    EXPECT_EQ(countOf(RizareSetEntity::kEntityName), 0u);
}

TEST_F(SessionsTest, ANewerPassedLastDayMovesTheUserAndCompletesTheLevelOnce) {
    placeUser(1, 1, at(2014, 3, 1));
    ASSERT_TRUE(db->saveSessionForUser(session(910, at(2014, 3, 5), 2, 4), user));
    EXPECT_EQ(user.trainingsPlanLevel(), 2);
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 4);
    EXPECT_EQ(user.lastCanceledTrainingsPlanDay(), 0);
    EXPECT_EQ(user.trainingsDayCanceledOrCompletedOn(), at(2014, 3, 5));
    EXPECT_EQ(db->workoutWithGlobalSessionId(910).trainingsDay(), db->trainingsDayInLevel(4, 2));
    auto level2 = db->trainingsPlanForLevel(2);
    EXPECT_TRUE(db->hasTrainingsPlanBeenCompletedByUser(level2, user));

    ASSERT_TRUE(db->saveSessionForUser(session(911, at(2014, 3, 6), 2, 4), user));
    EXPECT_EQ(db->completedTrainingsPlansForUser(user).size(), 1u);
}

TEST_F(SessionsTest, OlderFailedOrUnknownPlanDaysLeaveThePlanStateAlone) {
    placeUser(1, 2, at(2014, 3, 5));
    auto failed = session(922, at(2014, 3, 9), 1, 3);
    failed.sets = {{5, 20, 1000}};
    for (const auto& s : {session(920, at(2014, 3, 4), 1, 3), session(921, at(2014, 3, 5), 1, 3), failed,
                          session(923, at(2014, 3, 9), 5, 1), session(924, at(2014, 3, 9), 1, 9)}) {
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
    ASSERT_TRUE(db->saveSessionForUser(session(930, at(2014, 3, 4), 1, 2), user));
    EXPECT_EQ(user.trainingsPlanLevel(), 1);
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 2);

    placeUser(1, 1, std::nullopt);
    ASSERT_TRUE(db->saveSessionForUser(session(931, at(2014, 3, 1), 1, 3), user));
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 3);
    EXPECT_TRUE(db->hasTrainingsPlanBeenCompletedByUser(db->trainingsPlanForLevel(1), user));
}

TEST_F(SessionsTest, ADownloadDoesNotMoveTheNextTraining) {
    user.setNextTraining(at(2014, 3, 2));
    ASSERT_TRUE(db->save());
    ASSERT_TRUE(db->saveSessionForUser(session(940, at(2014, 3, 4), 1, 2), user));
    EXPECT_EQ(user.nextTraining(), at(2014, 3, 2));
}

} // namespace
