#pragma once
#include "app/database/StoreEntity.h"

class TrainingsPlanEntity;
class TrainingsSetEntity;

// One day of a plan level with its sets in order.
class TrainingsDayEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "TrainingsDayEntity";

    TrainingsDayEntity() = default;
    explicit TrainingsDayEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // From 1; the day numbered as the level has days is its last day.
    int day() const { return integer("day"); }
    void setDay(int value) { setValue("day", value); }
    // The day's total of repetitions as stored.
    int total() const { return integer("total"); }
    void setTotal(int value) { setValue("total", value); }
    // Rest days before the next training.
    int pauseDaysAfter() const { return integer("pauseDaysAfter"); }
    void setPauseDaysAfter(int value) { setValue("pauseDaysAfter", value); }

    std::vector<TrainingsSetEntity> sets() const;
    void addSet(const TrainingsSetEntity& set);
    TrainingsPlanEntity trainingsPlan() const;

    // The targets of the sets that are trained, in order, joined by " - " ("10 - 12 - 8");
    // empty when there is none.
    std::string setsAsString() const;
};
