#pragma once
#include "ui/StatusBar.h"

namespace ui {
class NavigationController;
}

// Every navigation stack of the application has the light status bar.
struct NavigationControllerBarStyle {
    static ui::StatusBarStyle preferredStatusBarStyle(const ui::NavigationController& controller);
};
