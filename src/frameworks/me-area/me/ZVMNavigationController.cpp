/*
 * Builds a navigation stack with an opaque bar around an optional root screen, and takes its
 * status bar style from the helper NavigationControllerBarStyle.
 */
#include "frameworks/me-area/me/ZVMNavigationController.h"

#include "frameworks/widgets/ViewControllers/NavigationControllerBarStyle.h"

#include "ui/NavigationBar.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVMNavigationController, "ZVMNavigationController")

void ZVMNavigationController::registerMembers(ui::ClassBuilder<ZVMNavigationController>&) {}

std::shared_ptr<ZVMNavigationController>
ZVMNavigationController::create(const std::shared_ptr<ui::ViewController>& root) {
    auto controller = std::make_shared<ZVMNavigationController>();
    controller->navigationBar()->setTranslucent(false);
    // The root goes in without animation, as it is the starting content; a null root leaves the
    // stack empty for a later push.
    if (root) controller->pushViewController(root, false);
    return controller;
}

ui::StatusBarStyle ZVMNavigationController::preferredStatusBarStyle() const {
    return NavigationControllerBarStyle::preferredStatusBarStyle(*this);
}
