#pragma once
#include "app/database/StoreEntity.h"

class TrainingsDayEntity;

// One level of a training plan with its days in day order. The plan rows come with the
// packaged store.
class TrainingsPlanEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "TrainingsPlanEntity";

    TrainingsPlanEntity() = default;
    explicit TrainingsPlanEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // The plan family ("Vorar").
    std::optional<std::string> name() const { return text("name"); }
    void setName(std::optional<std::string> value) { setValue("name", optionalValue(value)); }
    // From 1.
    int level() const { return integer("level"); }
    void setLevel(int value) { setValue("level", value); }

    std::vector<TrainingsDayEntity> days() const;
    size_t numberOfDays() const;
    void addDay(const TrainingsDayEntity& day);

    // Derived values; every walk goes through the days and their sets in stored order.

    // The sum of the days' totals.
    int totalRepetitions() const;
    // The days' totals up to the first day numbered above `day` (0 for day 0).
    int numberOfRepetitionsUpToAndIncluding(int day) const;
    // The largest target of any set; 0 without sets.
    int maximumNumberOfRepetitions() const;
    // The target of the first set of the last day; 0 without days or sets there.
    int goalRepetitions() const;
    // Calendar days from `day` to the end of the level: over the days numbered `day` or more,
    // each day and its rest days, less the last day itself; never below 0.
    int remainingDurationInDaysFromTrainingsDay(int day) const;
    // Calendar days from day `first` until day `second` is reached, each day counting with its
    // rest days.
    int numberOfDaysBetweenDayAndDay(int first, int second) const;
};
