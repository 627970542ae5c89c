/*
 * Leads from a stored set back to its workout through the to-one link; an empty set or a missing
 * link gives an empty workout.
 */
#include "app/database/RizareSetEntity.h"

#include "app/database/RizareWorkoutEntity.h"

RizareWorkoutEntity RizareSetEntity::workout() const {
    return RizareWorkoutEntity(toOne("workout"));
}
