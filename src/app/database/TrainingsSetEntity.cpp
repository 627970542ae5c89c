/*
 * Leads from a planned set back to its day, or to an empty view when there is none.
 */
#include "app/database/TrainingsSetEntity.h"

#include "app/database/TrainingsDayEntity.h"

TrainingsDayEntity TrainingsSetEntity::trainingsDay() const {
    return TrainingsDayEntity(toOne("trainingsDay"));
}
