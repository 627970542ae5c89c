/*
 * Drives sets on a manual clock and checks counting, targets, pauses, timeouts and spoken phrases.
 * A set is usually attached to the fixture's workout, made active with aim() and counted in
 * one-second steps. What happens collects in log, and take() hands over the entries and empties
 * it, so a comparison covers only what came since the last one. A pending count of 0 on the loop
 * shows that no timer is left behind.
 */
#include "TrainingEventLog.h"

#include "core/Clock.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using Strings = std::vector<std::string>;

// The set is exercised on its own: its workout never selects it, so the workout does not
// react to its notifications.
class RizareSetTest : public TrainingTest {
protected:
    // Zero repetitions selects a free training set, and pauseSeconds is then ignored.
    std::shared_ptr<RizareSet> addSet(int repetitions, int pauseSeconds) {
        auto set = repetitions == 0
                       ? RizareSet::freeTrainingSetForWorkout(workout)
                       : RizareSet::setForWorkoutWithRepetitionsAndPause(workout, repetitions, pauseSeconds);
        workout->addSet(set);
        return set;
    }
    // The clock moves before each count, which keeps counts far enough apart to register. From
    // first to last, n counts span n - 1 seconds.
    void count(RizareSet& set, int n) {
        for (int i = 0; i < n; ++i) {
            loop().runFor(1.0);
            set.countRepetition();
        }
    }
    // Fixture members live until the destructor, which runs after TearDown, so the workout is
    // released by hand before the base class cleans up.
    void TearDown() override {
        workout.reset();
        TrainingTest::TearDown();
    }

    std::shared_ptr<RizareWorkout> workout = RizareWorkout::create(3);
};

TEST_F(RizareSetTest, CreationDefaults) {
    auto free = RizareSet::freeTrainingSetForWorkout(workout);
    auto planned = RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 12, 60);
    EXPECT_TRUE(free->isFreeTrainingSet());
    EXPECT_FALSE(free->autoStop());
    EXPECT_EQ(free->pauseSeconds(), 0);
    EXPECT_FALSE(planned->isFreeTrainingSet());
    EXPECT_TRUE(planned->autoStop());
    EXPECT_EQ(planned->repetitions(), 12);
    EXPECT_EQ(planned->pauseSeconds(), 60);
    for (const auto& set : {free, planned}) {
        EXPECT_EQ(set->workout(), workout);
        EXPECT_FALSE(set->isActive());
        EXPECT_FALSE(set->isPausing());
        EXPECT_FALSE(set->completed());
        EXPECT_FALSE(set->failed());
        EXPECT_EQ(set->actualRepetitions(), 0);
        EXPECT_EQ(set->firstCountTimestamp(), 0);
        EXPECT_FALSE(set->pauseStartDate());
    }
}

TEST_F(RizareSetTest, CountsCloserThanThreeTenthsOfASecondAreOne) {
    auto set = addSet(12, 60);
    set->aim();
    set->countRepetition();
    const double first = core::absoluteTime();
    EXPECT_EQ(set->firstCountTimestamp(), first);

    loop().runFor(0.25);
    set->countRepetition();
    EXPECT_EQ(set->actualRepetitions(), 1);
    EXPECT_EQ(set->lastCountTimestamp(), first);

    // The gap is measured from the last accepted count, not from the dropped one: 0.25 + 0.1 =
    // 0.35 s passes, though only 0.1 s has gone by since the previous call.
    loop().runFor(0.1);
    set->countRepetition();
    EXPECT_EQ(set->actualRepetitions(), 2);
    EXPECT_EQ(set->lastCountTimestamp(), core::absoluteTime());
    EXPECT_NEAR(set->duration(), 0.35, 1e-6);
}

TEST_F(RizareSetTest, TargetReachedStartsThePlannedPause) {
    log.follow(workout);
    auto set = addSet(12, 60);
    set->aim();
    EXPECT_TRUE(set->isActive());
    count(*set, 12);
    // The second count leaves 12 - 2 = 10 and triggers the spoken 10; the twelfth ends the set and
    // starts the pause at once.
    EXPECT_EQ(log.take(), (Strings{"say 12 sitUps toGo0", "S1.Start", "say 10 sitUps toGo0", "say rest",
                                   "S1.Complete", "S1.PauseStart"}));
    EXPECT_TRUE(set->completed());
    EXPECT_FALSE(set->isActive());
    EXPECT_TRUE(set->isPausing());
    EXPECT_EQ(set->pauseStartDate(), core::Date::now());

    std::vector<int> countdowns;
    auto ticks = core::NotificationCenter::defaultCenter().addObserver(
        RizareSetPauseDidChangeNotification, set.get(),
        [&](const core::Notification&) { countdowns.push_back(set->pauseCountdown()); });
    // A 60 s pause ticks at seconds 1 to 59, counting down from 59 to 1. Second 60 brings the
    // elapse event instead of a tick, so actualPauseSeconds ends at 59.
    loop().runFor(59.5);
    EXPECT_EQ(log.take(), (Strings{"S1.PauseChange x59"}));
    ASSERT_EQ(countdowns.size(), 59u);
    EXPECT_EQ(countdowns.front(), 59);
    EXPECT_EQ(countdowns.back(), 1);
    loop().runFor(0.5);
    EXPECT_EQ(log.take(), (Strings{"S1.PauseElapse"}));
    EXPECT_FALSE(set->isPausing());
    EXPECT_EQ(set->actualPauseSeconds(), 59);
    EXPECT_FALSE(set->failed());
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RizareSetTest, TargetReachedWithoutPlannedPause) {
    log.follow(workout);
    auto set = addSet(12, 0);
    set->aim();
    count(*set, 12);
    // The long wait shows that a planned pause of 0 starts none, although the rest phrase is still
    // spoken.
    loop().runFor(100);
    EXPECT_EQ(log.take(),
              (Strings{"say 12 sitUps toGo0", "S1.Start", "say 10 sitUps toGo0", "say rest", "S1.Complete"}));
    EXPECT_TRUE(set->completed());
    EXPECT_FALSE(set->isPausing());
    EXPECT_EQ(loop().pendingCount(), 0u);
}

// Reaching 5 sets completed() but sends no Complete event and speaks no rest phrase, since the set
// keeps running and counts on to 8.
TEST_F(RizareSetTest, WithoutAutoStopTheTargetOnlyCompletes) {
    log.follow(workout);
    auto set = addSet(5, 60);
    set->setAutoStop(false);
    set->aim();
    count(*set, 8);
    EXPECT_EQ(log.take(), (Strings{"say 5 sitUps toGo0", "S1.Start"}));
    EXPECT_TRUE(set->completed());
    EXPECT_TRUE(set->isActive());
    EXPECT_EQ(set->actualRepetitions(), 8);
}

TEST_F(RizareSetTest, FreeTrainingTimesOutIntoACountedUpPause) {
    log.follow(workout);
    workout->setEnableSetTimeout(true);
    auto set = addSet(0, 0);
    set->aim();
    count(*set, 3);
    // The timeout comes 7 s after the last count: still active at 6.9 s, ended 0.1 s later.
    // Without a target there is nothing to fail, so the set goes into a pause.
    loop().runFor(6.9);
    EXPECT_TRUE(set->isActive());
    loop().runFor(0.1);
    EXPECT_EQ(log.take(), (Strings{"S1.Start", "S1.PauseStart"}));
    EXPECT_FALSE(set->isActive());
    EXPECT_FALSE(set->failed());
    EXPECT_FALSE(set->completed());
    EXPECT_TRUE(set->isPausing());

    std::vector<int> countdowns;
    auto ticks = core::NotificationCenter::defaultCenter().addObserver(
        RizareSetPauseDidChangeNotification, set.get(),
        [&](const core::Notification&) { countdowns.push_back(set->pauseCountdown()); });
    // Without a planned length pauseCountdown counts up, so 3.5 s give the ticks 1, 2 and 3.
    loop().runFor(3.5);
    EXPECT_EQ(countdowns, (std::vector<int>{1, 2, 3}));

    // The ended set ignores the count but its timestamps still move.
    const double durationBefore = set->duration();
    set->countRepetition();
    EXPECT_EQ(set->actualRepetitions(), 3);
    EXPECT_EQ(set->lastCountTimestamp(), core::absoluteTime());
    // The late count comes 7 + 3.5 = 10.5 s after the third one and stretches the duration by that
    // much.
    EXPECT_DOUBLE_EQ(set->duration(), durationBefore + 10.5);
    EXPECT_TRUE(set->isPausing());

    set->stop();
    EXPECT_FALSE(set->isPausing());
    EXPECT_FALSE(set->failed());
    EXPECT_EQ(loop().pendingCount(), 0u);
}

// With the option off, counting leaves no timer pending and an idle set stays active.
TEST_F(RizareSetTest, NoTimeoutUnlessTheWorkoutEnablesIt) {
    auto set = addSet(0, 0);
    set->aim();
    count(*set, 3);
    EXPECT_EQ(loop().pendingCount(), 0u);
    loop().runFor(30);
    EXPECT_TRUE(set->isActive());
    EXPECT_FALSE(set->isPausing());
}

TEST_F(RizareSetTest, TimeoutOfASetWithATarget) {
    struct Case {
        int counted;
        bool last;
        Strings events;
        bool failed, completed, pausing;
    };
    // The outcome depends on the target and on the set's place. 5 of 12 fails without a pause; 12
    // of 12 pauses when another set follows and completes without a pause when it is the last.
    const Case cases[] = {
        {5, false, {"S1.Timeout"}, true, false, false},
        {12, false, {"S1.PauseStart"}, false, true, true},
        {12, true, {"S1.Complete"}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counted);
        // A new workout for each case keeps the tested set the first one, reported as S1.
        workout = RizareWorkout::create(3);
        workout->setEnableSetTimeout(true);
        log.follow(workout);
        auto set = addSet(12, 60);
        set->setAutoStop(false);
        if (!c.last) addSet(10, 60);
        set->aim();
        count(*set, c.counted);
        log.take();
        set->startTimeoutTimer();
        loop().runFor(7);
        EXPECT_EQ(log.take(), c.events);
        EXPECT_FALSE(set->isActive());
        EXPECT_EQ(set->failed(), c.failed);
        EXPECT_EQ(set->completed(), c.completed);
        EXPECT_EQ(set->isPausing(), c.pausing);
        // Ends the pause that the second case leaves running.
        set->stop();
    }
}

TEST_F(RizareSetTest, SpokenProgressNearTheRecord) {
    struct Case {
        int record;
        int target; // 0: free training
        int counted;
        Strings said; // "<repetitions counted>: <phrase>"
    };
    // Beating a record of 30 takes 31, so 20 remain at count 11, 10 at 21 and 5, with a push
    // phrase, at 26. A record of 15 gets no such count-down, and free training then announces
    // every tenth count. To-go counts use the target itself: 25 - 5 = 20 at count 5.
    const Case cases[] = {
        {30, 0, 35, {"11: 20 sitUps toBeatRecord", "21: 10 sitUps toBeatRecord", "26: push"}},
        {15, 0, 30, {"10: #10", "20: #20", "30: #30"}},
        {15, 25, 25, {"0: 25 sitUps toGo0", "5: 20 sitUps toGo0", "15: 10 sitUps toGo0"}},
        // A target above the record: the record count-down replaces the to-go counts.
        {30,
         40,
         40,
         {"0: 40 sitUps toGo0", "11: 20 sitUps toBeatRecord", "21: 10 sitUps toBeatRecord", "26: push"}},
        // A target at or below the record: to-go counts only.
        {30, 25, 25, {"0: 25 sitUps toGo0", "5: 20 sitUps toGo0", "15: 10 sitUps toGo0"}},
        {20, 0, 25, {"1: 20 sitUps toBeatRecord", "11: 10 sitUps toBeatRecord", "16: push"}},
    };
    // A push phrase is one of ten at random: "say push0" to "say push9".
    auto isPush = [](const std::string& e) {
        return e.size() == 9 && e.rfind("say push", 0) == 0 && std::isdigit(static_cast<unsigned char>(e[8]));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.record << "/" << c.target);
        workout = RizareWorkout::create(3);
        workout->setPersonalRecord(c.record);
        auto set = addSet(c.target, 60);
        // Auto-stop would end the set at its target and add a rest phrase to the last count.
        set->setAutoStop(false);
        Strings said;
        // Tags each phrase with the count that caused it and empties the log, so nothing is noted
        // twice. Random push phrases shrink to one word to be comparable.
        auto note = [&](int counted) {
            for (const auto& e : log.entries) {
                if (e.rfind("say ", 0) != 0) continue;
                said.push_back(std::to_string(counted) + ": " +
                               (isPush(e) ? std::string("push") : e.substr(4)));
            }
            log.entries.clear();
        };
        log.entries.clear();
        set->aim();
        note(0);
        for (int i = 1; i <= c.counted; ++i) {
            count(*set, 1);
            note(i);
        }
        EXPECT_EQ(said, c.said);
        // The set keeps the record from before it began, while the workout's own can rise: 35
        // beats 30 in the first case, 25 leaves 30 standing in the fifth.
        EXPECT_EQ(set->previousPersonalRecord(), c.record);
        EXPECT_EQ(workout->personalRecord(), std::max(c.record, c.counted));
    }
}

TEST_F(RizareSetTest, StopAndDestructionCancelEveryTimer) {
    workout->setEnableSetTimeout(true);
    auto planned = addSet(12, 60);
    planned->aim();
    count(*planned, 4);
    planned->startTimeoutTimer();
    planned->startPauseTimer();
    planned->startPauseDurationTimer();
    // One each for the timeout, the pause and its duration; the earlier counts add no further one.
    EXPECT_EQ(loop().pendingCount(), 3u);
    planned->stop();
    EXPECT_EQ(loop().pendingCount(), 0u);
    EXPECT_TRUE(planned->failed());
    EXPECT_FALSE(planned->isActive());

    auto pausing = addSet(12, 60);
    pausing->startPauseTimer();
    pausing->startPauseDurationTimer();
    pausing->cancelPause();
    EXPECT_FALSE(pausing->isPausing());
    EXPECT_EQ(loop().pendingCount(), 0u);

    // This set is not added to the workout, so reset() destroys it. Its timers must neither keep
    // it alive nor stay queued.
    auto dropped = RizareSet::setForWorkoutWithRepetitionsAndPause(workout, 12, 60);
    dropped->startTimeoutTimer();
    dropped->startPauseTimer();
    dropped->startPauseDurationTimer();
    dropped.reset();
    EXPECT_EQ(loop().pendingCount(), 0u);
}

} // namespace
