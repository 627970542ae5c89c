/*
 * Works out where views are drawn by carrying a Placement from a window down through its subviews,
 * each step using the presentation of the layers rather than the views' frames. capture stores the
 * result for all views drawn in the shown windows, and the queries then answer from that snapshot,
 * whatever moves later. drawsNowAt does the same sum afresh for a single view.
 */
#include "ui/DrawnViews.h"

#include "ui/Layer.h"
#include "ui/MainThreadCheck.h"
#include "ui/Transform.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <vector>

namespace ui {

struct DrawnViews::Placement {
    Transform toWindow; // from the view's bounds space
    Rect area;
    Rect clip;
    bool drawn = false;
    bool takesTouches = false;
};

namespace {

// Below this alpha a view takes no touch (View::hitTest).
constexpr double kTouchableAlpha = 0.01;

DrawnViews::Placement placeWindow(const Window& window) {
    DrawnViews::Placement p;
    p.area = window.layer()->presentation().bounds;
    p.clip = p.area;
    p.drawn = window.layer()->isDrawnNow();
    p.takesTouches = p.drawn && window.isUserInteractionEnabled();
    return p;
}

// The clip leaves out the view's own area and gathers those around it. If the superview's area
// spans x 0 to 100 and its clip 0 to 50, the subview's clip spans 0 to 50. Being drawn and taking
// touches both pass down: once false, they stay false for all below.
DrawnViews::Placement placeSubview(const DrawnViews::Placement& around, const View& view) {
    const Layer& layer = *view.layer();
    const LayerState shown = layer.presentation();
    DrawnViews::Placement p;
    p.toWindow = shown.toSuperlayer().concat(around.toWindow);
    p.area = p.toWindow.apply(shown.bounds);
    p.clip = around.area.intersection(around.clip);
    p.drawn = around.drawn && !layer.isHidden() && shown.opacity > Layer::kInvisibleOpacity;
    p.takesTouches = around.takesTouches && p.drawn && view.isUserInteractionEnabled() &&
                     view.alpha() >= kTouchableAlpha && shown.opacity >= kTouchableAlpha &&
                     !layer.isAnimatingWithoutInteraction();
    return p;
}

bool placedAt(const DrawnViews::Placement& p, Point windowPoint) {
    return p.drawn && p.area.contains(windowPoint) && p.clip.contains(windowPoint);
}

} // namespace

DrawnViews DrawnViews::capture() {
    checkMainThread("the views drawn");
    DrawnViews out;
    struct Walk {
        DrawnViews& out;
        Point origin;
        void add(const std::shared_ptr<View>& view, const Placement& p) {
            // What is not drawn shows nothing of what it holds either.
            if (!p.drawn) return;
            // The size before the push is the index the new entry will get.
            out._index[view.get()] = out._views.size();
            out._views.push_back({view, origin, p.area, p.clip, p.takesTouches});
            for (const auto& sub : view->subviews())
                add(sub, placeSubview(p, *sub));
        }
    };
    for (const auto& window : Window::visibleWindows()) {
        // As Window::windowAt takes them.
        if (!window->isUserInteractionEnabled() || !window->layer()->isDrawnNow()) continue;
        Walk{out, window->frame().origin}.add(window, placeWindow(*window));
    }
    return out;
}

const DrawnViews::Drawn* DrawnViews::find(const View& view) const {
    auto it = _index.find(&view);
    if (it == _index.end()) return nullptr;
    const Drawn& drawn = _views[it->second];
    // Another view made since at the address of one that has gone was not drawn.
    return drawn.view.lock().get() == &view ? &drawn : nullptr;
}

bool DrawnViews::drawsAt(const View& view, Point windowPoint) const {
    const Drawn* drawn = find(view);
    return drawn && drawn->area.contains(windowPoint) && drawn->clip.contains(windowPoint);
}

std::optional<Rect> DrawnViews::areaOf(const View& view) const {
    const Drawn* drawn = find(view);
    if (!drawn) return std::nullopt;
    return drawn->area;
}

std::shared_ptr<View> DrawnViews::viewAt(Point screenPoint) const {
    // Walking backwards meets subviews before their superview and front views before those behind,
    // so the first match is the frontmost. If that view has gone, the answer is null, not the view
    // behind it.
    for (auto it = _views.rbegin(); it != _views.rend(); ++it) {
        const Point p = screenPoint - it->windowOrigin;
        if (it->takesTouches && it->area.contains(p) && it->clip.contains(p)) return it->view.lock();
    }
    return nullptr;
}

bool DrawnViews::drawsNowAt(const View& view, Point windowPoint) {
    // Holds the view and its superviews up to, but not including, the window; for a window itself
    // it stays empty.
    std::vector<const View*> chain;
    const View* v = &view;
    for (; v->superview(); v = v->superview().get())
        chain.push_back(v);
    const auto* window = dynamic_cast<const Window*>(v);
    if (!window) return false;
    Placement p = placeWindow(*window);
    // Runs from the outermost view inwards, since each placement needs the one around it, and
    // stops at the first that is not drawn.
    for (auto it = chain.rbegin(); it != chain.rend() && p.drawn; ++it)
        p = placeSubview(p, **it);
    return placedAt(p, windowPoint);
}

} // namespace ui
