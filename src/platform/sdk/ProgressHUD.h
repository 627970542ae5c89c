#pragma once
#include "core/NotificationCenter.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace core {
class Timer;
}
namespace ui {
class ActivityIndicatorView;
class Label;
class View;
class ViewController;
class Window;
} // namespace ui

namespace sdk {

// The activity indicator shown over the application while something runs that the user waits
// for: a dark rounded panel in the middle of the screen with a spinner and a text. It can also
// show a text as an error (a cross instead of the spinner), which hides by itself after a time
// that grows with the text.
//
// While it shows, the box takes the input of the application's window as a progress box on a
// phone does: touches anywhere (the bars' Back and tabs included) and keys go to it and do
// nothing, so the screen it covers stays the one whose request it waits for. Alerts come above
// it and take their own input.
//
// A box shown for a screen (its owner) belongs to that screen: it is on the screen only while
// the owner is in front. A screen that comes over the owner (a page presented over it: a login
// page, a link's screen, a picker) is in front of the box and takes its own input; the box is
// back when that screen has gone, as long as its showing lasts. A box without an owner covers
// whatever is in front.
//
// One per process; main thread only. It lives in a window of its own above the application's
// window and below alerts.
class ProgressHUD {
public:
    static constexpr double kMinimumErrorSeconds = 1.5;
    static constexpr double kErrorSecondsPerCharacter = 0.06;
    static constexpr double kMaximumErrorSeconds = 5.0;

    static ProgressHUD& shared();

    // Each show or showError starts a showing, numbered from 1 up: whoever showed the box can
    // take it away later without taking what another has shown since.
    using Showing = std::uint64_t;

    // Shows the spinner with the text (replacing whatever was shown), for the owner's screen.
    Showing show(const std::string& text, const std::shared_ptr<ui::ViewController>& owner = nullptr);
    // Shows the text as an error; it hides after errorDisplaySeconds(text).
    Showing showError(const std::string& text, const std::shared_ptr<ui::ViewController>& owner = nullptr);
    void hide();
    // Hides the box while it is still that showing; otherwise leaves it.
    void hide(Showing showing);

    // Whether the box is on the screen now (shown, and its owner in front).
    bool isVisible() const;
    bool isShowingError() const { return isVisible() && _error; }
    // The showing that lasts now, on the screen or waiting behind a screen over its owner's;
    // 0 when none.
    Showing showing() const { return _visible ? _showing : 0; }
    const std::string& text() const { return _text; }
    static double errorDisplaySeconds(const std::string& text);

    // The panel, while it exists (tests, screenshots).
    std::shared_ptr<ui::View> panel() const { return _panel; }

private:
    ProgressHUD() = default;
    void ensureWindow();
    Showing present(const std::string& text, bool error, const std::shared_ptr<ui::ViewController>& owner);
    void layout();
    // Shows or hides the window as the showing and its owner's screen say.
    void update();
    bool ownerInFront() const;

    std::shared_ptr<ui::Window> _window;
    std::shared_ptr<ui::View> _panel;
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<ui::View> _errorMark;
    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<core::Timer> _hideTimer;
    std::string _text;
    std::weak_ptr<ui::ViewController> _owner;
    bool _hasOwner = false;
    core::Observation _screens;
    bool _visible = false;
    bool _error = false;
    Showing _showing = 0;
};

} // namespace sdk
