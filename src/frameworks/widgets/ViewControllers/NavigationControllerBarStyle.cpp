/*
 * Answers with light status bar content, whichever navigation controller is passed.
 */
#include "frameworks/widgets/ViewControllers/NavigationControllerBarStyle.h"

ui::StatusBarStyle NavigationControllerBarStyle::preferredStatusBarStyle(const ui::NavigationController&) {
    return ui::StatusBarStyle::LightContent;
}
