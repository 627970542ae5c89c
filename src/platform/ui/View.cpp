/*
 * Implements the view tree: its changes, what it hands to the layers, the responder chain, drawing
 * and the text dump. Each view owns its subviews and its layer, and refers back to its superview
 * weakly. Insertions go through insertSubviewImpl, which keeps the subview list and the layer
 * order in step and wraps the change in will and did callbacks; removal follows the same pattern.
 * Changes inside a window that may cover or uncover a controller's view are reported to
 * ViewController. Tree changes, hiding and redraw requests check for the main thread.
 */
#include "ui/View.h"

#include "core/RunLoop.h"
#include "ui/Appearance.h"
#include "ui/Enums.h"
#include "ui/GestureRecognizer.h"
#include "ui/GraphicsContext.h"
#include "ui/Layout.h"
#include "ui/MainThreadCheck.h"
#include "ui/Reflection.h"
#include "ui/ViewController.h"
#include "ui/ViewDump.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(View, "View")

void View::registerMembers(ClassBuilder<View>& c) {
    // Names ending in a colon take an argument, the others none. tintColor goes through a lambda
    // because its setter takes an optional; through reflection a colour can thus be set but not
    // cleared.
    c.property("frame", &View::frame, &View::setFrame)
        .property("bounds", &View::bounds, &View::setBounds)
        .property("center", &View::center, &View::setCenter)
        .property("transform", &View::transform, &View::setTransform)
        .property("alpha", &View::alpha, &View::setAlpha)
        .property("hidden", &View::isHidden, &View::setHidden)
        .property("backgroundColor", &View::backgroundColor, &View::setBackgroundColor)
        .property("opaque", &View::isOpaque, &View::setOpaque)
        .property("clipsToBounds", &View::clipsToBounds, &View::setClipsToBounds)
        .property("contentMode", &View::contentMode, &View::setContentMode, &enums::contentMode())
        .property("tintColor", &View::tintColor, [](View& v, const Color& c) { v.setTintColor(c); })
        .property("tag", &View::tag, &View::setTag)
        .property("accessibilityLabel", &View::accessibilityLabel, &View::setAccessibilityLabel)
        .property("accessibilityIdentifier", &View::accessibilityIdentifier,
                  &View::setAccessibilityIdentifier)
        .property("userInteractionEnabled", &View::isUserInteractionEnabled, &View::setUserInteractionEnabled)
        .property("multipleTouchEnabled", &View::isMultipleTouchEnabled, &View::setMultipleTouchEnabled)
        .property("autoresizingMask", &View::autoresizingMask, &View::setAutoresizingMask)
        .property("autoresizesSubviews", &View::autoresizesSubviews, &View::setAutoresizesSubviews)
        .readonly("layer", [](const View& v) { return v.layer(); })
        .readonly("superview", &View::superview)
        .method("addSubview:", &View::addSubview)
        .method("removeFromSuperview", &View::removeFromSuperview)
        .method("setNeedsLayout", &View::setNeedsLayout)
        .method("layoutIfNeeded", &View::layoutIfNeeded)
        .method("setNeedsDisplay", &View::setNeedsDisplay)
        .method("sizeToFit", &View::sizeToFit)
        .method("endEditing:", &View::endEditing)
        .method("bringSubviewToFront:", &View::bringSubviewToFront)
        .method("sendSubviewToBack:", &View::sendSubviewToBack);
}

namespace {
// Whether the view or one inside it is a controller's view; the view's own hidden flag counts
// only when `ownHidden` says so (a view being hidden or shown asks about itself without it).
bool screenInside(const View& view, bool ownHidden) {
    // A hidden view rules out its whole subtree, whatever the flags further down say.
    if (ownHidden && view.isHidden()) return false;
    // The owner is kept as a plain Responder, hence the cast. An owner that is gone gives null and
    // does not count.
    if (std::dynamic_pointer_cast<ViewController>(view.viewController())) return true;
    for (const auto& sub : view.subviews())
        if (screenInside(*sub, true)) return true;
    return false;
}

// A screen put into a window, taken out of it, or moved in front of or behind the others there
// covers or uncovers screens, whoever moved it: a container (which also tells of its own changes
// once they are done) or code that lays a screen over the others itself.
void screenMoved(const View& view) {
    if (screenInside(view, true)) ViewController::screensDidChangeSoon();
}
} // namespace

std::shared_ptr<View> View::create(const Rect& frame) {
    return makeView<View>(frame);
}

View::View()
    : _layer(std::make_shared<Layer>()) {
    // A raw back pointer, which the destructor has to clear.
    _layer->_view = this;
}

View::~View() {
    // Others may hold the layer through layer() and outlive the view, so it must not keep pointing
    // here.
    _layer->_view = nullptr;
    for (auto& s : _subviews)
        s->_superview.reset();
}

void View::initWithFrame(const Rect& frame) {
    // setFrame is virtual. Calling it from here rather than from the constructor lets a subclass's
    // override run on a complete object.
    setFrame(frame);
}

void View::initWithCoder(LayoutCoder& coder) {
    coder.applyGeometry(*this);
    coder.applyProperties(*this);
    coder.decodeChildren(*this);
}

// ---- simple properties ----

double View::alpha() const {
    return _layer->opacity();
}
void View::setAlpha(double a) {
    _layer->setOpacity(a);
}
bool View::isHidden() const {
    return _layer->isHidden();
}
void View::setHidden(bool hidden) {
    checkMainThread("a view");
    // Read before the layer changes, so that setting the same value again reports nothing. The
    // view's own flag is left out of the search below, or hiding a screen would find none and go
    // unreported.
    const bool was = isHidden();
    _layer->setHidden(hidden);
    // A screen hidden or shown again in a window uncovers or covers the screens beneath it.
    // (A window's own showing is told by the window.)
    if (was != hidden && superview() && window() && screenInside(*this, false))
        ViewController::screensDidChangeSoon();
}
Color View::backgroundColor() const {
    return _layer->backgroundColor();
}
void View::setBackgroundColor(const Color& c) {
    _layer->setBackgroundColor(c);
}
bool View::clipsToBounds() const {
    return _layer->masksToBounds();
}
void View::setClipsToBounds(bool c) {
    _layer->setMasksToBounds(c);
}

void View::setContentMode(ContentMode m) {
    // Kept here for the getter and passed on to the layer as its gravity; the two must change
    // together.
    _contentMode = m;
    _layer->setContentsGravity(m);
}

Color View::tintColor() const {
    // Asked once so that the walk skips the proxy lookup at every level when there are none. At
    // each level the view's own colour comes first, then a matching proxy, then the superview; a
    // proxy match on a near view therefore beats a colour set on a farther ancestor.
    bool proxies = Appearance::hasProxies();
    for (const View* v = this; v; v = v->_superview.lock().get()) {
        if (v->_tintColor) return *v->_tintColor;
        if (proxies)
            if (auto c = Appearance::find<View, Color>(*v, v, [](const View& p) { return p._tintColor; }))
                return *c;
    }
    // The default blue, used when nothing on the way up supplies a colour.
    return Color::rgb255(0, 122, 255);
}

void View::setTintColor(const std::optional<Color>& c) {
    // nullopt returns the view to inheriting. The value is stored before the hook runs, so an
    // override that reads tintColor() sees the new one.
    _tintColor = c;
    tintColorDidChange();
    setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Depth first, the view itself before its subviews, and the first match wins. Tags start at 0,
    // so asking an untagged view for 0 returns that view.
    if (_tag == tag) return sharedAs<View>();
    for (auto& s : _subviews)
        if (auto v = s->viewWithTag(tag)) return v;
    return nullptr;
}

// ---- hierarchy ----

std::shared_ptr<Window> View::window() const {
    // Owns the ancestor being looked at, so that v stays valid while the walk goes on. A window
    // finds itself, and a tree without a window at its top gives null.
    std::shared_ptr<const View> keep;
    for (const View* v = this; v;) {
        if (dynamic_cast<const Window*>(v))
            return std::static_pointer_cast<Window>(const_cast<View*>(v)->shared_from_this());
        keep = v->_superview.lock();
        v = keep.get();
    }
    return nullptr;
}

bool View::holdsScreen() const {
    return screenInside(*this, true);
}

void View::notifyWillMoveToWindow(Window* w) {
    // Goes from the view down, while the tree is still unchanged. The loop runs over the live
    // list, so an override must not change the subviews of its superview here.
    willMoveToWindow(w);
    for (auto& s : _subviews)
        s->notifyWillMoveToWindow(w);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    // Works on a copy, because didMoveToWindow may add or remove subviews and would otherwise
    // invalidate the loop.
    for (auto& s : std::vector<std::shared_ptr<View>>(_subviews))
        s->notifyDidMoveToWindow();
}

void View::insertSubviewImpl(const std::shared_ptr<View>& view, size_t index) {
    checkMainThread("a view's subviews");
    // Nulls are ignored, and so are the view itself and its ancestors, which would close the tree
    // into a loop.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    // The argument may refer to an element of the very list that is erased from below. This own
    // reference keeps the view alive between leaving one list and entering the other.
    auto keep = view;
    auto oldSuper = keep->superview();
    auto oldWindow = keep->window();
    auto newWindow = window();
    // A move within the same superview skips the callbacks, since neither superview nor window
    // changes.
    if (oldSuper.get() == this) {
        // Reordering within the same superview.
        auto it = std::find(_subviews.begin(), _subviews.end(), keep);
        size_t from = static_cast<size_t>(it - _subviews.begin());
        _subviews.erase(it);
        // The index was counted with the view still in the list. In [A, B, C], moving A to index 2
        // erases position 0 and inserts at 1, giving [B, A, C], with A still right before C.
        if (index > from) --index;
    } else {
        // The will callbacks come before any change, so overrides still see the old superview and
        // the old window.
        keep->willMoveToSuperview(this);
        if (oldWindow != newWindow) keep->notifyWillMoveToWindow(newWindow.get());
        if (oldSuper) {
            oldSuper->willRemoveSubview(keep.get());
            auto& subs = oldSuper->_subviews;
            subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
            oldSuper->setNeedsLayout();
        }
    }
    // An index past the end means the front. This also covers callbacks that shortened the list in
    // the meantime.
    index = std::min(index, _subviews.size());
    // The layer goes right below the layer of the subview that will follow it.
    if (index < _subviews.size())
        _layer->insertSublayerBelow(keep->_layer, _subviews[index]->_layer.get());
    else
        _layer->addSublayer(keep->_layer);
    // Comes after the layer step, which needs _subviews[index] to be still the subview that will
    // follow.
    _subviews.insert(_subviews.begin() + static_cast<long>(index), keep);
    keep->_superview = weakAs<View>();
    // The did callbacks wait until list, layer and superview agree, so that overrides find the
    // finished tree.
    if (oldSuper.get() != this) {
        didAddSubview(keep.get());
        keep->didMoveToSuperview();
        if (oldWindow != newWindow) keep->notifyDidMoveToWindow();
    }
    if (oldWindow || newWindow) screenMoved(*keep);
    setNeedsLayout();
    keep->setNeedsLayout();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    // A view that is already a subview here moves to the front.
    insertSubviewImpl(view, _subviews.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index) {
    if (index == 0 && view && view->superview().get() != this) {
        // At index 0 the view goes behind everything, stand-alone sublayers included.
        insertSubviewImpl(view, 0);
        // insertSubviewImpl placed the layer right below that of the first subview, which may
        // still be above a stand-alone sublayer.
        _layer->insertSublayerAtIndex(view->_layer, 0);
        return;
    }
    insertSubviewImpl(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(_subviews.begin(), _subviews.end(), sibling);
    if (it == _subviews.end()) return addSubview(view);
    // The index may count the view itself; insertSubviewImpl corrects for that. In [A, B, C], A
    // above B asks for index 2, lands at 1 and gives [B, A, C]. An unknown sibling means adding at
    // the front.
    insertSubviewImpl(view, static_cast<size_t>(it - _subviews.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(_subviews.begin(), _subviews.end(), sibling);
    if (it == _subviews.end()) return addSubview(view);
    insertSubviewImpl(view, static_cast<size_t>(it - _subviews.begin()));
}

void View::removeFromSuperview() {
    checkMainThread("a view's superview");
    auto sup = superview();
    if (!sup) return;
    // The superview's list may hold the last reference, and erasing it would destroy the view in
    // the middle of this method.
    auto self = sharedAs<View>();
    // Taken now, because window() finds nothing once the superview link is cut.
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    sup->willRemoveSubview(this);
    auto& subs = sup->_subviews;
    subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
    _layer->removeFromSuperlayer();
    _superview.reset();
    sup->setNeedsLayout();
    didMoveToSuperview();
    if (oldWindow) notifyDidMoveToWindow();
    // Works on the detached view, since the search for screens only looks downwards.
    if (oldWindow) screenMoved(*this);
    if (isFirstResponder()) resignFirstResponder();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(_subviews.begin(), _subviews.end(), view);
    if (it == _subviews.end()) return;
    _subviews.erase(it);
    _subviews.push_back(view);
    // Changes the layer order along with the list, so that drawing matches subviews(). No move
    // callbacks run and no layout is requested.
    _layer->addSublayer(view->_layer);
    if (window()) screenMoved(*view);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(_subviews.begin(), _subviews.end(), view);
    if (it == _subviews.end()) return;
    _subviews.erase(it);
    _subviews.insert(_subviews.begin(), view);
    // Index 0 is behind all other sublayers, including those that belong to no subview.
    _layer->insertSublayerAtIndex(view->_layer, 0);
    if (window()) screenMoved(*view);
}

// A view counts as its own descendant, and null gives false. endEditing relies on the first when
// the editing view is the one it was called on.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->_superview.lock().get())
        if (v == view) return true;
    return false;
}

// ---- gestures, responder chain ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A recognizer belongs to one view at a time. Adding it again to the same view moves it to the
    // end of the list.
    if (auto old = g->view()) old->removeGestureRecognizer(g);
    _gestures.push_back(g);
    g->setView(weakAs<View>());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    auto it = std::find(_gestures.begin(), _gestures.end(), g);
    if (it == _gestures.end()) return;
    (*it)->setView({});
    // Erased only after its view link is cleared, since this may drop the last reference.
    _gestures.erase(it);
}

std::shared_ptr<Responder> View::nextResponder() const {
    // The controller, while it lives, comes between its view and the superview.
    if (auto c = _controller.lock()) return c;
    return _superview.lock();
}

bool View::endEditing(bool force) {
    auto editing = std::dynamic_pointer_cast<View>(Responder::firstResponder());
    if (!editing || !editing->isDescendantOfView(this)) return true;
    bool wasForced = Responder::isResignForced();
    // Force is only ever added: a call without it, nested in a forced one, stays forced. The
    // earlier state is put back right after the attempt.
    Responder::setResignForced(force || wasForced);
    bool done = editing->resignFirstResponder();
    Responder::setResignForced(wasForced);
    // Agreeing to resign is not enough, as the view may have become first responder again in the
    // meantime.
    return done && !editing->isFirstResponder();
}

// ---- drawing ----

namespace {
// Carries word from the base drawRect back to drawLayer, which resets it before and after each
// use.
thread_local bool tlDefaultDrawRect = false;
}

void View::setNeedsDisplay() {
    checkMainThread("a view's drawing");
    _layer->setNeedsDisplay();
}

void View::drawRect(GraphicsContext&, const Rect&) {
    tlDefaultDrawRect = true;
}

void View::drawLayer(GraphicsContext& context) {
    tlDefaultDrawRect = false;
    drawRect(context, bounds());
    // A view that does not draw (only the base drawRect ran) needs no backing store until it
    // asks for a redraw.
    if (tlDefaultDrawRect && !context.hasDrawn()) _layer->setDrawsContent(false);
    tlDefaultDrawRect = false;
}

// ---- dump ----

void View::describe(ViewDescription& d) const {
    // The frame is always listed; the rest appears only when it differs from the usual state,
    // which keeps dumps short.
    d.addRect("frame", frame());
    if (bounds().origin != Point())
        d.add("boundsOrigin", "(" + ViewDescription::number(bounds().x()) + "," +
                                  ViewDescription::number(bounds().y()) + ")");
    if (isHidden()) d.addFlag("hidden");
    if (alpha() != 1) d.addNumber("alpha", alpha());
    if (!transform().isIdentity()) d.add("transform", Variant(transform()).describe());
    if (!backgroundColor().isClear()) d.addColor("bg", backgroundColor());
    if (clipsToBounds()) d.addFlag("clips");
    if (_tag != 0) d.addNumber("tag", _tag);
    // Reads the field, not the virtual getter, so a label that a subclass derives from its own
    // text is not listed here.
    if (!_accessibilityLabel.empty()) d.addText("a11y", _accessibilityLabel);
    if (!_accessibilityIdentifier.empty()) d.addText("id", _accessibilityIdentifier);
    if (_layer->cornerRadius() != 0) d.addNumber("cornerRadius", _layer->cornerRadius());
    if (_layer->borderWidth() != 0) {
        d.addNumber("borderWidth", _layer->borderWidth());
        d.addColor("borderColor", _layer->borderColor());
    }
    if (_layer->shadowOpacity() > 0) d.addNumber("shadowOpacity", _layer->shadowOpacity());
    if (auto c = _controller.lock()) d.add("vc", c->className());
}

} // namespace ui
