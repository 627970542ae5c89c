/*
 * Places views, lays them out, converts points between them and finds the view under a touch.
 * Geometry itself lives in the view's layer, and the accessors pass through to it. When a view's
 * bounds change size, its subviews are resized by their autoresizing masks and the view is marked
 * for layout. Marks are gathered into one pass on the main run loop, which walks all windows,
 * unless layoutIfNeeded does the work earlier. Layout and frame changes belong on the main thread.
 */
#include "core/RunLoop.h"
#include "ui/FrameOnScreen.h"
#include "ui/MainThreadCheck.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

// ---- geometry ----

Rect View::frame() const {
    return _layer->frame();
}
void View::setFrame(const Rect& frame) {
    checkMainThread("a view's frame");
    _layer->setFrame(frame);
}
Rect View::bounds() const {
    return _layer->bounds();
}
void View::setBounds(const Rect& bounds) {
    _layer->setBounds(bounds);
}

Point View::center() const {
    return _layer->position();
}
void View::setCenter(Point c) {
    // The centre is the layer's position only with the default anchor point.
    Point a = _layer->anchorPoint();
    Rect b = _layer->bounds();
    // Shifts the position by the anchor's distance from the middle. With anchor (0,0), bounds 100
    // by 40 and centre (50,20), the position becomes (0,0), the top left corner. Only the bounds
    // count here, not a transform.
    _layer->setPosition({c.x + (a.x - 0.5) * b.width(), c.y + (a.y - 0.5) * b.height()});
}

Transform View::transform() const {
    return _layer->transform();
}
void View::setTransform(const Transform& t) {
    _layer->setTransform(t);
}

Rect View::presentationFrame() const {
    return _layer->presentation().frame();
}
double View::presentationAlpha() const {
    return _layer->presentation().opacity;
}

void View::boundsSizeChanged(Size oldSize) {
    setNeedsLayout();
    if (!_autoresizesSubviews) return;
    // Walks a copy, so the loop stays valid if a subview's resizing changes the list.
    for (auto& s : std::vector<std::shared_ptr<View>>(_subviews))
        s->resizeWithOldSuperviewSize(oldSize);
}

namespace {
// Spreads a change of the superview's extent over the flexible parts in proportion to their
// sizes (evenly when they are all zero).
void distribute(double delta, bool flexLead, bool flexSize, bool flexTrail, double lead, double size,
                double trail, double& outLead, double& outSize) {
    // The trailing part is not returned, as it follows from the other two. Example: lead 20, size
    // 280, trail 20 and a delta of 160. With only the size flexible it grows to 440; with only
    // both margins flexible each takes 80, so the lead becomes 100 and the view stays centred.
    outLead = lead;
    outSize = size;
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0 || delta == 0) return;
    double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    auto share = [&](bool flex, double part) {
        if (!flex) return 0.0;
        // The early return above ensures a count of at least 1 for the even split, which also
        // serves when the flexible parts add up to less than zero.
        return total > 0 ? delta * part / total : delta / count;
    };
    outLead = lead + share(flexLead, lead);
    // A superview that shrinks by more than the view can give leaves it at size 0, never negative.
    outSize = std::max(0.0, size + share(flexSize, size));
}
} // namespace

// Must run after the superview has its new bounds: the new size is read from there, and only the
// old one is passed in.
void View::resizeWithOldSuperviewSize(Size oldSize) {
    if (_autoresizingMask == Autoresizing::None) return;
    auto sup = superview();
    if (!sup) return;
    Size newSize = sup->bounds().size;
    // A view that is scaled or turned is resized by its own box, not by the box its transform
    // covers: resizing by that box would keep a title caught half-grown at the size it had then.
    // The frame set below places that own box too, whatever the transform.
    const Rect f = _layer->model().untransformedFrame();
    unsigned m = _autoresizingMask;
    double x, w, y, h;
    // The trailing margin is measured against the old size: in a superview that was 320 wide, a
    // view ending at 300 had a margin of 20.
    distribute(newSize.width - oldSize.width, m & Autoresizing::FlexibleLeftMargin,
               m & Autoresizing::FlexibleWidth, m & Autoresizing::FlexibleRightMargin, f.x(), f.width(),
               oldSize.width - f.maxX(), x, w);
    distribute(newSize.height - oldSize.height, m & Autoresizing::FlexibleTopMargin,
               m & Autoresizing::FlexibleHeight, m & Autoresizing::FlexibleBottomMargin, f.y(), f.height(),
               oldSize.height - f.maxY(), y, h);
    setFrame({x, y, w, h});
}

// ---- layout ----

namespace {
bool gLayoutPassScheduled = false;

void runLayoutPass() {
    // Cleared before the work, so that a view marked during this pass schedules another one.
    gLayoutPassScheduled = false;
    for (auto& w : Window::allWindows())
        w->layoutSubtreeIfNeeded();
}
} // namespace

void View::setNeedsLayout() {
    checkMainThread("a view's layout");
    _needsLayout = true;
    // However many views are marked before the pass runs, only one pass is queued.
    if (!gLayoutPassScheduled) {
        gLayoutPassScheduled = true;
        core::RunLoop::main().async(runLayoutPass);
    }
}

void View::layoutIfNeeded() {
    // Ancestors first: their layout may change this view's size.
    std::shared_ptr<View> top = sharedAs<View>();
    // Goes all the way up without stopping at a clean ancestor, since a marked one may lie above
    // it; the topmost marked ancestor wins.
    for (auto s = superview(); s; s = s->superview())
        if (s->_needsLayout) top = s;
    top->layoutSubtreeIfNeeded();
}

void View::layoutSubtreeIfNeeded() {
    if (_needsLayout) {
        // Cleared before layoutSubviews, so a mark set again during the layout is kept for a later
        // pass instead of being wiped.
        _needsLayout = false;
        auto keep = sharedAs<View>();
        auto controller = std::dynamic_pointer_cast<ViewController>(_controller.lock());
        if (controller) controller->viewWillLayoutSubviews();
        layoutSubviews();
        _layer->layoutIfNeeded();
        if (controller) controller->viewDidLayoutSubviews();
    }
    // Subviews are visited even when this view was clean, because setNeedsLayout marks only the
    // view itself and not its ancestors.
    for (auto& s : std::vector<std::shared_ptr<View>>(_subviews))
        s->layoutSubtreeIfNeeded();
}

// The default answer is the present size, so sizeToFit changes nothing in a view that does not
// override this.
Size View::sizeThatFits(Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    Rect f = frame();
    Size s = sizeThatFits(f.size);
    setFrame({f.x(), f.y(), s.width, s.height});
}

// ---- conversion ----

Point View::convertPointToView(Point p, const View* view) const {
    return _layer->convertPointToLayer(p, view ? view->_layer.get() : nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
    return _layer->convertPointFromLayer(p, view ? view->_layer.get() : nullptr);
}

// All four corners are converted and boxed, because a transform between the views may turn the
// rectangle: one of 100 by 40 turned a quarter comes out as 40 by 100.
Rect View::convertRectToView(const Rect& r, const View* view) const {
    Point pts[4] = {
        convertPointToView({r.minX(), r.minY()}, view), convertPointToView({r.maxX(), r.minY()}, view),
        convertPointToView({r.minX(), r.maxY()}, view), convertPointToView({r.maxX(), r.maxY()}, view)};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& q : pts) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes the four corners in the same way, for the opposite direction.
Rect View::convertRectFromView(const Rect& r, const View* view) const {
    Point pts[4] = {
        convertPointFromView({r.minX(), r.minY()}, view), convertPointFromView({r.maxX(), r.minY()}, view),
        convertPointFromView({r.minX(), r.maxY()}, view), convertPointFromView({r.maxX(), r.maxY()}, view)};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& q : pts) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- hit testing ----

bool View::pointInside(Point p, const Event*) const {
    return bounds().contains(p);
}

// Expects the point in this view's own coordinates. Since pointInside is asked before the
// subviews, a part of a subview that sticks out of this view gets no touches unless pointInside is
// overridden.
std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    if (isHidden() || !_userInteractionEnabled || alpha() < 0.01) return nullptr;
    // Moving or fading now, or on the person's screen, which may show it a frame behind.
    if (_layer->isAnimatingWithoutInteraction() || FrameOnScreen::showsMoving(*_layer)) return nullptr;
    if (!pointInside(p, event)) return nullptr;
    // Back to front order is walked in reverse, so the subview drawn on top is asked first; one
    // that declines lets those behind it try.
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it) {
        auto sub = *it;
        // The inverse leads from this view into the subview: for a plain subview at (20,40), the
        // point (30,50) becomes (10,10).
        Point q = sub->_layer->model().toSuperlayer().inverted().apply(p);
        if (auto hit = sub->hitTest(q, event)) return hit;
    }
    return sharedAs<View>();
}

} // namespace ui
