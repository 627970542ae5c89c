// ZVDatabase: the one-time migration of the legacy single store into the per-class stores.
#include "frameworks/me-area/libs/database/ZVDatabase.h"

#include "frameworks/me-area/libs/database/ManagedObjectContextZVDatabase.h"
#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUserGamificationAwareInfo.h"

#include "core/Bundle.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "store/Context.h"
#include "store/EmptyStore.h"
#include "store/PersistentStore.h"

#include <string_view>

namespace {

constexpr char kMigrationLog[] = "ZVDatabase";
constexpr char kMigrationCompletedKey[] = "migration/rizare";
constexpr char kCurrentUserKey[] = "user/localId";
constexpr char kMigrationErrorDomain[] = "ZVDatabaseMigration";

// Legacy entities and the legacy user's secrets, which the new user keeps in the secret store.
constexpr char kLegacyUserEntity[] = "ZVCoreDataUser";
constexpr char kLegacyItemEntity[] = "ZVMCoreDataGamificationData";
constexpr char kLegacyPassword[] = "password";
constexpr char kLegacyFacebookAccessToken[] = "facebookAccessToken";

bool fail(core::Error* error, int64_t code, std::string message) {
    core::logError(kMigrationLog, "legacy migration not done: %@", message);
    if (error) {
        error->domain = kMigrationErrorDomain;
        error->code = code;
        error->message = std::move(message);
    }
    return false;
}

// Sets the values of the attributes that the object's entity has; the others are left out.
void setValues(const std::shared_ptr<store::Object>& object, const core::Dictionary& values) {
    for (const auto& [key, value] : values) {
        if (object->entity().attribute(key)) object->setValue(key, value);
    }
}

// The legacy store is named by its file URL ("file://" and the path, as the launch writes it);
// a plain path serves as well.
std::string localPath(const std::string& fileURLOrPath) {
    constexpr std::string_view scheme = "file://";
    if (fileURLOrPath.compare(0, scheme.size(), scheme) == 0) return fileURLOrPath.substr(scheme.size());
    return fileURLOrPath;
}

std::optional<std::string> text(const core::Dictionary& values, const char* key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const std::string* s = it->second.asString()) return *s;
    return std::nullopt;
}

} // namespace

bool ZVDatabase::isRizareDatabaseMigrationCompleted() {
    return core::UserDefaults::standard().boolForKey(kMigrationCompletedKey);
}

void ZVDatabase::setRizareDatabaseMigrationCompleted() {
    auto& defaults = core::UserDefaults::standard();
    defaults.setBoolForKey(true, kMigrationCompletedKey);
    defaults.synchronize();
}

std::string ZVDatabase::userDefaultsKeyForCurrentUser() {
    return kCurrentUserKey;
}

std::shared_ptr<store::PersistentStore>
ZVDatabase::persistentStoreCoordinatorWithManagedObjectModelSqliteFilePath(
    std::shared_ptr<const store::Model> model, const std::string& sqliteFilePath) {
    if (!model || sqliteFilePath.empty()) return nullptr;
    auto coordinator = store::PersistentStore::create(sqliteFilePath, std::move(model));
    coordinator->open();
    return coordinator;
}

core::Dictionary
ZVDatabase::dictionaryWithValuesForManagedObjectInContext(const std::shared_ptr<store::Object>& object,
                                                          const std::shared_ptr<store::Context>& context) {
    core::Dictionary values;
    if (!object) return values;
    auto read = [&] { values = object->attributeValues(); };
    if (context)
        context->performBlockAndWait(read);
    else
        read();
    return values;
}

bool ZVDatabase::migrateRizaReDatabaseStackWithManagedObjectModelsInBundleWithNameSqliteFilePath(
    const std::string& bundleName, const std::string& sqliteFileURL, core::Error* error) {
    const std::string sqliteFilePath = localPath(sqliteFileURL);
    const std::vector<const ZVDatabaseClass*> targets{&ZVDatabaseUser::databaseClass(),
                                                      &ZVDatabaseGamificationData::databaseClass(),
                                                      &ZVDatabaseUserGamificationAwareInfo::databaseClass()};
    setupDatabaseStackWithDatabaseClasses(targets);
    for (const ZVDatabaseClass* cls : targets) {
        if (!PersistentStoreCoordinatorZVDatabase::ZV_storeCoordinatorForDatabase(*cls))
            return fail(error, 1, std::string("no store for ") + cls->className());
    }
    if (bundleName.empty() || sqliteFilePath.empty())
        return fail(error, 1, "no model bundle or no legacy store given");

    std::string reason;
    auto model = ZVDatabaseModelFile::mergedModelInBundleNamed(*core::Bundle::main(), bundleName, &reason);
    if (!model) return fail(error, 2, "no legacy model: " + reason);
    // Opening a missing or empty file would make a new, empty store and mark the migration done
    // for nothing.
    if (store::holdsNoStore(sqliteFilePath)) return fail(error, 3, "no legacy store at " + sqliteFilePath);
    auto coordinator = persistentStoreCoordinatorWithManagedObjectModelSqliteFilePath(model, sqliteFilePath);
    core::Error storeError;
    if (!coordinator || !coordinator->open(&storeError))
        return fail(error, 3, "the legacy store cannot be opened: " + storeError.description());
    auto legacyContext = store::Context::createRoot(coordinator, store::Context::Concurrency::PrivateQueue);

    std::vector<std::shared_ptr<store::Object>> legacyUsers;
    legacyContext->performBlockAndWait(
        [&] { legacyUsers = legacyContext->fetch(store::FetchRequest(kLegacyUserEntity), &storeError); });
    if (legacyUsers.empty() && storeError.code != 0)
        return fail(error, 4, "the legacy users cannot be read: " + storeError.description());

    // A migration that stops half-way takes back the records it made so far, so that no later
    // save of these contexts stores a part of it; the next start tries again.
    auto abandon = [&targets](core::Error* error, int64_t code, std::string message) {
        for (const ZVDatabaseClass* cls : targets) {
            if (auto context =
                    ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(*cls))
                context->performBlockAndWait([&context] { context->rollback(); });
        }
        return fail(error, code, std::move(message));
    };
    auto& defaults = core::UserDefaults::standard();
    std::optional<std::string> currentUserNewId;
    for (const auto& legacyObject : legacyUsers) {
        auto legacyUser = ZVDatabaseUser::databaseObjectWithCoreDataObject(legacyObject);
        auto newUser = ZVDatabaseUser::createEntity();
        if (!newUser) return abandon(error, 5, "no user record can be created");
        const core::Dictionary values =
            dictionaryWithValuesForManagedObjectInContext(legacyObject, legacyContext);
        setValues(newUser->persistentObject(), values);
        newUser->setPassword(text(values, kLegacyPassword));
        newUser->setFacebookAccessToken(text(values, kLegacyFacebookAccessToken));
        newUser->setLastGamificationDataUpdatedAt(legacyUser->lastGamificationDataUpdatedAt());

        const std::string legacyId = legacyUser->objectId();
        const std::string newId = newUser->objectId();
        std::vector<std::shared_ptr<store::Object>> legacyItems;
        legacyContext->performBlockAndWait([&] {
            legacyItems = legacyContext->fetch(
                store::FetchRequest(kLegacyItemEntity, store::Predicate::equal("userId", legacyId)),
                &storeError);
        });
        for (const auto& legacyItem : legacyItems) {
            auto item = ZVDatabaseGamificationData::createEntity();
            if (!item) return abandon(error, 5, "no gamification record can be created");
            setValues(item->persistentObject(),
                      dictionaryWithValuesForManagedObjectInContext(legacyItem, legacyContext));
            // The item values, a relationship, stay behind.
            item->persistentObject()->setString("userId", newId);
        }
        if (defaults.stringForKey(kCurrentUserKey) == legacyId) currentUserNewId = newId;
    }

    // Done only when all three stores hold what was copied. The users go last: a start that
    // tries again after a failure finds no migrated user to copy a second time.
    for (const ZVDatabaseClass* cls : {targets[1], targets[2], targets[0]}) {
        auto context = ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(*cls);
        core::Error saveError;
        if (!context) return abandon(error, 6, std::string("no store for ") + cls->className());
        bool saved = false;
        context->performBlockAndWait(
            [&] { saved = ZVDatabaseObject::saveContextChain(context, &saveError); });
        if (!saved)
            return abandon(error, 6,
                           std::string("the records of ") + cls->className() +
                               " cannot be saved: " + saveError.description());
    }
    // The current user's id moves to its new record only once that record is stored.
    if (currentUserNewId) defaults.setObjectForKey(core::Value(*currentUserNewId), kCurrentUserKey);
    setRizareDatabaseMigrationCompleted();
    core::logInfo(kMigrationLog, "legacy migration: %@ users", static_cast<long long>(legacyUsers.size()));
    return true;
}
