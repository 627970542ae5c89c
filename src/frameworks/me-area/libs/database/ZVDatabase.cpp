#include "frameworks/me-area/libs/database/ZVDatabase.h"

#include "frameworks/me-area/libs/database/ZVDatabaseClass.h"
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "store/Context.h"
#include "store/DamagedStore.h"
#include "store/EmptyStore.h"
#include "store/Error.h"
#include "store/PersistentStore.h"

#include <map>
#include <mutex>

namespace {

constexpr char kLogComponent[] = "ZVDatabase";

// Written at start-up on the main thread and read from every thread afterwards; the lock
// keeps late registrations (and the tests' tear-down) safe as well.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<store::Context>> rootContexts;
    std::map<std::string, std::shared_ptr<store::Context>> mainContexts;
    std::map<std::string, std::shared_ptr<store::PersistentStore>> coordinators;
};

Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

template <class Map, class V> void put(Map& map, const std::string& key, V value) {
    std::lock_guard lock(registry().mutex);
    if (value)
        map[key] = std::move(value);
    else
        map.erase(key);
}

template <class Map> typename Map::mapped_type get(Map& map, const std::string& key) {
    std::lock_guard lock(registry().mutex);
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

void ZVDatabase::setRootManagedObjectContextForKey(std::shared_ptr<store::Context> context,
                                                   const std::string& key) {
    put(registry().rootContexts, key, std::move(context));
}

std::shared_ptr<store::Context> ZVDatabase::rootManagedObjectContextForKey(const std::string& key) {
    return get(registry().rootContexts, key);
}

void ZVDatabase::setManagedObjectContextForKey(std::shared_ptr<store::Context> context,
                                               const std::string& key) {
    put(registry().mainContexts, key, std::move(context));
}

std::shared_ptr<store::Context> ZVDatabase::managedObjectContextForKey(const std::string& key) {
    return get(registry().mainContexts, key);
}

void ZVDatabase::setPersistentStoreCoordinatorForKey(std::shared_ptr<store::PersistentStore> coordinator,
                                                     const std::string& key) {
    put(registry().coordinators, key, std::move(coordinator));
}

std::shared_ptr<store::PersistentStore> ZVDatabase::persistentStoreCoordinatorForKey(const std::string& key) {
    return get(registry().coordinators, key);
}

bool ZVDatabase::isStoreOpenForDatabaseClass(const ZVDatabaseClass& cls) {
    auto coordinator = persistentStoreCoordinatorForKey(cls.managedObjectModelBaseFileName());
    return coordinator && coordinator->open();
}

void ZVDatabase::tearDownAllStacks() {
    Registry& r = registry();
    std::map<std::string, std::shared_ptr<store::Context>> roots, mains;
    std::map<std::string, std::shared_ptr<store::PersistentStore>> coordinators;
    {
        std::lock_guard lock(r.mutex);
        roots.swap(r.rootContexts);
        mains.swap(r.mainContexts);
        coordinators.swap(r.coordinators);
    }
    // Released outside the lock: a context going away may post or log.
}

std::string ZVDatabase::sqliteFilePathForFileName(const std::string& fileName) {
    const std::string inDocuments = core::FileSystem::join(core::Folders::documentsDirectory(), fileName);
    // A file there that holds nothing is no store: it must not hide the one in the
    // application-support folder.
    if (!store::holdsNoStore(inDocuments)) return inDocuments;
    const std::string folder = sqliteFolder();
    if (!core::FileSystem::createDirectories(folder))
        core::logError(kLogComponent, "cannot create the folder %@", folder);
    return core::FileSystem::join(folder, fileName);
}

std::string ZVDatabase::sqliteFolder() {
    const std::string folder = core::Folders::applicationSupportDirectory();
    const std::string bundleName = core::Bundle::main()->infoString("CFBundleName").value_or("");
    return isPlainFileName(bundleName) ? core::FileSystem::join(folder, bundleName) : folder;
}

void ZVDatabase::setupDatabaseStackWithDatabaseClasses(const std::vector<const ZVDatabaseClass*>& classes) {
    for (const ZVDatabaseClass* cls : classes) {
        if (cls) setupSQLiteDatabaseForDatabaseClass(*cls);
    }
}

void ZVDatabase::setupSQLiteDatabaseForDatabaseClass(const ZVDatabaseClass& cls) {
    const std::string& key = cls.managedObjectModelBaseFileName();
    if (persistentStoreCoordinatorForKey(key)) return;

    std::string error;
    auto loaded = ZVDatabaseModelFile::modelNamed(*core::Bundle::main(), key, &error);
    if (!loaded) {
        // Without its model the class has no stack; its first use on the main thread says so.
        core::logError(kLogComponent, "no data model for %@: %@", cls.className(), error);
        return;
    }
    // One file per model: a model that names its store keeps that file whichever of its
    // classes registers first.
    std::string storeName =
        loaded->storeName.empty() ? cls.coreDataClassForPersistentObject() : loaded->storeName;
    if (!isPlainFileName(storeName)) {
        core::logError(kLogComponent, "no usable store name for %@", cls.className());
        return;
    }
    const std::string path = sqliteFilePathForFileName(storeName + ".sqlite");
    auto coordinator = store::PersistentStore::create(path, loaded->model);
    core::Error openError;
    if (!coordinator->open(&openError) && store::isDamagedStoreError(openError)) {
        // A damaged file is kept aside untouched and the records start anew (the account and
        // the badges come back from the web service).
        coordinator = nullptr;
        if (auto kept = store::setAsideDamagedStore(path, core::Date::now(), &openError))
            core::logWarning(kLogComponent,
                             "the store %@ could not be read; it is kept as %@ and a new one begins", path,
                             *kept);
        else
            core::logError(kLogComponent, "%@", openError.message);
        coordinator = store::PersistentStore::create(path, loaded->model);
        coordinator->open();
    }
    // A store that cannot be opened stays without its file (the store logs why); fetches then
    // find nothing and saves fail, and the next access tries again. Its users check
    // isStoreOpenForDatabaseClass() where they cannot do without it.
    auto root = store::Context::createRoot(coordinator, store::Context::Concurrency::PrivateQueue);
    auto main = store::Context::createChild(root, store::Context::Concurrency::MainQueue);
    setRootManagedObjectContextForKey(root, key);
    setManagedObjectContextForKey(main, key);
    setPersistentStoreCoordinatorForKey(coordinator, key);
}
