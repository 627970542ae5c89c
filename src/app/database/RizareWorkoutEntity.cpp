/*
 * Links a stored workout to its plan day and its sets, and works out the best set by reading all
 * of them. Links are followed anew on each call, so the views reflect the row's current state.
 */
#include "app/database/RizareWorkoutEntity.h"

#include "app/database/RizareSetEntity.h"
#include "app/database/TrainingsDayEntity.h"

#include <algorithm>

TrainingsDayEntity RizareWorkoutEntity::trainingsDay() const {
    return TrainingsDayEntity(toOne("trainingsDay"));
}

// An empty day passes a null object on to the link.
void RizareWorkoutEntity::setTrainingsDay(const TrainingsDayEntity& day) {
    setToOne("trainingsDay", day);
}

std::vector<RizareSetEntity> RizareWorkoutEntity::sets() const {
    return wrapAll<RizareSetEntity>(toMany("sets"));
}

void RizareWorkoutEntity::addSet(const RizareSetEntity& set) {
    addToMany("sets", set);
}

int RizareWorkoutEntity::maximumActualRepetitions() const {
    // Starting at 0 covers a workout without sets; sets of 8, 12 and 10 give 12.
    int maximum = 0;
    for (const auto& set : sets())
        maximum = std::max(maximum, set.actualRepetitions());
    return maximum;
}
