#pragma once
#include "core/Error.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {
class Context;
class Model;
class PersistentStore;
} // namespace store
namespace ui {
class Window;
}

// The base of the application delegate: owns the application's object store (model, store
// file, the one context) and the window. The store file lives in the documents folder and is
// copied once from the application package on first launch.
//
// The stack is built on first use. A store file that is not a readable store (damaged bytes)
// is kept aside untouched under a dated name (store/DamagedStore.h) and a new store begins in
// its place, from the packaged one, so that the next workout is saved;
// persistentStoreWasSetAside() tells the application. When the store cannot be opened for
// another reason the stack stays unavailable: no context, fetches find nothing, and every
// later access tries again. Main thread only.
class BasicCoreDataApplication {
public:
    virtual ~BasicCoreDataApplication();

    // The single context, bound to the store; none while the store is unavailable.
    std::shared_ptr<store::Context> managedObjectContext();
    // The model named by dataModelName(); none when no such model is compiled in.
    std::shared_ptr<const store::Model> managedObjectModel();
    // The opened store file; none when it cannot be opened (tried again on the next call).
    std::shared_ptr<store::PersistentStore> persistentStoreCoordinator();

    // The model's name, supplied by the application.
    virtual std::optional<std::string> dataModelName() const;
    // dataModelName() with ".sqlite" appended.
    std::string storeName() const;
    static std::string applicationDocumentsDirectory();
    std::string storePath() const;
    // storePath() as a "file://" URL.
    std::string storeUrl() const;

    // Copies the packaged store (resource named after the model, type "sqlite") to storePath()
    // when no file is there yet, or only one that holds nothing (store/EmptyStore.h: 0 or 1
    // byte, a database without tables, with no journal holding anything), which the copy
    // replaces (one line says so). Any other file is never replaced. The copy is whole or not
    // there: false, with the reason (the system's: "No space left on device") in *error,
    // when the package has a store that could not be copied. Without a packaged store the
    // store starts empty.
    bool setupInitialDatabaseIfNotExists(core::Error* error = nullptr);
    // Saves the context when it exists and has changes (true when there is nothing to save).
    // False when the save failed: the reason is logged and put in *error, and the context is
    // rolled back to what the store holds, so that nothing of the refused write stays behind
    // for the next save to carry in.
    [[nodiscard]] bool saveContext(core::Error* error = nullptr);
    // Throws the context's unsaved changes away (see saveContext).
    void rollbackContext();
    // Deletes every row of the entity, then saves. False when the entity is unknown, the
    // store is unavailable or the save failed (then nothing is deleted).
    [[nodiscard]] bool deleteAllInstancesOfEntity(const std::string& entityName);
    void applicationWillTerminate();

    const std::shared_ptr<ui::Window>& window() const { return _window; }
    void setWindow(std::shared_ptr<ui::Window> window);

    // The damaged store files kept aside in this run (their new paths).
    const std::vector<std::string>& setAsideStorePaths() const { return _setAsideStorePaths; }
    // Why the store could not be opened at the last try; none once it is open.
    const std::optional<core::Error>& storeOpenError() const { return _storeOpenError; }

protected:
    BasicCoreDataApplication();
    // A damaged store file was kept aside at keptPath and a new store opened in its place.
    virtual void persistentStoreWasSetAside(const std::string& keptPath) { (void)keptPath; }
    // saveContext() failed for this reason: what it was to write is not in the store.
    virtual void saveContextWasRefused(const core::Error& error) { (void)error; }
    // Models are built in code rather than loaded from a file: the application hands out the
    // model of a name (the same object on every call), or none for a name it does not know.
    virtual std::shared_ptr<const store::Model> compiledModelNamed(const std::string& name) const;

private:
    std::shared_ptr<ui::Window> _window;
    std::shared_ptr<const store::Model> _managedObjectModel;
    std::shared_ptr<store::PersistentStore> _persistentStoreCoordinator;
    // The store made at the last access, which another program held: the next one tries it.
    std::shared_ptr<store::PersistentStore> _storeInUse;
    std::shared_ptr<store::Context> _managedObjectContext;
    std::vector<std::string> _setAsideStorePaths;
    std::optional<core::Error> _storeOpenError;
};
