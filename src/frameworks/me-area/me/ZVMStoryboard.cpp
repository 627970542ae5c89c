/*
 * Loads a storyboard, picks one screen out of it by identifier and postpones the use of its view.
 * The lookup moves a view that came with the layout out of the controller and into
 * ZVMStoryboardScreen, and loadView puts it back once. A failed load, an unknown identifier and an
 * object that is no view controller all end in a log entry and null, so callers must check the
 * result.
 */
#include "frameworks/me-area/me/ZVMStoryboard.h"

#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMSocialSettingsViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "device/Device.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVMStoryboardScreen, "ZVMStoryboardScreen")

void ZVMStoryboardScreen::registerMembers(ui::ClassBuilder<ZVMStoryboardScreen>&) {}

void ZVMStoryboardScreen::loadView() {
    if (_storyboardView) {
        setView(std::move(_storyboardView));
        // Leaves the member empty however setView takes its argument, so a second loadView falls
        // through to the base class.
        _storyboardView.reset();
        return;
    }
    ui::ViewController::loadView();
}

std::string ZVMStoryboard::storyboardNameForDevice() {
    return device::Device::current().userInterfaceIdiom() == device::UserInterfaceIdiom::Pad
               ? kTabletStoryboard
               : kPhoneStoryboard;
}

std::shared_ptr<ui::ViewController>
ZVMStoryboard::instantiateViewControllerWithIdentifier(const std::string& storyboard,
                                                       const std::string& identifier) {
    // The storyboards name their screens' classes only there.
    (void)ZVMeViewController::staticClassInfo();
    (void)ZVMNotLoggedInViewController::staticClassInfo();
    (void)ZVMSocialSettingsViewController::staticClassInfo();
    (void)ZVMUserSettingsViewController::staticClassInfo();
    ui::Layout::Result result = ui::Layout::load(storyboard);
    if (!result) {
        ui::Layout::logError(result.error);
        return nullptr;
    }
    auto found = result.objectsById.find(identifier);
    // A missing id and an object of another type both become null here and share the error below.
    auto controller = found == result.objectsById.end()
                          ? nullptr
                          : std::dynamic_pointer_cast<ui::ViewController>(found->second);
    if (!controller) {
        ui::Layout::logError("storyboard \"" + storyboard + "\" has no screen \"" + identifier + "\"");
        return nullptr;
    }
    if (auto screen = std::dynamic_pointer_cast<ZVMStoryboardScreen>(controller)) {
        if (auto view = screen->viewIfLoaded()) {
            // The local pointer keeps the view alive while the controller lets go of it. If the
            // view stayed set, the screen would already count as loaded and loadView would not
            // run.
            screen->setView(nullptr);
            screen->setStoryboardView(view);
        }
    }
    return controller;
}
