#pragma once
#include <memory>

namespace ui {
class ViewController;
}

namespace host {

// A screen that shows the toolkit at work while the application's own screens are not there:
// a tab bar with a navigation stack over a grouped settings table (rows push a time picker and
// a web page, one shows an alert), a tab of controls and text entry, and a tab with a grid.
std::shared_ptr<ui::ViewController> makeDemoScreen();

} // namespace host
