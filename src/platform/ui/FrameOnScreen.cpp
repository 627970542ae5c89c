/*
 * Keeps one snapshot of what was last shown and answers hit-testing questions from it. A host
 * calls capture while drawing and show once that frame is visible; clear drops it. The queries
 * read the stored snapshot and fall back to a neutral answer when there is none. Windows and
 * layers are held weakly, so a snapshot does not keep them alive.
 */
#include "ui/FrameOnScreen.h"

#include "ui/Layer.h"
#include "ui/MainThreadCheck.h"
#include "ui/Window.h"

#include <algorithm>
#include <optional>

namespace ui {

namespace {

std::optional<FrameOnScreen>& onScreen() {
    static std::optional<FrameOnScreen>* frame = new std::optional<FrameOnScreen>; // used until exit
    return *frame;
}

// Walks the layer tree depth first. A hidden layer ends the walk, since its sublayers are not
// visible either.
void collectMoving(const std::shared_ptr<Layer>& layer, std::vector<std::weak_ptr<const Layer>>& out) {
    if (layer->isHidden()) return;
    if (layer->isAnimatingWithoutInteraction()) out.push_back(layer);
    for (const auto& sub : layer->sublayers())
        collectMoving(sub, out);
}

} // namespace

FrameOnScreen FrameOnScreen::capture() {
    checkMainThread("the frame on the screen");
    FrameOnScreen frame;
    for (const auto& window : Window::visibleWindows()) {
        // As Window::windowAt takes them: one drawn, or fading, that takes touches.
        if (!window->isUserInteractionEnabled() || !window->layer()->isDrawnNow()) continue;
        // Level, order and frame are copied by value, because the window may move or vanish before
        // the click that asks about them.
        frame._windows.push_back({window, window->windowLevel(), window->drawingOrder(), window->frame(),
                                  window->coversMovingNow()});
        collectMoving(window->layer(), frame._moving);
    }
    frame._views = DrawnViews::capture();
    return frame;
}

void FrameOnScreen::show(FrameOnScreen frame) {
    checkMainThread("the frame on the screen");
    onScreen() = std::move(frame);
}

void FrameOnScreen::clear() {
    onScreen().reset();
}

bool FrameOnScreen::windowShownAt(Point screenPoint, std::shared_ptr<Window>& window, double& level,
                                  uint64_t& order) {
    const auto& frame = onScreen();
    if (!frame) return false;
    // The list runs back to front, so going through it in reverse finds the frontmost window
    // first.
    for (auto it = frame->_windows.rbegin(); it != frame->_windows.rend(); ++it) {
        if (!it->frame.contains(screenPoint)) continue;
        // This may yield null for a window that has gone, and the answer is still true: the click
        // belonged to that window and must not fall through to one behind it. On false the three
        // outputs are left untouched.
        window = it->window.lock();
        level = it->level;
        order = it->order;
        return true;
    }
    return false;
}

bool FrameOnScreen::showsCoverMovingAt(const Window& window, Point point) {
    const auto& frame = onScreen();
    if (!frame) return false;
    return std::any_of(frame->_windows.begin(), frame->_windows.end(), [&](const ShownWindow& shown) {
        // An expired pointer locks to null and never equals the address, so a new window that
        // reuses the old one's memory is not mistaken for it.
        return shown.window.lock().get() == &window &&
               std::any_of(shown.movingCovers.begin(), shown.movingCovers.end(),
                           [&point](const Rect& area) { return area.contains(point); });
    });
}

bool FrameOnScreen::showsCoverMoving(const Window& window) {
    const auto& frame = onScreen();
    if (!frame) return false;
    return std::any_of(frame->_windows.begin(), frame->_windows.end(), [&](const ShownWindow& shown) {
        return shown.window.lock().get() == &window && !shown.movingCovers.empty();
    });
}

bool FrameOnScreen::showsViewAt(const View& view, Point windowPoint) {
    const auto& frame = onScreen();
    // With no frame the answer is true, unlike the other queries, because here false would refuse
    // the click.
    return !frame || frame->_views.drawsAt(view, windowPoint);
}

DrawnViews FrameOnScreen::shownViews() {
    const auto& frame = onScreen();
    return frame ? frame->_views : DrawnViews::capture();
}

bool FrameOnScreen::showsMoving(const Layer& layer) {
    const auto& frame = onScreen();
    if (!frame) return false;
    // Compares identity through the weak pointers; layers destroyed since the capture match
    // nothing.
    return std::any_of(frame->_moving.begin(), frame->_moving.end(),
                       [&layer](const auto& moving) { return moving.lock().get() == &layer; });
}

} // namespace ui
