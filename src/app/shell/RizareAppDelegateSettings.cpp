// The application delegate and the settings screen: showing it, closing it, and logging out
// from it.
#include "app/shell/RizareAppDelegate.h"

#include "app/shell/SettingsViewController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

// Each call builds a new settings screen inside its own navigation controller, which is then
// presented over the window's root. The finish delegate set here brings the screen's end back to
// this class, which dismisses it and, if a login is wanted, makes the login flow the new root.
std::shared_ptr<ui::NavigationController> RizareAppDelegate::settingsNavigationController() {
    auto settings = SettingsViewController::loadFromNib();
    settings->setFinishDelegate(std::static_pointer_cast<SettingsViewControllerDelegate>(shared_from_this()));
    auto navigation = ui::NavigationController::create(settings);
    navigation->navigationBar()->setTranslucent(false);
    return navigation;
}

void RizareAppDelegate::meModuleSettingsButtonPressed(ZVMeModule&) {
    auto root = window() ? window()->rootViewController() : nullptr;
    if (root) root->presentViewController(settingsNavigationController(), true);
}

void RizareAppDelegate::settingsViewControllerDidFinishShouldShowLogin(SettingsViewController& controller,
                                                                       bool showLogin) {
    // The navigation controller is what was presented, so it is the one asked for its presenter;
    // settings shown without one are asked themselves.
    std::shared_ptr<ui::ViewController> shown = controller.navigationController();
    if (!shown) shown = controller.sharedAs<ui::ViewController>();
    auto presenting = shown->presentingViewController();
    if (!presenting && window()) presenting = window()->rootViewController();
    // With no presenter and no root, a requested login is dropped too.
    if (!presenting) return;
    if (!showLogin) {
        presenting->dismissViewControllerAnimated(true);
        return;
    }
    // Once the settings are gone the Me module's login flow replaces the tabs at once.
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    // The root is swapped only in the completion, so it is not replaced while it still presents
    // the settings.
    presenting->dismissViewControllerAnimated(false, [weakSelf] {
        auto self = weakSelf.lock();
        if (self && self->_meModule && self->window())
            self->window()->setRootViewController(self->_meModule->loginViewController());
    });
}

void RizareAppDelegate::logout() {
    if (_meModule) _meModule->logoutUser();
}
