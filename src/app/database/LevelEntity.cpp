/*
 * Reads and writes the two to-one links of a level row, wrapping the linked store object in its
 * entity class on the way out.
 */
#include "app/database/LevelEntity.h"

#include "app/database/TrainingsPlanEntity.h"
#include "app/database/UserEntity.h"

UserEntity LevelEntity::user() const {
    return UserEntity(toOne("user"));
}

void LevelEntity::setUser(const UserEntity& user) {
    setToOne("user", user);
}

TrainingsPlanEntity LevelEntity::trainingsPlan() const {
    return TrainingsPlanEntity(toOne("trainingsPlan"));
}

void LevelEntity::setTrainingsPlan(const TrainingsPlanEntity& plan) {
    setToOne("trainingsPlan", plan);
}
