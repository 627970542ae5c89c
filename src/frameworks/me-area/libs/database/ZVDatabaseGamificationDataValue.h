/*
 * Ties the record class to its entity and model through static hooks.
 */
#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include <string>

// One typed value of a gamification item (ZVDatabaseGamificationData).
class ZVDatabaseGamificationDataValue : public ZVDatabaseRecord<ZVDatabaseGamificationDataValue> {
public:
    static const char* className() { return "ZVDatabaseGamificationDataValue"; }
    static std::string coreDataClassForPersistentObject() { return "ZVMCoreDataGamificationDataValue"; }
    // Must stay equal to the model name in ZVDatabaseGamificationData: the model name picks the
    // store, and an item links to its values directly.
    static std::string managedObjectModelBaseFileName() { return "ZVMCoreDataGamificationModel"; }

    std::shared_ptr<store::Object> coreDataStore() const { return coreDataObject(); }
};
