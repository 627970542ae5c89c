// What the application delegate does when its store cannot serve it: a damaged file was kept
// aside and a new store began (the user hears of it once the launch has finished), or the store
// cannot be made, opened or written at all, or another program holds a store (the user is told,
// and can only quit).
#include "app/shell/RizareAppDelegate.h"

#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "app/shell/DataFolderAlert.h"
#include "common/ZVLocalization.h"
#include "core/Bundle.h"
#include "core/Crypto.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "store/Context.h"
#include "store/Error.h"
#include "store/PersistentStore.h"
#include "ui/AlertView.h"
#include "ui/Color.h"
#include "ui/View.h"
#include "ui/ViewController.h"

void RizareAppDelegate::persistentStoreWasSetAside(const std::string& keptPath) {
    std::string title =
        localized("Your training history could not be read", "the store of workouts was damaged (title)");
    std::string message =
        core::format(localized("The old file is kept as %@. New workouts are saved in a new history.",
                               "the damaged store was set aside: where the old file is"),
                     keptPath);
    // The store opens in the middle of the launch (or of a fetch): the alert comes after it.
    core::DispatchQueue::main()->async(
        [title, message] { ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show(); });
}

void RizareAppDelegate::addPackagedTrainingsPlansIfNone() {
    if (!_database || _database->numberOfTrainingsPlans().value_or(1) > 0) return;
    const std::string path = storePath();
    const std::optional<std::string> packaged =
        core::Bundle::main()->pathForResource(RizareModel::kName, "sqlite");
    if (!packaged) {
        core::logError(
            "app", "the store %@ holds no training plan, and the package has none: no level can be chosen",
            path);
        return;
    }
    // The package's own file is never opened as a store (which writes): a copy of it is.
    const std::string folder = core::Folders::temporaryDirectory();
    const std::string copy = core::FileSystem::join(folder, "packaged-" + core::uuidString() + ".sqlite");
    std::optional<std::string> bytes = core::FileSystem::readFile(*packaged);
    bool added = false;
    if (bytes && core::FileSystem::createDirectories(folder) &&
        core::FileSystem::writeAtomically(copy, *bytes, 0600)) {
        auto source = store::PersistentStore::create(copy, managedObjectModel());
        added = source->open() && _database->addTrainingsPlansFromContext(store::Context::createRoot(source));
        source->close();
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        core::FileSystem::removeItem(copy + suffix);
    if (added)
        core::logWarning("app", "the store %@ held no training plan; the packaged plans are added to it",
                         path);
    else
        core::logError(
            "app", "the store %@ holds no training plan, and the packaged plans could not be added", path);
}

void RizareAppDelegate::noteStoreProblem(const core::Error& openError) {
    if (store::storeErrorCode(openError) != store::ErrorCode::InUse)
        return noteStoreProblem(openError.message);
    auto text = [&openError](const char* key) {
        auto it = openError.userInfo.find(key);
        return it == openError.userInfo.end() ? std::string() : it->second.stringOr("");
    };
    const std::string file = text(store::kInUseFileKey);
    const std::string holder = text(store::kInUseHolderKey);
    _storeHeldElsewhere =
        StoreHeldElsewhere{file, text(store::kInUseProgramKey), text(store::kInUseProcessKey)};
    _storeProblem = core::Folders::Problem{file, "it is in use by another program" +
                                                     (holder.empty() ? "" : " (" + holder + ")") +
                                                     "; close that program, then start again"};
    // The store has said so in the log.
    // The launch stops here and nothing reaches the store any more.
    _database.reset();
}

void RizareAppDelegate::noteStoreProblem(const std::string& reason) {
    _storeProblem = core::Folders::Problem{applicationDocumentsDirectory(), reason};
    core::logError("app", "the store %@ cannot be used: %@", storePath(), reason);
    // The launch stops here and nothing reaches the store any more.
    _database.reset();
}

std::string RizareAppDelegate::storeWriteFailure() {
    auto store = persistentStoreCoordinator();
    std::optional<core::Error> error = store ? store->lastWriteError() : std::nullopt;
    return error ? error->message : std::string("the store refused to save");
}

void RizareAppDelegate::showStoreProblem() {
    auto empty = ui::ViewController::create();
    empty->view()->setBackgroundColor(ui::Color(37.0 / 255, 37.0 / 255, 41.0 / 255, 1));
    switchToViewController(empty);
    // Quitting ends the main loop; whoever turns it ends the run.
    auto quit = [] { core::RunLoop::main().stop(); };
    if (_storeHeldElsewhere)
        return DataFolderAlert::showStoreInUse(_storeHeldElsewhere->file, _storeHeldElsewhere->program,
                                               _storeHeldElsewhere->process, quit);
    DataFolderAlert::show(_storeProblem->folder, _storeProblem->reason, quit);
}
