#pragma once
#include <string>

// The activity indicator the library shows over the screen while the user waits (loading the
// friend list): the platform's HUD with a text and a spinner, or a text as an error that goes
// away by itself. Main thread.
struct ZVSActivity {
    static void show(const std::string& text);
    static void showError(const std::string& text);
    static void hide();
    static bool isVisible();
    static std::string text();
    static bool isShowingError();
};
