#pragma once
#include "app/database/StoreEntity.h"

class TrainingsDayEntity;

// One planned set: a target and the pause after it.
class TrainingsSetEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "TrainingsSetEntity";

    TrainingsSetEntity() = default;
    explicit TrainingsSetEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // Target repetitions; 0 marks a set that is not trained.
    int repetitions() const { return integer("repetitions"); }
    void setRepetitions(int value) { setValue("repetitions", value); }
    int pauseSeconds() const { return integer("pauseSeconds"); }
    void setPauseSeconds(int value) { setValue("pauseSeconds", value); }

    TrainingsDayEntity trainingsDay() const;
};
