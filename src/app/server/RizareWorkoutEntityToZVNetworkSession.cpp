/*
 * Converts a stored workout into the session record that is uploaded to the web service. The
 * constructor fills the inherited session fields, while static helpers derive the sport type and
 * the nested extended data from the workout alone. Start, duration and end are worked out in whole
 * seconds first and then scaled to milliseconds.
 */
#include "app/server/RizareWorkoutEntityToZVNetworkSession.h"

#include "app/database/RizareSetEntity.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/database/TrainingsPlanEntity.h"

#include "app/training/RizareWorkout.h"
#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace {

std::string text(int64_t value) {
    return core::format("%lld", static_cast<long long>(value));
}

// The plan key of a workout type with the plan's goal; none for a type without a plan family.
std::optional<std::string> trainingPlanKey(int workoutType, int goalRepetitions) {
    // The goal becomes part of the key: type 3 with a goal of 200 gives "situps_200".
    switch (workoutType) {
    case 1:
        return core::format("pullups_%d", goalRepetitions);
    case 2:
        return core::format("rizares_%d", goalRepetitions);
    case 3:
        return core::format("situps_%d", goalRepetitions);
    case 4:
        return core::format("squats_%d", goalRepetitions);
    default:
        return std::nullopt;
    }
}

} // namespace

// The application's table of sport types; a type outside it (the table's "other" answer) is
// uploaded without a sport type.
int32_t RizareWorkoutEntityToZVNetworkSession::sportTypeForWorkoutType(int workoutType) {
    // Looking up type 0 yields the table's "other" answer, so that value is not hard-coded here.
    constexpr int kNoWorkoutType = 0;
    const int sportType = RizareWorkout::sportTypeForWorkoutType(workoutType);
    return sportType == RizareWorkout::sportTypeForWorkoutType(kNoWorkoutType) ? 0 : sportType;
}

core::Dictionary
RizareWorkoutEntityToZVNetworkSession::extendedDataForWorkout(const RizareWorkoutEntity& workout) {
    core::Array sets;
    // The last set with a goal tells how far the user went beyond the plan.
    int additionalRepetitionsInLastSet = 0;
    for (const RizareSetEntity& set : workout.sets()) {
        // The duration is converted to 64 bits before it is scaled by 1000, so the product cannot
        // overflow an int.
        sets.emplace_back(core::Dictionary{
            {"repetitions", text(set.actualRepetitions())},
            {"repetitionsGoal", text(set.repetitions())},
            {"duration", text(static_cast<int64_t>(set.duration()) * 1000)},
        });
        // Each set with a goal overwrites the result, and falling short counts as 0. Goals 10, 12,
        // 0 with 15, 14, 20 done give 2: the first set's 5 is replaced and the last set is
        // skipped.
        if (set.repetitions() > 0)
            additionalRepetitionsInLastSet = std::max(set.actualRepetitions() - set.repetitions(), 0);
    }
    core::Dictionary extended{
        {"fitness",
         core::Dictionary{
             {"sets", std::move(sets)},
             {"maxRepetitions", text(workout.maximumActualRepetitions())},
             {"additionalRepetitionsInLastSet", text(additionalRepetitionsInLastSet)},
         }},
    };
    // Without a plan day, none of the plan entries are added.
    if (TrainingsDayEntity day = workout.trainingsDay()) {
        TrainingsPlanEntity plan = day.trainingsPlan();
        extended["trainingPlanLevelDay"] = static_cast<int64_t>(day.day());
        extended["trainingPlanLevelOverallDays"] = text(static_cast<int64_t>(plan.days().size()));
        extended["trainingPlanLevel"] = static_cast<int64_t>(plan.level());
        if (auto key = trainingPlanKey(workout.workoutType(), plan.goalRepetitions()))
            extended["trainingPlanKey"] = *key;
    }
    return extended;
}

RizareWorkoutEntityToZVNetworkSession::RizareWorkoutEntityToZVNetworkSession(
    const RizareWorkoutEntity& workout)
    : _workout(workout) {
    setGlobalSessionId(static_cast<uint64_t>(workout.globalSessionId()));
    setManuallyEntered(true);
    setWeather(-1);
    setFeeling(-1);
    setSurface(-1);
    setTemperature(std::nullopt);
    setAvgHeartRate(-1);
    setMaxHeartRate(-1);
    setAvgCadence(-1);
    setMaxCadence(-1);
    // A result of 0 leaves the sport type unset.
    if (int32_t sportType = sportTypeForWorkoutType(workout.workoutType())) setSportType(sportType);
    setKCal(workout.calories());

    // A workout without a start date starts at the epoch, 0.
    const double start = workout.startDate() ? workout.startDate()->timeIntervalSince1970() : 0.0;
    const int64_t startMilliseconds = static_cast<int64_t>(std::floor(start)) * 1000;
    // A workout lasts at least a second; its pause is part of its length.
    const double exercise = std::max(std::ceil(static_cast<double>(workout.duration())), 1.0);
    const double pause = std::ceil(static_cast<double>(workout.pause()));
    // A duration of 0 with a pause of 30 gives (1 + 30) * 1000 = 31000.
    const auto durationMilliseconds = static_cast<int32_t>((exercise + pause) * 1000.0);
    setStartUnixTimestamp(startMilliseconds);
    setDuration(durationMilliseconds);
    // Built from the rounded values, so end minus start equals the duration exactly.
    setEndUnixTimestamp(startMilliseconds + durationMilliseconds);
    // The pause is already in the duration; setting it here too would report it twice.
    setPause(0);
    setDistance(0);
    setExtendedData(extendedDataForWorkout(workout));
}
