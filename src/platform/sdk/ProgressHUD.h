#pragma once
#include "ui/Geometry.h"

#include <memory>
#include <string>

namespace core {
class Timer;
}
namespace ui {
class ActivityIndicatorView;
class Label;
class View;
class Window;
} // namespace ui

namespace sdk {

// The activity indicator shown over the application while something runs that the user waits
// for: a dark rounded panel in the middle of the screen with a spinner and a text. It can also
// show a text as an error (a cross instead of the spinner), which hides by itself after a time
// that grows with the text. Touches pass through to the screens beneath.
//
// One per process; main thread only. It lives in a window of its own above the application's
// window and below alerts.
class ProgressHUD {
public:
    static constexpr double kMinimumErrorSeconds = 1.5;
    static constexpr double kErrorSecondsPerCharacter = 0.06;
    static constexpr double kMaximumErrorSeconds = 5.0;

    static ProgressHUD& shared();

    // Shows the spinner with the text (replacing whatever was shown).
    void show(const std::string& text);
    // Shows the text as an error; it hides after errorDisplaySeconds(text).
    void showError(const std::string& text);
    void hide();

    bool isVisible() const;
    bool isShowingError() const { return _visible && _error; }
    const std::string& text() const { return _text; }
    static double errorDisplaySeconds(const std::string& text);

    // The panel, while it exists (tests, screenshots).
    std::shared_ptr<ui::View> panel() const { return _panel; }

private:
    ProgressHUD() = default;
    void ensureWindow();
    void present(const std::string& text, bool error);
    void layout();

    std::shared_ptr<ui::Window> _window;
    std::shared_ptr<ui::View> _panel;
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<ui::View> _errorMark;
    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<core::Timer> _hideTimer;
    std::string _text;
    bool _visible = false;
    bool _error = false;
};

} // namespace sdk
