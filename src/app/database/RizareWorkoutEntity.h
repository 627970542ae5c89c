#pragma once
#include "app/database/StoreEntity.h"

class RizareSetEntity;
class TrainingsDayEntity;

// One stored workout with its sets in the order trained. It names its user by user id.
class RizareWorkoutEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "RizareWorkoutEntity";

    RizareWorkoutEntity() = default;
    explicit RizareWorkoutEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // Device-wide number of logged workouts; 0 (empty) for downloaded ones.
    int localSessionId() const { return integer("localSessionId"); }
    void setLocalSessionId(int value) { setValue("localSessionId", value); }
    // The web service's session id; 0 while the workout is not uploaded.
    int64_t globalSessionId() const { return integer64("globalSessionId"); }
    void setGlobalSessionId(int64_t value) { setValue("globalSessionId", value); }
    int userId() const { return integer("userId"); }
    void setUserId(int value) { setValue("userId", value); }
    // 1 pull-ups, 2 push-ups, 3 sit-ups, 4 squats.
    int workoutType() const { return integer("workoutType"); }
    void setWorkoutType(int value) { setValue("workoutType", value); }
    std::optional<core::Date> startDate() const { return date("startDate"); }
    void setStartDate(std::optional<core::Date> value) { setValue("startDate", optionalValue(value)); }
    // year × 100 + month of the start date.
    int startDateYearMonth() const { return integer("startDateYearMonth"); }
    void setStartDateYearMonth(int value) { setValue("startDateYearMonth", value); }
    int totalRepetitions() const { return integer("totalRepetitions"); }
    void setTotalRepetitions(int value) { setValue("totalRepetitions", value); }
    // Exercise and pause time, whole seconds.
    int duration() const { return integer("duration"); }
    void setDuration(int value) { setValue("duration", value); }
    int pause() const { return integer("pause"); }
    void setPause(int value) { setValue("pause", value); }
    bool failed() const { return flag("failed"); }
    void setFailed(bool value) { setValue("failed", value); }
    // Kilocalories.
    int calories() const { return integer("calories"); }
    void setCalories(int value) { setValue("calories", value); }
    // When the upload succeeded.
    std::optional<core::Date> uploadDate() const { return date("uploadDate"); }
    void setUploadDate(std::optional<core::Date> value) { setValue("uploadDate", optionalValue(value)); }
    // Whether an upload of the workout may have reached the service without its answer
    // reaching here: set before the upload is sent, cleared by its answer or when a download
    // finds the service's copy. Kept in the store, so that after a restart such a workout is
    // looked for on the service before it is sent again.
    bool uploadUnanswered() const { return flag("uploadUnanswered"); }
    void setUploadUnanswered(bool value) { setValue("uploadUnanswered", value); }

    // The plan day trained; empty for free training.
    TrainingsDayEntity trainingsDay() const;
    void setTrainingsDay(const TrainingsDayEntity& day);
    std::vector<RizareSetEntity> sets() const;
    void addSet(const RizareSetEntity& set);

    // The best set: the largest actual repetitions of the sets; 0 without sets.
    int maximumActualRepetitions() const;
    // maximumActualRepetitions as written when the workout was stored; none for a workout
    // stored without it.
    std::optional<int> storedMaximumActualRepetitions() const {
        return optionalInteger("storedMaximumActualRepetitions");
    }
    void setStoredMaximumActualRepetitions(std::optional<int> value) {
        setValue("storedMaximumActualRepetitions", optionalValue(value));
    }
    // duration + pause, seconds.
    double totalDurationIncludingPause() const { return static_cast<double>(duration()) + pause(); }
};
