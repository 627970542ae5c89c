#pragma once
#include "ui/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Image;
class View;
class Window;

// Drives a window the way a person would, for tests and demos: finds views, taps, drags,
// swipes and types, lets time pass on the run loop (the manual clock in tests) and takes
// screenshots. Input goes through the windows' hit testing, so a covered or hidden view
// cannot be tapped. Views are looked for in the driver's window and in every other shown
// window (alerts, sheets); a touch goes to the topmost window there. Points are screen
// points.
class AutomationDriver {
public:
    explicit AutomationDriver(std::shared_ptr<Window> window);
    const std::shared_ptr<Window>& window() const { return _window; }

    // Finding, in tree order (back to front); hidden views are skipped.
    std::shared_ptr<View> findByAccessibilityLabel(const std::string& label) const;
    // A label's text, a button's title or a segment's title.
    std::shared_ptr<View> findByText(const std::string& text) const;
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(const View&)>& pred) const;
    template <class T> std::shared_ptr<T> findByClass(size_t index = 0) const {
        auto all = findAll([](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; });
        return index < all.size() ? std::dynamic_pointer_cast<T>(all[index]) : nullptr;
    }

    // Taps the view's centre; false when something else is hit there (or nothing), or when the
    // window drops the tap (the second tap of a burst, see Window::kBurstInterval).
    bool tap(const std::shared_ptr<View>& view);
    bool tapAt(Point windowPoint);
    // A finger from one window point to another in `steps` moves over `duration` seconds.
    void drag(Point from, Point to, double duration = 0.3, int steps = 10);
    // Drags across the view's centre by the distance in the direction (SwipeDirection bits).
    bool swipe(const std::shared_ptr<View>& view, unsigned direction, double distance = 120);
    // Keys as the window's keyboard sends them: to the first responder when it takes text and
    // is in the screen in front (Window::frontKeyInput); false when nothing there takes them.
    bool type(const std::string& text);
    bool deleteBackward(int count = 1);
    // The Escape key, offered to the window in front (Window::performEscapeInFront); false when
    // nothing took it.
    bool pressEscape();

    // Lets time pass on the run loop.
    void wait(double seconds);
    bool waitUntil(const std::function<bool()>& pred, double timeout);

    // Every shown window, composited.
    std::shared_ptr<Image> screenshot(double scale = 2.0) const;
    bool screenshot(const std::string& pngPath, double scale = 2.0) const;
    std::string dump() const;

    // Screen point at the centre of a view.
    Point centerOf(const View& view) const;
    // The topmost shown window that takes a touch at the screen point (else the driver's).
    std::shared_ptr<Window> windowAt(Point p) const;

private:
    std::vector<std::shared_ptr<Window>> windows() const;
    void settle();
    std::shared_ptr<Window> _window;
};

} // namespace ui
