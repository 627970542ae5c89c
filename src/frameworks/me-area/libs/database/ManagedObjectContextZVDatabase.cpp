#include "frameworks/me-area/libs/database/ManagedObjectContextZVDatabase.h"

#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseClass.h"

#include "core/Abort.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "store/Context.h"

#include <unordered_map>

std::string
ManagedObjectContextZVDatabase::managedObjectContextKeyFOrDatabaseClass(const ZVDatabaseClass& cls) {
    return std::string(kThreadKeyPrefix) + cls.managedObjectModelBaseFileName();
}

std::shared_ptr<store::Context>
ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(const ZVDatabaseClass& cls) {
    auto mainContext = ZVDatabase::managedObjectContextForKey(cls.managedObjectModelBaseFileName());
    if (core::RunLoop::isMainThread()) {
        if (!mainContext)
            core::abortWithBacktrace(
                core::format("ZVDatabase: No main context for class %@. Did you forget to "
                             "add the class %@ when initializing the database?",
                             cls.className(), cls.className())
                    .c_str());
        return mainContext;
    }
    // The thread's own contexts, one per model; they go with the thread.
    thread_local std::unordered_map<std::string, std::shared_ptr<store::Context>> threadContexts;
    const std::string key = managedObjectContextKeyFOrDatabaseClass(cls);
    auto it = threadContexts.find(key);
    if (it != threadContexts.end() && mainContext && it->second->parent() == mainContext) return it->second;
    if (!mainContext) {
        // No stack for the model: no context to work in (finders find nothing, nothing is made).
        if (it != threadContexts.end()) threadContexts.erase(it);
        return nullptr;
    }
    // New objects have their permanent ids from their insertion on, so the context needs no
    // extra step before it saves.
    auto context = store::Context::createChild(mainContext, store::Context::Concurrency::PrivateQueue);
    threadContexts[key] = context;
    return context;
}

std::shared_ptr<store::PersistentStore>
PersistentStoreCoordinatorZVDatabase::ZV_storeCoordinatorForDatabase(const ZVDatabaseClass& cls) {
    return ZVDatabase::persistentStoreCoordinatorForKey(cls.managedObjectModelBaseFileName());
}
