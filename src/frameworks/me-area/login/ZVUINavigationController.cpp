/*
 * Keeps a stack of screens and passes the rotation questions on to the screen on top, while the
 * status bar style comes from NavigationControllerBarStyle.
 */
#include "frameworks/me-area/login/ZVUINavigationController.h"

#include "frameworks/widgets/ViewControllers/NavigationControllerBarStyle.h"

#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVUINavigationController, "ZVUINavigationController")

void ZVUINavigationController::registerMembers(ui::ClassBuilder<ZVUINavigationController>&) {}

std::shared_ptr<ZVUINavigationController>
ZVUINavigationController::create(const std::shared_ptr<ui::ViewController>& root) {
    auto controller = std::make_shared<ZVUINavigationController>();
    // A null root gives an empty stack, so the two rotation methods below need an answer of their
    // own for having no top screen. The first screen is pushed without animation.
    if (root) controller->pushViewController(root, false);
    return controller;
}

ui::StatusBarStyle ZVUINavigationController::preferredStatusBarStyle() const {
    return NavigationControllerBarStyle::preferredStatusBarStyle(*this);
}

unsigned ZVUINavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations()
               : ui::NavigationController::supportedInterfaceOrientations();
}

bool ZVUINavigationController::shouldAutorotate() const {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : true;
}
