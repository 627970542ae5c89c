/*
 * Renders a group as one line of text; a nonzero type reads as "Group".
 */
#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"

#include "core/Format.h"

std::string ZVMGamificationDataGroup::description() const {
    return core::format("ZVMGamificationDataGroup (%d): %@", _sortOrder,
                        std::string(_groupType != 0 ? "Group" : "No Group"));
}
