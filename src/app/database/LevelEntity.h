/*
 * Wraps a store row that ties a user to a training plan, with typed accessors for both links.
 */
#pragma once
#include "app/database/StoreEntity.h"

// Forward declarations suffice, since the accessors only return these types or take references.
class UserEntity;
class TrainingsPlanEntity;

// A plan level that a user completed.
class LevelEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "LevelEntity";

    LevelEntity() = default;
    explicit LevelEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    UserEntity user() const;
    void setUser(const UserEntity& user);
    TrainingsPlanEntity trainingsPlan() const;
    void setTrainingsPlan(const TrainingsPlanEntity& plan);
};
