/*
 * Runs workouts on a manual clock and checks the notifications they send as well as the figures
 * they add up. Repetitions enter through countRepetition, mostly by way of countEvery, time passes
 * through loop().runFor, and log.take returns the folded events since the last take. Order
 * matters: log.follow has to come before the events that are to carry names, and a take empties
 * the log for the next expectation. Planned workouts come from planDay with a target and a pause
 * per set, while free training gains a set when one times out.
 */
#include "TrainingEventLog.h"

#include "core/Clock.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// The pause comes after the set. A last set's pause is not run: SetTimeoutsOfPlannedSets gives its
// only set 60 seconds and expects no pause event.
struct PlannedSet {
    int repetitions;
    int pauseSeconds;
};

// A plan day as the workout screen builds it: auto stop on every set but the last, no set
// timeout.
std::shared_ptr<RizareWorkout> planDay(const std::vector<PlannedSet>& planned) {
    auto workout = RizareWorkout::create(RizareWorkout::defaultWorkoutType());
    for (const auto& p : planned)
        workout->addSet(
            RizareSet::setForWorkoutWithRepetitionsAndPause(workout, p.repetitions, p.pauseSeconds));
    // back() needs at least one planned set; on an empty list it is undefined. In the plan 10, 12,
    // 8 the first two sets end themselves at their targets, while the third counts on to 10.
    workout->sets().back()->setAutoStop(false);
    return workout;
}

// One set's figures as a plain value, so that a whole workout compares in one expectation. The
// defaulted comparison takes duration exactly, without tolerance, which works because the tests
// count repetitions at whole seconds.
struct SetResult {
    int target, actual, pauseTaken;
    double duration;
    bool failed, completed;
    bool operator==(const SetResult&) const = default;
};

// GoogleTest finds this operator through the namespace of its argument and prints readable fields
// when a comparison fails, where it would otherwise show raw bytes.
std::ostream& operator<<(std::ostream& os, const SetResult& r) {
    return os << "{target " << r.target << ", actual " << r.actual << ", pause " << r.pauseTaken
              << ", duration " << r.duration << ", failed " << r.failed << ", completed " << r.completed
              << "}";
}

// The braces fill SetResult by position, so their order must match its fields. The first three are
// all int, and a swap among them would still compile.
std::vector<SetResult> results(const RizareWorkout& workout) {
    std::vector<SetResult> out;
    for (const auto& s : workout.sets())
        out.push_back({s->repetitions(), s->actualRepetitions(), s->actualPauseSeconds(), s->duration(),
                       s->failed(), s->completed()});
    return out;
}

using RizareWorkoutTest = TrainingTest;

TEST_F(RizareWorkoutTest, PlanDayFromFirstSetToStop) {
    auto workout = planDay({{10, 60}, {12, 60}, {8, 0}});
    workout->setPersonalRecord(5);
    log.follow(workout);
    EXPECT_FALSE(workout->currentSet());
    EXPECT_FALSE(workout->isFreeTraining());

    // End of the first count-down.
    workout->aim();
    EXPECT_EQ(workout->currentSet(), workout->firstSet());
    EXPECT_EQ(log.take(), (Strings{"say 10 sitUps toGo0", "W.Change"}));

    // The second between aim and the first repetition tells the two moments apart: startDate has
    // to be that of the repetition.
    loop().runFor(1);
    const auto started = core::Date::now();
    workout->countRepetition();
    countEvery(*workout, 9, 1.0);
    EXPECT_EQ(workout->startDate(), started);
    // Repetitions 1 to 9 bring one change each. The tenth meets the target, so auto stop completes
    // the set and its pause begins within the same call.
    EXPECT_EQ(log.take(), (Strings{"W.Start", "S1.Start", "W.Change x9", "say rest", "S1.Complete",
                                   "W.Change", "S1.PauseStart", "W.Change"}));

    // The planned pause runs out and the second set is aimed.
    loop().runFor(60);
    // The sixtieth second brings the elapse in place of another change, which is why the set later
    // reports 59 seconds of pause and not 60.
    EXPECT_EQ(log.take(), (Strings{"[S1.PauseChange, W.Change] x59", "S1.PauseElapse", "say 12 sitUps toGo0",
                                   "W.Change x2"}));
    EXPECT_EQ(workout->currentSet(), workout->sets()[1]);

    countEvery(*workout, 12, 1.0);
    // With a target of 12 the second repetition leaves 10 to go, and this is spoken before that
    // repetition's change. The first set was aimed with 10 to go and has no such call midway.
    EXPECT_EQ(log.take(), (Strings{"S2.Start", "W.Change", "say 10 sitUps toGo0", "W.Change x10", "say rest",
                                   "S2.Complete", "W.Change", "S2.PauseStart", "W.Change"}));
    loop().runFor(60);
    EXPECT_EQ(log.take(), (Strings{"[S2.PauseChange, W.Change] x59", "S2.PauseElapse", "say 8 sitUps toGo0",
                                   "W.Change x2"}));

    // The last set keeps counting past its target.
    EXPECT_TRUE(workout->isLastSet());
    countEvery(*workout, 10, 1.0);
    // Neither "say rest" nor S3.Complete appears at the eighth repetition, because auto stop is
    // off for this set. It is completed and active at once until stop is called.
    EXPECT_EQ(log.take(), (Strings{"S3.Start", "W.Change x10"}));
    EXPECT_TRUE(workout->currentSet()->completed());
    EXPECT_TRUE(workout->currentSet()->isActive());

    workout->stop();
    EXPECT_EQ(log.take(), (Strings{"W.Change", "W.Finish"}));
    EXPECT_EQ(loop().pendingCount(), 0u);

    // The plan is through: nothing further is selected.
    EXPECT_FALSE(workout->selectNextSet());
    // A failed selection leaves the current set where it was and sends nothing.
    EXPECT_EQ(workout->currentSet(), workout->sets()[2]);
    EXPECT_TRUE(log.take().empty());

    // A duration runs from the first to the last repetition of a set: ten at one-second steps span
    // 9 seconds, twelve span 11.
    EXPECT_EQ(results(*workout), (std::vector<SetResult>{{10, 10, 59, 9.0, false, true},
                                                         {12, 12, 59, 11.0, false, true},
                                                         {8, 10, 0, 9.0, false, true}}));
    EXPECT_EQ(workout->totalRepetitions(), 32);
    // The sets give 9 + 11 + 9 = 29 seconds, the pauses 59 + 59 = 118, together 147.
    EXPECT_DOUBLE_EQ(workout->totalDuration(), 29.0);
    EXPECT_DOUBLE_EQ(workout->totalPause(), 118.0);
    EXPECT_DOUBLE_EQ(workout->totalDurationIncludingPause(), 147.0);
    EXPECT_EQ(workout->maximumRepetions(), 12);
    // Set to 5 at the start, the record has risen to the best set's 12.
    EXPECT_EQ(workout->personalRecord(), 12);
    EXPECT_FALSE(workout->failed());
    EXPECT_EQ(workout->setsAsString(), "10 - 12 - 10");
    // 32 x 0.2 + 80 x 0.06 x 118 / 60 = 6.4 + 9.44
    EXPECT_EQ(workout->totalWorkoutAndPauseCaloriesForWeight(80), 15);
    EXPECT_EQ(workout->sportType(), 64);
}

// Without targets a set ends through its timeout, and its pause has no planned end: it counts up
// until the next aim or repetition. Ten sets are the limit.
TEST_F(RizareWorkoutTest, FreeTrainingRunsTenSets) {
    auto workout = RizareWorkout::freeTrainingWorkoutOfType(RizareWorkout::defaultWorkoutType());
    log.follow(workout);
    EXPECT_TRUE(workout->enableSetTimeout());
    ASSERT_EQ(workout->sets().size(), 1u);
    EXPECT_TRUE(workout->isFreeTraining());

    workout->aim();
    const auto first = workout->currentSet();
    EXPECT_EQ(first, workout->firstSet());
    countEvery(*workout, 12, 1.0);
    // The leading W.Change belongs to aim. The tenth repetition is spoken before its change, so
    // the changes of repetitions 10 to 12 fold into a run of their own.
    EXPECT_EQ(log.take(),
              (Strings{"W.Change", "W.Start", "S1.Start", "W.Change x9", "say #10", "W.Change x3"}));

    // 7 s after the last repetition the set ends, its pause counts up and a set is appended.
    loop().runFor(7);
    EXPECT_EQ(log.take(), (Strings{"S1.PauseStart", "W.Change"}));
    ASSERT_EQ(workout->sets().size(), 2u);
    EXPECT_EQ(workout->currentSet(), first);
    EXPECT_FALSE(first->failed());
    // 30.5 seconds hold 30 one-second ticks, and the odd half keeps the next step clear of a tick.
    loop().runFor(30.5);
    EXPECT_EQ(log.take(), (Strings{"[S1.PauseChange, W.Change] x30"}));

    // A repetition during the pause ends it and counts on the next set.
    workout->countRepetition();
    // One change comes from selecting the second set, the other from the repetition counted on it.
    EXPECT_EQ(log.take(), (Strings{"W.Change", "S2.Start", "W.Change"}));
    EXPECT_EQ(workout->currentSet(), workout->sets()[1]);
    EXPECT_EQ(first->actualPauseSeconds(), 30);
    EXPECT_FALSE(first->isPausing());
    // The repetition that ended the pause was already the first of this set, so nine more make
    // ten.
    countEvery(*workout, 9, 1.0);
    loop().runFor(7);
    loop().runFor(10.5);
    // Without this the second set's events would turn up in the first expectation of the loop.
    log.take();

    // Sets 3 to 10 begin at the end of a count-down.
    for (int k = 3; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const std::string s = "S" + std::to_string(k);
        // Here aim ends the pause of the set before and selects the one that was appended at its
        // timeout.
        workout->aim();
        EXPECT_EQ(log.take(), (Strings{"W.Change"}));
        countEvery(*workout, 10, 1.0);
        EXPECT_EQ(log.take(), (Strings{s + ".Start", "W.Change x9", "say #10", "W.Change"}));
        loop().runFor(7);
        EXPECT_EQ(log.take(), (Strings{s + ".PauseStart", "W.Change"}));
        loop().runFor(10.5);
        EXPECT_EQ(log.take(), (Strings{"[" + s + ".PauseChange, W.Change] x10"}));
    }
    // The tenth set's timeout has appended an eleventh as well, although it will not be used.
    ASSERT_EQ(workout->sets().size(), 11u);
    EXPECT_EQ(workout->currentSet(), workout->sets()[9]);

    // An eleventh set is not started: the workout stops and the repetition is dropped.
    workout->countRepetition();
    EXPECT_EQ(log.take(), (Strings{"W.Change", "W.Finish"}));
    EXPECT_EQ(workout->currentSet(), workout->sets()[9]);
    EXPECT_FALSE(workout->currentSet()->isPausing());
    EXPECT_EQ(workout->sets()[10]->actualRepetitions(), 0);
    EXPECT_EQ(loop().pendingCount(), 0u);

    // 12 + 9 x 10 repetitions. The empty eleventh set adds nothing, and setsAsString leaves it
    // out.
    EXPECT_EQ(workout->totalRepetitions(), 102);
    // Twelve repetitions span 11 seconds, and the nine sets of ten span 9 each.
    EXPECT_DOUBLE_EQ(workout->totalDuration(), 11.0 + 9 * 9.0);
    EXPECT_DOUBLE_EQ(workout->totalPause(), 30.0 + 9 * 10.0);
    EXPECT_EQ(workout->maximumRepetions(), 12);
    EXPECT_EQ(workout->personalRecord(), 12);
    EXPECT_FALSE(workout->failed());
    EXPECT_EQ(workout->setsAsString(), "12 - 10 - 10 - 10 - 10 - 10 - 10 - 10 - 10 - 10");
    // 102 x 0.2 + 70 x 0.06 x 2 = 20.4 + 8.4
    EXPECT_EQ(workout->totalWorkoutAndPauseCaloriesForWeight(70), 28);
}

// A hundred appends are enough to make a growing container move its elements. The workout has to
// keep hold of its current set through this, and the next repetition must land there and not on
// the new last set.
TEST_F(RizareWorkoutTest, CurrentSetStaysPutWhileSetsAreAppended) {
    auto workout = RizareWorkout::freeTrainingWorkoutOfType(3);
    workout->aim();
    const auto current = workout->currentSet();
    for (int i = 0; i < 100; ++i)
        workout->addSet(RizareSet::freeTrainingSetForWorkout(workout));
    EXPECT_EQ(workout->currentSet(), current);
    EXPECT_FALSE(workout->isLastSet());
    workout->countRepetition();
    EXPECT_EQ(current->actualRepetitions(), 1);
    workout->stop();
}

TEST_F(RizareWorkoutTest, RepetitionDuringAPlannedPauseStartsTheNextSet) {
    auto workout = planDay({{5, 60}, {5, 0}});
    log.follow(workout);
    workout->aim();
    countEvery(*workout, 5, 1.0);
    loop().runFor(10.5);
    log.take();
    workout->countRepetition();
    // Unlike in free training, the target of the next set is spoken first, before the selection is
    // reported.
    EXPECT_EQ(log.take(), (Strings{"say 5 sitUps toGo0", "W.Change", "S2.Start", "W.Change"}));
    EXPECT_EQ(workout->sets()[0]->actualPauseSeconds(), 10);
    EXPECT_EQ(workout->sets()[1]->actualRepetitions(), 1);
    // The first set's pause is over for good.
    loop().runFor(60);
    // A pause timer left running would write S1.PauseChange or S1.PauseElapse here.
    EXPECT_TRUE(log.take().empty());
    workout->stop();
}

TEST_F(RizareWorkoutTest, SetTimeoutsOfPlannedSets) {
    struct Case {
        int counted;
        Strings events;
    };
    // A planned set does not time out by itself; started by hand, the timeout fails a set short
    // of its target and completes the last set at its target.
    const Case cases[] = {{3, {"S1.Timeout", "W.Fail"}}, {12, {"S1.Complete", "W.Finish"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counted);
        // The single set is also the last one, so auto stop is off and 12 repetitions leave it
        // open. With auto stop on it would complete before the timer is started.
        auto workout = planDay({{12, 60}});
        workout->setEnableSetTimeout(true);
        log.follow(workout);
        workout->aim();
        countEvery(*workout, c.counted, 1.0);
        // Drops the events of aim and of the repetitions, so that the comparison sees the timer's
        // outcome alone.
        log.take();
        workout->currentSet()->startTimeoutTimer();
        loop().runFor(7);
        EXPECT_EQ(log.take(), c.events);
    }
}

TEST_F(RizareWorkoutTest, FailedWhenATargetWasMissed) {
    struct Case {
        const char* name;
        std::shared_ptr<RizareWorkout> workout;
        int counted;
        bool failed;
        const char* sets;
    };
    // The workouts stay in the array because the expectations after the loop look into cases 0 and
    // 1 by index. New cases belong behind these two.
    Case cases[] = {
        {"plan stopped in its first set", planDay({{10, 60}, {12, 60}, {8, 0}}), 4, true, "4"},
        {"plan stopped in its first pause", planDay({{3, 60}, {8, 0}}), 3, true, "3"},
        {"plan without repetitions", planDay({{10, 60}, {8, 0}}), 0, true, ""},
        {"free training", RizareWorkout::freeTrainingWorkoutOfType(3), 4, false, "4"},
        {"free training without repetitions", RizareWorkout::freeTrainingWorkoutOfType(3), 0, false, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.workout->aim();
        // With 0 to count nothing happens and no time passes, so stop follows aim directly. A plan
        // then counts as failed, free training does not.
        countEvery(*c.workout, c.counted, 1.0);
        c.workout->stop();
        EXPECT_EQ(c.workout->failed(), c.failed);
        EXPECT_EQ(c.workout->setsAsString(), c.sets);
        EXPECT_EQ(c.workout->totalRepetitions(), c.counted);
    }
    EXPECT_TRUE(cases[0].workout->sets()[0]->failed());
    // A set never started is short of its target without being marked.
    EXPECT_FALSE(cases[1].workout->sets()[0]->failed());
    // The first set reached its 3 and the second never began, so neither is marked, yet the
    // workout as a whole has failed.
    EXPECT_FALSE(cases[1].workout->sets()[1]->failed());
}

TEST_F(RizareWorkoutTest, CaloriesOfRepetitionsAndPause) {
    struct Case {
        int type;
        int calories;
    };
    // 50 repetitions, 180 s of pause, 80 kg: 50 x 0.2 (0.4 for squats, nothing for an unknown
    // type) + 80 x 0.06 x 3.
    const Case cases[] = {{3, 24}, {1, 24}, {2, 24}, {4, 34}, {9, 14}};
    // The sum loses its fraction. Type 3 gives 10 + 14.4 = 24.4 and so 24, type 4 gives 20 + 14.4
    // and so 34, and type 9 has the pause alone, 14.4 and so 14.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto workout = RizareWorkout::freeTrainingWorkoutOfType(c.type);
        workout->aim();
        countEvery(*workout, 50, 1.0);
        // The first step ends the set through its timeout, the second covers 180 pause ticks and
        // half a second more.
        loop().runFor(7);
        loop().runFor(180.5);
        workout->stop();
        // The calorie figures below rest on these two values, so the test ends here if either is
        // off.
        ASSERT_EQ(workout->totalRepetitions(), 50);
        ASSERT_DOUBLE_EQ(workout->totalPause(), 180.0);
        EXPECT_EQ(workout->totalWorkoutAndPauseCaloriesForWeight(80), c.calories);
        // At weight 0 the pause term vanishes and the share of the repetitions remains: 24 - 14 =
        // 10, 34 - 14 = 20, and 0 for type 9.
        EXPECT_EQ(workout->totalWorkoutAndPauseCaloriesForWeight(0), c.calories - 14);
    }
}

// Types outside 1 to 4, here 0, 5 and -1, fall back to sport 5. The static mapping and a created
// workout have to agree.
TEST_F(RizareWorkoutTest, SportTypes) {
    const std::pair<int, int> cases[] = {{1, 65}, {2, 63}, {3, 64}, {4, 66}, {0, 5}, {5, 5}, {-1, 5}};
    for (const auto& [type, sport] : cases) {
        EXPECT_EQ(RizareWorkout::sportTypeForWorkoutType(type), sport) << type;
        EXPECT_EQ(RizareWorkout::create(type)->sportType(), sport) << type;
    }
    EXPECT_EQ(RizareWorkout::defaultWorkoutType(), 3);
}

TEST_F(RizareWorkoutTest, EmptyWorkout) {
    auto workout = RizareWorkout::create(3);
    log.follow(workout);
    EXPECT_FALSE(workout->firstSet());
    EXPECT_FALSE(workout->isLastSet());
    EXPECT_FALSE(workout->startDate());
    workout->stop(); // without a current set: nothing
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(workout->maximumRepetions(), 0);
    EXPECT_EQ(workout->setsAsString(), "");

    // A first repetition without a set opens a free-training set for it.
    workout->countRepetition();
    ASSERT_EQ(workout->sets().size(), 1u);
    EXPECT_TRUE(workout->isFreeTraining());
    EXPECT_EQ(workout->totalRepetitions(), 1);
    // No aim came before: countRepetition itself adds and selects the set, which is the first
    // change, then starts workout and set and reports the repetition.
    EXPECT_EQ(log.take(), (Strings{"W.Change", "W.Start", "S1.Start", "W.Change"}));
}

TEST_F(RizareWorkoutTest, AFinishedWorkoutIgnoresTheSetsOfTheNextOne) {
    auto previous = RizareWorkout::freeTrainingWorkoutOfType(3);
    previous->aim();
    countEvery(*previous, 3, 1.0);
    previous->stop();
    // The log does not follow previous, so its events were written as "?" and have to go. From
    // here on a "?" would show that an object other than the followed workout or its sets still
    // sends events.
    log.entries.clear();

    auto workout = RizareWorkout::freeTrainingWorkoutOfType(3);
    log.follow(workout);
    workout->aim();
    countEvery(*workout, 3, 1.0);
    loop().runFor(7);
    loop().runFor(3.5);
    workout->countRepetition();
    workout->stop();
    for (const auto& e : log.entries)
        EXPECT_EQ(e.find("?"), std::string::npos) << e;
    // The timeout gave the new workout its second set. The finished one must not react to the same
    // notification by adding a set of its own.
    EXPECT_EQ(previous->sets().size(), 1u);
    EXPECT_EQ(workout->sets().size(), 2u);
}

TEST_F(RizareWorkoutTest, DroppingAWorkoutCancelsItsTimers) {
    auto workout = RizareWorkout::freeTrainingWorkoutOfType(3);
    workout->aim();
    countEvery(*workout, 3, 1.0);
    // Seven seconds reach the timeout and one more leads into the pause, whose timer is then
    // pending.
    loop().runFor(8);
    ASSERT_TRUE(workout->currentSet()->isPausing());
    EXPECT_GT(loop().pendingCount(), 0u);
    // The test holds no other strong reference to the workout. A timer callback that owned it
    // would keep it alive and leave the pending count above zero.
    workout.reset();
    EXPECT_EQ(loop().pendingCount(), 0u);
}

} // namespace
