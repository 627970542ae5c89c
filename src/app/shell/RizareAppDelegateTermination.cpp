// The end of a run (the window closed, SIGINT or SIGTERM, the demonstration done): nothing the
// user did is lost, and the stores are left as single files that can be copied on their own.
// What the store refused meanwhile is kept for the end to tell: the window said so once, but
// whoever started the run reads only its console and its status.
#include "app/shell/RizareAppDelegate.h"

#include "app/shell/MainViewController.h"
#include "store/PersistentStore.h"

#include <string>

void RizareAppDelegate::applicationWillTerminate(device::Application&) {
    if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController))
        home->keepWorkoutInProgress();
    BasicCoreDataApplication::applicationWillTerminate();
    store::PersistentStore::closeAll();
}

void RizareAppDelegate::saveContextWasRefused(const core::Error& error) {
    if (!_launchFinished) return;
    if (!_notStored) _notStored = NotStored{};
    _notStored->reason = refusedWriteText(error.message);
}

void RizareAppDelegate::noteWorkoutNotStored() {
    if (!_notStored) _notStored = NotStored{};
    ++_notStored->workouts;
    // The store's own word on its last write: the save refused, or a row it would not give the
    // workout before any save.
    _notStored->reason = refusedWriteText(storeWriteFailure());
}

std::string RizareAppDelegate::refusedWriteText(const std::string& why) const {
    const std::string path = storePath();
    const std::string reason = why.empty() ? std::string("the store refused to save") : why;
    // Most of the store's reasons name its file ("cannot save into <path>: ..."); SQLite's own
    // ("database or disk is full") do not.
    return reason.find(path) != std::string::npos ? reason : path + ": " + reason;
}
