// The tutorial overlay before a user's first workout. Kept apart from the other start steps:
// it needs only the overlay, the window and the store's save.
#include "app/shell/MainViewController.h"

#include "app/framework/FrameworkManager.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/workout/TutorialViewController.h"
#include "core/Log.h"
#include "ui/Window.h"

void MainViewController::showTutorialBefore(const std::shared_ptr<WorkoutViewController>& screen) {
    // One tutorial at a time: the one shown, or fading out on its way to its workout, is the
    // one this start meant.
    if (_tutorialController && _tutorialController->viewIfLoaded() &&
        _tutorialController->viewIfLoaded()->window())
        return;
    _tutorialController = TutorialViewController::loadFromNib();
    auto weak = weakAs<MainViewController>();
    _tutorialController->setOkButtonBlock([weak, screen] {
        auto self = weak.lock();
        if (!self) return;
        auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
        user.setTutorialShown(true);
        // The flag only spares the user a screen he has seen. When the store cannot keep it,
        // the tutorial comes once more next time, and this training starts all the same.
        if (auto d = app(); d && !d->saveContext())
            core::logError("", "the tutorial could not be marked as shown; the training starts all the same");
        self->presentWorkoutScreen(screen);
    });
    std::shared_ptr<ui::View> host;
    if (auto window = view()->window(); window && window->rootViewController())
        host = window->rootViewController()->view();
    _tutorialController->showInView(host ? host : view());
}
