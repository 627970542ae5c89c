#include "app/database/RizareModel.h"

#include "app/database/Entities.h"
#include "core/Log.h"
#include "store/Model.h"

#include <cassert>

namespace {

// Version 1 is the first model. A later version may only add entities, attributes and
// relationships; the store adds them to an older file when it opens it.
constexpr int kModelVersion = 1;

std::shared_ptr<const store::Model> buildModel() {
    using store::AttributeType;
    using store::DeleteRule;

    store::EntityDescription user(UserEntity::kEntityName);
    user.addAttribute("userId", AttributeType::Integer32)
        .addAttribute("globalId", AttributeType::Integer64)
        .addAttribute("email", AttributeType::String)
        // Kept so that the model matches stores written with it; never filled (passwords
        // live in the secret store).
        .addAttribute("password", AttributeType::String)
        .addAttribute("firstname", AttributeType::String)
        .addAttribute("lastname", AttributeType::String)
        .addAttribute("name", AttributeType::String)
        .addAttribute("birthday", AttributeType::Date)
        .addAttribute("genderIsMale", AttributeType::Boolean)
        .addAttribute("heightInCm", AttributeType::Float)
        .addAttribute("weightInKg", AttributeType::Float)
        .addAttribute("stepLengthInMeter", AttributeType::Float)
        .addAttribute("isFacebookUser", AttributeType::Boolean)
        .addAttribute("isLocal", AttributeType::Boolean)
        .addAttribute("isConnectedToMyFitnessPal", AttributeType::Boolean)
        .addAttribute("tutorialShown", AttributeType::Boolean)
        .addAttribute("trainingsPlan", AttributeType::String)
        .addAttribute("trainingsPlanLevel", AttributeType::Integer32)
        .addAttribute("lastCompletedTrainingsPlanDay", AttributeType::Integer32)
        .addAttribute("lastCanceledTrainingsPlanDay", AttributeType::Integer32)
        .addAttribute("trainingsDayCanceledOrCompletedOn", AttributeType::Date)
        .addAttribute("nextTraining", AttributeType::Date)
        .addToMany("completedLevels", LevelEntity::kEntityName,
                   {.inverse = "user", .deleteRule = DeleteRule::Cascade});

    store::EntityDescription plan(TrainingsPlanEntity::kEntityName);
    plan.addAttribute("name", AttributeType::String)
        .addAttribute("level", AttributeType::Integer32)
        .addAttribute("ident", AttributeType::Integer32)
        .addAttribute("startDate", AttributeType::Date)
        .addAttribute("activationDate", AttributeType::Date)
        .addAttribute("finishDate", AttributeType::Date)
        .addToMany("days", TrainingsDayEntity::kEntityName,
                   {.inverse = "trainingsPlan", .deleteRule = DeleteRule::Cascade, .ordered = true});

    store::EntityDescription day(TrainingsDayEntity::kEntityName);
    day.addAttribute("day", AttributeType::Integer32)
        .addAttribute("total", AttributeType::Integer32)
        .addAttribute("pauseDaysAfter", AttributeType::Integer32)
        .addToMany("sets", TrainingsSetEntity::kEntityName,
                   {.inverse = "trainingsDay", .deleteRule = DeleteRule::Cascade, .ordered = true})
        .addToOne("trainingsPlan", TrainingsPlanEntity::kEntityName, {.inverse = "days"});

    store::EntityDescription planSet(TrainingsSetEntity::kEntityName);
    planSet.addAttribute("repetitions", AttributeType::Integer32)
        .addAttribute("pauseSeconds", AttributeType::Integer32)
        .addToOne("trainingsDay", TrainingsDayEntity::kEntityName, {.inverse = "sets"});

    // A completed level keeps its plan row; plan rows are never deleted, so the link needs no
    // way back.
    store::EntityDescription level(LevelEntity::kEntityName);
    level.addToOne("user", UserEntity::kEntityName, {.inverse = "completedLevels"})
        .addToOne("trainingsPlan", TrainingsPlanEntity::kEntityName);

    // New rows carry globalSessionId 0, which is what marks a workout not yet uploaded.
    store::EntityDescription workout(RizareWorkoutEntity::kEntityName);
    workout.addAttribute("localSessionId", AttributeType::Integer32)
        .addAttribute("globalSessionId", AttributeType::Integer64, {.defaultValue = 0})
        .addAttribute("userId", AttributeType::Integer32)
        .addAttribute("workoutType", AttributeType::Integer32)
        .addAttribute("startDate", AttributeType::Date)
        .addAttribute("startDateYearMonth", AttributeType::Integer32)
        .addAttribute("totalRepetitions", AttributeType::Integer32)
        .addAttribute("duration", AttributeType::Integer32)
        .addAttribute("pause", AttributeType::Integer32)
        .addAttribute("failed", AttributeType::Boolean)
        .addAttribute("calories", AttributeType::Integer32)
        .addAttribute("uploadDate", AttributeType::Date)
        .addAttribute("feeling", AttributeType::Integer32)
        // The best set, kept with the workout when it is stored, so that the statistics of
        // thousands of workouts need not read every set.
        .addAttribute("storedMaximumActualRepetitions", AttributeType::Integer32)
        // Set while an upload of the workout may have reached the service unanswered. The rows
        // of a store written before it existed take false, the value of every other workout.
        .addAttribute("uploadUnanswered", AttributeType::Boolean, {.defaultValue = false})
        .addToMany("sets", RizareSetEntity::kEntityName,
                   {.inverse = "workout", .deleteRule = DeleteRule::Cascade, .ordered = true})
        .addToOne("trainingsDay", TrainingsDayEntity::kEntityName);

    store::EntityDescription workoutSet(RizareSetEntity::kEntityName);
    workoutSet.addAttribute("repetitions", AttributeType::Integer32)
        .addAttribute("actualRepetitions", AttributeType::Integer32)
        .addAttribute("pauseSeconds", AttributeType::Integer32)
        .addAttribute("actualPauseSeconds", AttributeType::Integer32)
        .addAttribute("duration", AttributeType::Integer32)
        .addAttribute("failed", AttributeType::Boolean)
        .addToOne("workout", RizareWorkoutEntity::kEntityName, {.inverse = "sets"});

    store::EntityDescription voice(VoiceEntity::kEntityName);
    voice.addAttribute("voiceId", AttributeType::Integer32)
        .addAttribute("name", AttributeType::String)
        .addAttribute("systemName", AttributeType::String)
        .addAttribute("language", AttributeType::Integer32)
        .addAttribute("version", AttributeType::Integer32)
        .addAttribute("isBuiltIn", AttributeType::Boolean)
        .addAttribute("isAvailableLocally", AttributeType::Boolean);

    std::string error;
    auto model = store::Model::create(RizareModel::kName, kModelVersion,
                                      {user, plan, day, planSet, level, workout, workoutSet, voice}, &error);
    if (!model) core::logError("", "model %@ is not valid: %@", RizareModel::kName, error);
    assert(model && "the rizare model is valid");
    return model;
}

} // namespace

std::shared_ptr<const store::Model> RizareModel::model() {
    static const std::shared_ptr<const store::Model> shared = buildModel();
    return shared;
}
