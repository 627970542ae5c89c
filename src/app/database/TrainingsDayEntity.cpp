/*
 * Reaches a day's sets and its plan, and writes the set targets as one line of text from the sets
 * in stored order.
 */
#include "app/database/TrainingsDayEntity.h"

#include "app/database/TrainingsPlanEntity.h"
#include "app/database/TrainingsSetEntity.h"

std::vector<TrainingsSetEntity> TrainingsDayEntity::sets() const {
    return wrapAll<TrainingsSetEntity>(toMany("sets"));
}

void TrainingsDayEntity::addSet(const TrainingsSetEntity& set) {
    addToMany("sets", set);
}

TrainingsPlanEntity TrainingsDayEntity::trainingsPlan() const {
    return TrainingsPlanEntity(toOne("trainingsPlan"));
}

std::string TrainingsDayEntity::setsAsString() const {
    std::string text;
    for (const auto& set : sets()) {
        // Skipping comes before the separator, so an untrained set leaves no stray dash: 10, 0, 8
        // gives "10 - 8".
        if (set.repetitions() == 0) continue;
        if (!text.empty()) text += " - ";
        text += std::to_string(set.repetitions());
    }
    return text;
}
