/*
 * Simulates input on live windows and runs the main run loop around the events, so that work
 * queued by one is done before the next. Searches lay the windows out, then walk their view trees.
 * tap and swipe turn a view into a screen point, which tapAt and drag turn into window-local
 * touches for the topmost window there. Text and Escape use no points and go to the receiver that
 * Window picks.
 */
#include "ui/AutomationDriver.h"

#include "core/RunLoop.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/SegmentedControl.h"
#include "ui/ViewDump.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

AutomationDriver::AutomationDriver(std::shared_ptr<Window> window)
    : _window(std::move(window)) {}

namespace {
void collect(const std::shared_ptr<View>& v, const std::function<bool(const View&)>& pred,
             std::vector<std::shared_ptr<View>>& out) {
    // A hidden view drops its whole subtree. A parent is added before its subviews, so the
    // searches that take the first match prefer the outer view.
    if (v->isHidden()) return;
    if (pred(*v)) out.push_back(v);
    for (auto& s : v->subviews())
        collect(s, pred, out);
}
} // namespace

std::vector<std::shared_ptr<Window>> AutomationDriver::windows() const {
    // The driver's window first (even while hidden), then the other shown windows by level.
    std::vector<std::shared_ptr<Window>> out{_window};
    for (auto& w : Window::visibleWindows())
        if (w != _window) out.push_back(w);
    return out;
}

std::vector<std::shared_ptr<View>>
AutomationDriver::findAll(const std::function<bool(const View&)>& pred) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& w : windows()) {
        w->layoutIfNeeded();
        collect(w, pred, out);
    }
    return out;
}

std::shared_ptr<Window> AutomationDriver::windowAt(Point p) const {
    auto shown = Window::visibleWindows();
    // Walked from the end, where the topmost window sits; a window whose hit test finds nothing
    // lets the point through to the next.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        (*it)->layoutIfNeeded();
        Point local = p - (*it)->frame().origin;
        if ((*it)->hitTest(local)) return *it;
    }
    return _window;
}

std::shared_ptr<View> AutomationDriver::findByAccessibilityLabel(const std::string& label) const {
    auto all = findAll([&](const View& v) { return v.accessibilityLabel() == label; });
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> AutomationDriver::findByText(const std::string& text) const {
    auto all = findAll([&](const View& v) {
        // Private subviews are passed over as matches, but their own subviews are still searched.
        if (v.isPrivateSubview()) return false;
        if (auto* l = dynamic_cast<const Label*>(&v)) return l->text() == text;
        if (auto* b = dynamic_cast<const Button*>(&v)) return b->currentTitle() == text;
        if (auto* s = dynamic_cast<const SegmentedControl*>(&v)) {
            for (size_t i = 0; i < s->numberOfSegments(); ++i)
                if (s->titleForSegmentAtIndex(i) == text) return true;
        }
        return false;
    });
    return all.empty() ? nullptr : all.front();
}

Point AutomationDriver::centerOf(const View& view) const {
    Rect b = view.bounds();
    // With a null target the point comes out in window coordinates, and the window's origin makes
    // it a screen point: (50, 30) in a window at (0, 20) becomes (50, 50).
    Point p = view.convertPointToView(b.center(), nullptr);
    if (auto w = view.window()) p = p + w->frame().origin;
    return p;
}

void AutomationDriver::settle() {
    core::RunLoop::main().runPending();
}

bool AutomationDriver::tapAt(Point p) {
    settle();
    auto w = windowAt(p);
    w->layoutIfNeeded();
    Point local = p - w->frame().origin;
    if (!w->hitTest(local)) return false;
    w->sendTouch(TouchPhase::Began, local);
    // The window dropped it (the second click of a burst that the first one's screen does not
    // take).
    if (!w->isTracking()) return false;
    // Work queued by the press runs before the release. w holds on to the window, so both touches
    // go to the same one even if that work brings another to the front.
    settle();
    w->sendTouch(TouchPhase::Ended, local);
    settle();
    return true;
}

bool AutomationDriver::tap(const std::shared_ptr<View>& view) {
    if (!view) return false;
    settle();
    auto w = view->window();
    if (!w || w->isHidden()) return false;
    w->layoutIfNeeded();
    Point p = centerOf(*view);
    // The topmost window there takes the touch; another window above covers the view.
    if (windowAt(p) != w) return false;
    Point local = p - w->frame().origin;
    auto hit = w->hitTest(local);
    // A view that takes no touches itself (a label in a cell) is tapped through the view
    // under it; anything else there covers it.
    if (!hit || !(hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get()))) return false;
    return tapAt(p);
}

void AutomationDriver::drag(Point from, Point to, double duration, int steps) {
    settle();
    auto w = windowAt(from);
    w->layoutIfNeeded();
    Point o = w->frame().origin;
    // At least one step, as time and distance are divided by it. With 0.3 seconds and 10 steps,
    // each move follows a 0.03 second wait and covers a tenth of the way; the last has t = 1 and
    // lands on the end point.
    steps = std::max(1, steps);
    w->sendTouch(TouchPhase::Began, from - o);
    settle();
    for (int i = 1; i <= steps; ++i) {
        core::RunLoop::main().runFor(duration / steps);
        double t = static_cast<double>(i) / steps;
        w->sendTouch(TouchPhase::Moved,
                     Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t} - o);
        settle();
    }
    w->sendTouch(TouchPhase::Ended, to - o);
    settle();
}

bool AutomationDriver::swipe(const std::shared_ptr<View>& view, unsigned direction, double distance) {
    if (!view) return false;
    Point c = centerOf(*view);
    Point d{0, 0};
    // Half the distance goes on each side of the centre: Right with 120 gives d = (60, 0), a drag
    // from 60 left of it to 60 right. Bits combine, so Right with Down is a diagonal, and opposite
    // bits cancel out.
    if (direction & SwipeDirection::Right) d.x += distance / 2;
    if (direction & SwipeDirection::Left) d.x -= distance / 2;
    if (direction & SwipeDirection::Down) d.y += distance / 2;
    if (direction & SwipeDirection::Up) d.y -= distance / 2;
    drag(c - d, c + d, 0.15, 6);
    return true;
}

bool AutomationDriver::type(const std::string& text) {
    auto input = Window::frontKeyInput();
    if (!input) return false;
    input->insertText(text);
    settle();
    return true;
}

bool AutomationDriver::deleteBackward(int count) {
    auto input = Window::frontKeyInput();
    if (!input) return false;
    for (int i = 0; i < count; ++i)
        input->deleteBackward();
    // Settles once after the whole count, so the deletions go to one receiver in a row.
    settle();
    return true;
}

bool AutomationDriver::pressEscape() {
    const bool taken = Window::performEscapeInFront();
    settle();
    return taken;
}

void AutomationDriver::wait(double seconds) {
    core::RunLoop::main().runFor(seconds);
}

bool AutomationDriver::waitUntil(const std::function<bool()>& pred, double timeout) {
    return core::RunLoop::main().runUntil(pred, timeout);
}

std::shared_ptr<Image> AutomationDriver::screenshot(double scale) const {
    return Renderer::renderScreen(scale);
}

bool AutomationDriver::screenshot(const std::string& pngPath, double scale) const {
    auto img = screenshot(scale);
    return img && img->writePNG(pngPath);
}

std::string AutomationDriver::dump() const {
    // Only the driver's own window is dumped, laid out first so that its frames are current.
    _window->layoutIfNeeded();
    return ViewDump::dump(*_window);
}

} // namespace ui
