#pragma once
#include <memory>

class ZVDatabaseClass;

namespace store {
class PersistentStore;
}

struct PersistentStoreCoordinatorZVDatabase {
    // The store registered for the class's model, or null.
    static std::shared_ptr<store::PersistentStore> ZV_storeCoordinatorForDatabase(const ZVDatabaseClass& cls);
};
