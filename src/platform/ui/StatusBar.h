#pragma once
namespace ui {

enum class StatusBarStyle : int { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class StatusBarAnimation : int { None = 0, Fade = 1, Slide = 2 };

// The strip of system information across the top of the screen, drawn by each window of the
// normal level over its content. Its look follows the top view controller
// (preferredStatusBarStyle, prefersStatusBarHidden) unless the application turns that off
// and sets it itself. Main thread only.
class StatusBar {
public:
    static constexpr double kHeight = 20;

    static bool isHidden();
    static StatusBarStyle style();
    // The room it takes now: kHeight, or 0 while hidden.
    static double height();

    // Application-level look, in force only while controller-based appearance is off.
    static void setHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    static void setStyle(StatusBarStyle style, bool animated = false);
    static bool isViewControllerBased();
    static void setViewControllerBased(bool on);

    // Asks the controllers again (ViewController::setNeedsStatusBarAppearanceUpdate); windows
    // lay out again when the height changed.
    static void update();
    // Back to the start-up state (tests).
    static void reset();
};

} // namespace ui
