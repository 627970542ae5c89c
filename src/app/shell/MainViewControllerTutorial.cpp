// The tutorial overlay before a user's first workout. Kept apart from the other start steps:
// it needs only the overlay and the window, not the application delegate.
#include "app/shell/MainViewController.h"

#include "app/workout/TutorialViewController.h"
#include "ui/Window.h"

void MainViewController::showTutorialThen(std::function<void()> confirmed) {
    _tutorialController = TutorialViewController::loadFromNib();
    _tutorialController->setOkButtonBlock(std::move(confirmed));
    std::shared_ptr<ui::View> host;
    if (auto window = view()->window(); window && window->rootViewController())
        host = window->rootViewController()->view();
    _tutorialController->showInView(host ? host : view());
}
