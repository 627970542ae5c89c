/*
 * Reaches a user's completed levels and builds the full name from its two parts.
 */
#include "app/database/UserEntity.h"

#include "app/database/LevelEntity.h"
#include "core/Format.h"

std::vector<LevelEntity> UserEntity::completedLevels() const {
    return wrapAll<LevelEntity>(toMany("completedLevels"));
}

void UserEntity::addCompletedLevel(const LevelEntity& level) {
    addToMany("completedLevels", level);
}

std::string UserEntity::fullName() const {
    // The blank stays when a name is absent, so two absent names give " ", not an empty string.
    return core::format("%@ %@", firstname().value_or(""), lastname().value_or(""));
}
