/*
 * Keeps the two attributes of a user's sync record, the update time and the user id;
 * ZVDatabaseUser finds the record by comparing userId with its own object id.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseUserGamificationAwareInfo.h"

std::optional<core::Date> ZVDatabaseUserGamificationAwareInfo::lastGamificationUpdatedAt() const {
    return dateAttribute("lastGamificationDataUpdatedAt");
}

void ZVDatabaseUserGamificationAwareInfo::setLastGamificationUpdatedAt(std::optional<core::Date> date) {
    setDateAttribute("lastGamificationDataUpdatedAt", date);
}

std::optional<std::string> ZVDatabaseUserGamificationAwareInfo::userId() const {
    return stringAttribute("userId");
}

void ZVDatabaseUserGamificationAwareInfo::setUserId(std::optional<std::string> userId) {
    setStringAttribute("userId", userId);
}
