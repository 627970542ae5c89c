// The end of a run (the window closed, SIGINT or SIGTERM, the demonstration done): nothing the
// user did is lost, and the stores are left as single files that can be copied on their own.
#include "app/shell/RizareAppDelegate.h"

#include "app/shell/MainViewController.h"
#include "store/PersistentStore.h"

void RizareAppDelegate::applicationWillTerminate(device::Application&) {
    if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController))
        home->keepWorkoutInProgress();
    BasicCoreDataApplication::applicationWillTerminate();
    store::PersistentStore::closeAll();
}
