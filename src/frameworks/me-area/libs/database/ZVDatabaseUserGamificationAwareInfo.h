#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include <optional>
#include <string>

// One per account user: when the user's gamification data was last synchronised. Tied to the
// user by the user's object id.
class ZVDatabaseUserGamificationAwareInfo : public ZVDatabaseRecord<ZVDatabaseUserGamificationAwareInfo> {
public:
    static const char* className() { return "ZVDatabaseUserGamificationAwareInfo"; }
    static std::string coreDataClassForPersistentObject() { return "ZVCoreDataUserGamificationAware"; }
    static std::string managedObjectModelBaseFileName() { return "ZVMCoreDataUserGamificationAware"; }

    std::shared_ptr<store::Object> coreDataStore() const { return coreDataObject(); }

    // Kept in the attribute lastGamificationDataUpdatedAt.
    std::optional<core::Date> lastGamificationUpdatedAt() const;
    void setLastGamificationUpdatedAt(std::optional<core::Date> date);
    std::optional<std::string> userId() const;
    void setUserId(std::optional<std::string> userId);
    // Not kept: reads none, setting does nothing.
    std::optional<std::string> lastGamificationUpdatedAtLocale() const { return std::nullopt; }
    void setLastGamificationUpdatedAtLocale(std::optional<std::string>) {}
};
