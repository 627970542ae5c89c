#pragma once
#include "core/Error.h"
#include "core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVDatabaseClass;

namespace store {
class Context;
class Model;
class Object;
class PersistentStore;
} // namespace store

// The registry of the per-class database: for every model that a record class names, one
// store file (the "coordinator"), one root context that writes to it and one main-queue
// context for the main thread, child of the root. Other threads get a child context of the
// main context each (ManagedObjectContextZVDatabase). Stacks are set up on the main thread
// at start-up and live until the process ends.
//
// Models are resources of the application package ("models/<name>.momd", see
// ZVDatabaseModelFile). A model's store file is named after the store name its model file
// gives, else after the entity class of the first record class registered with it, with
// ".sqlite" appended. It lies in the documents folder when a file of that name is already
// there (a file that holds nothing, which is no store, does not count), otherwise in
// "<application support>/<bundle name>/".
class ZVDatabase {
public:
    // Sets up the stack of each class's model, in list order, unless the model has one.
    static void setupDatabaseStackWithDatabaseClasses(const std::vector<const ZVDatabaseClass*>& classes);

    // The registries, keyed by model base name.
    static void setRootManagedObjectContextForKey(std::shared_ptr<store::Context> context,
                                                  const std::string& key);
    static std::shared_ptr<store::Context> rootManagedObjectContextForKey(const std::string& key);
    static void setManagedObjectContextForKey(std::shared_ptr<store::Context> context,
                                              const std::string& key);
    static std::shared_ptr<store::Context> managedObjectContextForKey(const std::string& key);
    static void setPersistentStoreCoordinatorForKey(std::shared_ptr<store::PersistentStore> coordinator,
                                                    const std::string& key);
    static std::shared_ptr<store::PersistentStore> persistentStoreCoordinatorForKey(const std::string& key);

    // Whether the class's store is open (opening it once more when it is not): false when its
    // stack was never set up or its file cannot be opened. Records of a class without an open
    // store can be neither found nor stored.
    static bool isStoreOpenForDatabaseClass(const ZVDatabaseClass& cls);

    // Where a store file of this name lives (see above); creates the application-support
    // subfolder when the file is not in the documents folder.
    static std::string sqliteFilePathForFileName(const std::string& fileName);
    // The application-support subfolder of the stores that are not in the documents folder;
    // creates nothing.
    static std::string sqliteFolder();

    // Forgets every stack, so that the next set-up opens the stores anew (tests, which give
    // each case a data root of its own). Per-thread contexts of forgotten stacks are
    // replaced on their next use.
    static void tearDownAllStacks();

    // The legacy migration: the users of the old single store, with their gamification
    // items, become records of the per-class stores.
    static constexpr char kLegacyStoreFileName[] = "rizareapp.sqlite";
    static constexpr char kLegacyModelBundleName[] = "rizare-legacy";

    // The user-defaults flag "migration/rizare".
    static bool isRizareDatabaseMigrationCompleted();
    // Copies every legacy user into a new user record (attributes, secrets into the secret
    // store, a gamification sync record) and the user's legacy gamification items into new
    // item records tied to it, saves the three stores, rewrites "user/localId" when it named a
    // migrated user, and then sets the flag. False, with the reason logged and in *error,
    // when the model bundle cannot be loaded, the legacy store cannot be opened or read, or a
    // store cannot be saved: the flag then stays unset and the next start tries again. The
    // legacy store is given by its file URL ("file://" and the path) or by its path.
    static bool migrateRizaReDatabaseStackWithManagedObjectModelsInBundleWithNameSqliteFilePath(
        const std::string& bundleName, const std::string& sqliteFileURL, core::Error* error = nullptr);
    static void setRizareDatabaseMigrationCompleted();
    // A store for the model at the file, opened; a store that cannot be opened is returned all
    // the same (ask isOpen()). Null without a model or a path.
    static std::shared_ptr<store::PersistentStore>
    persistentStoreCoordinatorWithManagedObjectModelSqliteFilePath(std::shared_ptr<const store::Model> model,
                                                                   const std::string& sqliteFilePath);
    // Every attribute of the object by name, read on the context's queue (empty ones as null).
    static core::Dictionary
    dictionaryWithValuesForManagedObjectInContext(const std::shared_ptr<store::Object>& object,
                                                  const std::shared_ptr<store::Context>& context);
    // "user/localId": the object id of the current account user.
    static std::string userDefaultsKeyForCurrentUser();

private:
    static void setupSQLiteDatabaseForDatabaseClass(const ZVDatabaseClass& cls);
};
