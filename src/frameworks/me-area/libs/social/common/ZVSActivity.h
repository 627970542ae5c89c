#pragma once
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// The activity indicator the library shows over the screen while the user waits (loading the
// friend list): the platform's HUD with a text and a spinner, or a text as an error that goes
// away by itself. It belongs to the screen that shows it (in front of it only). Main thread.
struct ZVSActivity {
    static void show(const std::string& text, const std::shared_ptr<ui::ViewController>& screen);
    static void showError(const std::string& text, const std::shared_ptr<ui::ViewController>& screen);
    static void hide();
    static bool isVisible();
    static std::string text();
    static bool isShowingError();
};
