#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include <string>

// One badge or record awarded to an account user; its typed values are
// ZVDatabaseGamificationDataValue records. Items and values share one model and one store.
class ZVDatabaseGamificationData : public ZVDatabaseRecord<ZVDatabaseGamificationData> {
public:
    static const char* className() { return "ZVDatabaseGamificationData"; }
    static std::string coreDataClassForPersistentObject() { return "ZVMCoreDataGamificationData"; }
    static std::string managedObjectModelBaseFileName() { return "ZVMCoreDataGamificationModel"; }

    std::shared_ptr<store::Object> coreDataStore() const { return coreDataObject(); }
};
