#pragma once
#include "ui/NavigationController.h"

#include <memory>

// The navigation stack of every part of the login flow. Its status bar and orientation follow
// the application's stacks: light status bar, and the screen on top decides the orientation.
class ZVUINavigationController : public ui::NavigationController {
    UI_OBJECT(ZVUINavigationController, ui::NavigationController)

public:
    static std::shared_ptr<ZVUINavigationController> create(const std::shared_ptr<ui::ViewController>& root);

    ui::StatusBarStyle preferredStatusBarStyle() const override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;
};
