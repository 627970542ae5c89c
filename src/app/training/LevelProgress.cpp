/*
 * Builds a snapshot of a user's standing by combining his level and last completed day with the
 * plan and the workouts read from the database. The share of days done is then computed from the
 * snapshot alone.
 */
#include "app/training/LevelProgress.h"

#include "app/database/RizareDatabase.h"

std::optional<LevelProgress> LevelProgress::levelProgressForUser(const UserEntity& user,
                                                                 RizareDatabase& database) {
    if (!user) return std::nullopt;
    const auto planName = user.trainingsPlan();
    const int level = user.trainingsPlanLevel();
    if (!planName || planName->empty() || level <= 0) return std::nullopt;
    // A level the store has no plan for has no days to measure against.
    auto plan = database.trainingsPlanForLevel(level);
    if (!plan) return std::nullopt;

    LevelProgress progress;
    progress.setTrainingsPlan(plan.name());
    progress.setLevel(static_cast<uint32_t>(level));
    // Must be set before the remaining days and the completed repetitions, which read it back; the
    // repetitions to go in turn read the completed ones.
    progress.setTrainingsDay(user.lastCompletedTrainingsPlanDay());
    progress.setTrainingsDaysTotal(static_cast<int32_t>(plan.numberOfDays()));
    progress.setRemainingDays(plan.remainingDurationInDaysFromTrainingsDay(progress.trainingsDay()));
    progress.setGoal(plan.goalRepetitions());
    progress.setRepetitionsCompleted(plan.numberOfRepetitionsUpToAndIncluding(progress.trainingsDay()));
    progress.setRepetitionsToGo(plan.totalRepetitions() - progress.repetitionsCompleted());
    progress.setRecord(database.personalRecordForUser(user));
    // Each workout is cut to whole seconds before adding, so two of 59.9 seconds give 118, not
    // 119.
    int32_t seconds = 0;
    for (const auto& workout : database.workoutsForUserInLevel(user, level))
        seconds += static_cast<int32_t>(workout.totalDurationIncludingPause());
    progress.setTotalDuration(seconds);
    return progress;
}

float LevelProgress::progress() const {
    if (_trainingsDaysTotal < 1) return 0;
    return static_cast<float>(_trainingsDay) / static_cast<float>(_trainingsDaysTotal);
}
