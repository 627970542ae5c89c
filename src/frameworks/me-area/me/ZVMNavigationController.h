#pragma once
#include "ui/NavigationController.h"

#include <memory>

// The Me tab's navigation stack: an opaque bar under the light status bar, as every navigation
// stack of the application.
class ZVMNavigationController : public ui::NavigationController {
    UI_OBJECT(ZVMNavigationController, ui::NavigationController)

public:
    static std::shared_ptr<ZVMNavigationController> create(const std::shared_ptr<ui::ViewController>& root);
    ui::StatusBarStyle preferredStatusBarStyle() const override;
};
