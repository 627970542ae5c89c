#include "common/BasicCoreDataApplication.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "store/Context.h"
#include "store/DamagedStore.h"
#include "store/EmptyStore.h"
#include "store/Error.h"
#include "store/PersistentStore.h"

#include <cassert>
#include <utility>

BasicCoreDataApplication::BasicCoreDataApplication() = default;

BasicCoreDataApplication::~BasicCoreDataApplication() = default;

std::shared_ptr<store::Context> BasicCoreDataApplication::managedObjectContext() {
    assert(core::RunLoop::isMainThread() && "the application store is used on the main thread only");
    if (_managedObjectContext) return _managedObjectContext;
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) return nullptr;
    _managedObjectContext = store::Context::createRoot(coordinator, store::Context::Concurrency::MainQueue);
    return _managedObjectContext;
}

std::shared_ptr<const store::Model> BasicCoreDataApplication::managedObjectModel() {
    if (!_managedObjectModel) {
        if (auto name = dataModelName()) _managedObjectModel = compiledModelNamed(*name);
    }
    return _managedObjectModel;
}

std::shared_ptr<store::PersistentStore> BasicCoreDataApplication::persistentStoreCoordinator() {
    if (_persistentStoreCoordinator) return _persistentStoreCoordinator;
    auto model = managedObjectModel();
    if (!model) return nullptr;
    // Opening also brings a store of an older model version up to this one. A store that
    // cannot be opened for another reason than damage is left as it is; the next access tries
    // again.
    // A store that another program held is tried again as it is: stores opened together may
    // have opened it since (store/OpeningTogether.h).
    auto coordinator = _storeInUse ? std::exchange(_storeInUse, nullptr)
                                   : store::PersistentStore::create(storePath(), model);
    core::Error error;
    if (!coordinator->open(&error)) {
        _storeOpenError = error;
        if (store::storeErrorCode(error) == store::ErrorCode::InUse) _storeInUse = coordinator;
        if (!store::isDamagedStoreError(error)) return nullptr;
        coordinator = nullptr; // closes the damaged file before it moves
        auto kept = store::setAsideDamagedStore(storePath(), core::Date::now(), &error);
        if (!kept) {
            core::logError("", "%@", error.message);
            _storeOpenError = error;
            return nullptr;
        }
        core::logWarning("", "the store %@ could not be read; it is kept as %@ and a new one begins",
                         storePath(), *kept);
        _setAsideStorePaths.push_back(*kept);
        if (!setupInitialDatabaseIfNotExists(&error)) {
            _storeOpenError = error;
            return nullptr;
        }
        coordinator = store::PersistentStore::create(storePath(), model);
        if (!coordinator->open(&error)) {
            _storeOpenError = error;
            return nullptr;
        }
        _storeOpenError.reset();
        _persistentStoreCoordinator = std::move(coordinator);
        persistentStoreWasSetAside(*kept);
        return _persistentStoreCoordinator;
    }
    _storeOpenError.reset();
    _persistentStoreCoordinator = std::move(coordinator);
    return _persistentStoreCoordinator;
}

std::optional<std::string> BasicCoreDataApplication::dataModelName() const {
    core::logError("", "abstract method: BasicCoreDataApplication.dataModelName");
    return std::nullopt;
}

std::shared_ptr<const store::Model> BasicCoreDataApplication::compiledModelNamed(const std::string&) const {
    return nullptr;
}

std::string BasicCoreDataApplication::storeName() const {
    return dataModelName().value_or("") + ".sqlite";
}

std::string BasicCoreDataApplication::applicationDocumentsDirectory() {
    return core::Folders::documentsDirectory();
}

std::string BasicCoreDataApplication::storePath() const {
    return core::FileSystem::join(applicationDocumentsDirectory(), storeName());
}

std::string BasicCoreDataApplication::storeUrl() const {
    return "file://" + storePath();
}

bool BasicCoreDataApplication::setupInitialDatabaseIfNotExists(core::Error* error) {
    const std::string path = storePath();
    // A file that holds nothing (0 bytes, as a shell leaves it that was asked about a store not
    // there; 1 byte; a database without tables) holds no store: begun as one it would get the
    // tables without the plans, for good.
    std::string held;
    const store::StoreFileState state = store::storeFileState(path, &held);
    if (state != store::StoreFileState::Missing && state != store::StoreFileState::Empty) return true;
    auto name = dataModelName();
    if (!name) return true;
    auto packaged = core::Bundle::main()->pathForResource(*name, "sqlite");
    if (!packaged) return true;
    std::string reason;
    std::optional<std::string> bytes = core::FileSystem::readFile(*packaged);
    if (!bytes) reason = "the packaged store " + *packaged + " cannot be read";
    if (bytes && state == store::StoreFileState::Empty) {
        if (store::replaceEmptyStoreFile(path, *bytes, &reason)) {
            core::logWarning("", "the store %@ was %@; the packaged store takes its place", path, held);
            return true;
        }
        // Written meanwhile by someone else: opening tells what it holds now.
        if (store::storeFileState(path) != store::StoreFileState::Empty) return true;
    } else if (bytes) {
        // Journals left by a store file that was removed while a run had it open would be read
        // as the copy's own.
        store::PersistentStore::removeJournalsWithoutStore(path);
        // A copy cut short (a full disk) would be taken for a damaged store at the next start.
        if (core::FileSystem::writeAtomically(path, *bytes, 0600, &reason)) return true;
    }
    core::logError("", "the store %@ could not be made: %@", path, reason);
    if (error) *error = store::makeError(store::ErrorCode::StoreUnavailable, reason);
    return false;
}

bool BasicCoreDataApplication::saveContext(core::Error* error) {
    if (!_managedObjectContext || !_managedObjectContext->hasChanges()) return true;
    core::Error failure;
    if (_managedObjectContext->save(&failure)) return true;
    core::logError("", "error in saveContext: %@", failure.description());
    rollbackContext();
    saveContextWasRefused(failure);
    if (error) *error = std::move(failure);
    return false;
}

void BasicCoreDataApplication::rollbackContext() {
    if (_managedObjectContext) _managedObjectContext->rollback();
}

bool BasicCoreDataApplication::deleteAllInstancesOfEntity(const std::string& entityName) {
    auto model = managedObjectModel();
    if (!model || !model->entity(entityName)) {
        core::logError("", "could not find entity %@", entityName);
        return false;
    }
    auto context = managedObjectContext();
    if (!context) {
        core::logError("", "store unavailable: rows of %@ not deleted", entityName);
        return false;
    }
    store::FetchRequest request(entityName);
    request.loadValues = false;
    core::Error error;
    auto rows = context->fetch(request, &error);
    if (!error.domain.empty()) {
        core::logError("", "%@", error.description());
        return false;
    }
    for (const auto& row : rows) {
        if (!context->deleteObject(row, &error)) {
            core::logError("", "%@", error.description());
            rollbackContext();
            return false;
        }
    }
    return saveContext();
}

void BasicCoreDataApplication::applicationWillTerminate() {
    // Every write saves at once; this catches what a screen changed without saving. A failure
    // is logged and there is nobody left to tell.
    (void)saveContext();
}

void BasicCoreDataApplication::setWindow(std::shared_ptr<ui::Window> window) {
    _window = std::move(window);
}
