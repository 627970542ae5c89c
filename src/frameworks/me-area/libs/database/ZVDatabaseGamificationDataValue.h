#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include <optional>
#include <string>

// One typed value of a gamification item (ZVDatabaseGamificationData).
class ZVDatabaseGamificationDataValue : public ZVDatabaseRecord<ZVDatabaseGamificationDataValue> {
public:
    static const char* className() { return "ZVDatabaseGamificationDataValue"; }
    static std::string coreDataClassForPersistentObject() { return "ZVMCoreDataGamificationDataValue"; }
    static std::string managedObjectModelBaseFileName() { return "ZVMCoreDataGamificationModel"; }

    std::shared_ptr<store::Object> coreDataStore() const { return coreDataObject(); }

    // Such as "repetitions".
    std::optional<std::string> type() const { return stringAttribute("type"); }
    void setType(std::optional<std::string> type) { setStringAttribute("type", type); }
    // The value as the service sent it.
    std::optional<std::string> value() const { return stringAttribute("value"); }
    void setValue(std::optional<std::string> value) { setStringAttribute("value", value); }
};
