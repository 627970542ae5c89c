// A stored workout as the session the web service takes.
#include "app/server/RizareWorkoutEntityToZVNetworkSession.h"
#include "app/server/ServerFixture.h"

using namespace server_test;

namespace {

class WorkoutSessionTest : public ServerTest {};

// A key that holds no string reads as "?", so it can't be mistaken for the legitimate count "0".
// The counts are compared as text because that is how the session carries them.
std::string fitnessText(const ZVNetworkSession& session, const char* key) {
    return (*session.extendedData()).at("fitness")[key].stringOr("?");
}

} // namespace

TEST_F(WorkoutSessionTest, theLastSetWithAGoalTellsTheRepetitionsBeyondIt) {
    struct Case {
        std::vector<std::tuple<int, int, double>> sets;
        std::string additional;
        std::string maximum;
    };
    // Sets are (goal, done, seconds). In the third case the closing set has goal 0, so the set
    // before it decides: 12 done against 10 gives "2". Falling short, 9 against 10, gives "0" and
    // not a negative count. The maximum looks at sets without a goal too, hence "6" in the fourth
    // case.
    const Case cases[] = {
        {{{10, 12, 5}}, "2", "12"},         {{{10, 9, 5}}, "0", "9"}, {{{10, 12, 5}, {0, 5, 5}}, "2", "12"},
        {{{0, 5, 5}, {0, 6, 5}}, "0", "6"}, {{}, "0", "0"},
    };
    double start = 1793000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.additional + "/" + c.maximum));
        // The start moves on an hour per case because earlier workouts stay in the store and
        // logWorkout finds the new one by its start date.
        RizareWorkoutEntityToZVNetworkSession session(logWorkout(start += 3600, 0, c.sets));
        EXPECT_EQ(fitnessText(session, "additionalRepetitionsInLastSet"), c.additional);
        EXPECT_EQ(fitnessText(session, "maxRepetitions"), c.maximum);
    }
}

TEST_F(WorkoutSessionTest, thePauseCountsIntoTheDurationAndAWorkoutLastsAtLeastASecond) {
    struct Case {
        double exercise, pause;
        int32_t duration;
    };
    double start = 1793000000.75;
    // 59.2 + 31.5 = 90.7 seconds becomes 90000, so the fraction is dropped, not rounded up to 91.
    // An empty workout is raised to 1000.
    for (const Case& c : {Case{0, 0, 1000}, Case{59.2, 31.5, 90000}, Case{100, 20, 120000}}) {
        SCOPED_TRACE(c.duration);
        RizareWorkoutEntityToZVNetworkSession session(
            logWorkout(start += 3600, 0, {{10, 10, 5}}, c.exercise, c.pause));
        EXPECT_EQ(session.duration(), c.duration);
        // The pause is already inside the duration, so reporting it here as well would count it
        // twice.
        EXPECT_EQ(session.pause(), 0);
        // Whole seconds of the start, in milliseconds.
        EXPECT_EQ(session.startUnixTimestamp(), static_cast<int64_t>(start - 0.75) * 1000);
        EXPECT_EQ(session.endUnixTimestamp(), session.startUnixTimestamp() + c.duration);
    }
}

TEST_F(WorkoutSessionTest, aSessionEnteredByHandWithNothingRecordedButTheSets) {
    RizareWorkoutEntity workout = logWorkout(1793000000, 2, {{12, 12, 20.7}});
    RizareWorkoutEntityToZVNetworkSession session(workout);
    EXPECT_TRUE(session.manuallyEntered());
    EXPECT_EQ(session.globalSessionId(), 0u);
    EXPECT_EQ(session.sportType(), 64);
    EXPECT_EQ(session.kCal(), workout.calories());
    // In these fields -1 means not recorded, while the distance below uses 0 and the temperature
    // is simply absent.
    for (int32_t none : {session.weather(), session.feeling(), session.surface(), session.avgHeartRate(),
                         session.maxHeartRate(), session.avgCadence(), session.maxCadence()})
        EXPECT_EQ(none, -1);
    EXPECT_FALSE(session.temperature());
    EXPECT_EQ(session.distance(), 0.0f);
    EXPECT_EQ(session.workout(), workout);
}

TEST_F(WorkoutSessionTest, theWorkoutTypeNamesSportAndPlanKey) {
    struct Case {
        int workoutType;
        int32_t sportType;
        const char* planKey; // none: no key
    };
    RizareWorkoutEntity workout = logWorkout(1793000000, 2, {{12, 12, 20}});
    // Type 7 stands for a type without a mapping: sport 0 and no plan key at all, yet the level
    // and day entries checked below are still there, since they come from the plan day and not
    // from the type.
    for (const Case& c : {Case{1, 65, "pullups_13"}, Case{2, 63, "rizares_13"}, Case{3, 64, "situps_13"},
                          Case{4, 66, "squats_13"}, Case{7, 0, nullptr}}) {
        SCOPED_TRACE(c.workoutType);
        // The type is changed before the session is built, and a new session is built per case
        // from the same stored workout.
        workout.setWorkoutType(c.workoutType);
        RizareWorkoutEntityToZVNetworkSession session(workout);
        EXPECT_EQ(session.sportType(), c.sportType);
        const core::Dictionary& extended = *session.extendedData();
        EXPECT_EQ(extended.count("trainingPlanKey"), c.planKey ? 1u : 0u);
        if (c.planKey) {
            EXPECT_EQ(extended.at("trainingPlanKey").stringOr(""), c.planKey);
        }
        EXPECT_EQ(extended.at("trainingPlanLevelDay").intOr(0), 2);
        EXPECT_EQ(extended.at("trainingPlanLevel").intOr(0), 1);
        // The fixture's level 1 has three days. This count is text, whereas the day and the level
        // above are integers.
        EXPECT_EQ(extended.at("trainingPlanLevelOverallDays").stringOr(""), "3");
    }
}
