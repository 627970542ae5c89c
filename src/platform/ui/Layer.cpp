/*
 * Layers form a tree in which model values change at once while timed animations decide what is
 * shown. A setter of an animatable value can first capture the presented value and start an
 * animation from it, through willChange and addAnimation, before it writes _model. presentation()
 * recomputes the shown state on demand by laying the running animations over the model through a
 * table of key paths. Timers on the main run loop end finite animations and run their completions.
 * A parent owns its sublayers through shared pointers, while the pointer back up is raw and has to
 * be cleared on detach and destruction.
 */
#include "ui/Layer.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/View.h"
#include "ui/internal/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

UI_DEFINE_CLASS(Layer, "Layer")

void Layer::registerMembers(ClassBuilder<Layer>& c) {
    // These names are separate from the key paths in keyTable(): "frame" and "hidden" can be set
    // here by name, but no animation can target them. Writes go through the ordinary setters, so
    // they may start implicit animations too.
    c.property("bounds", &Layer::bounds, &Layer::setBounds)
        .property("position", &Layer::position, &Layer::setPosition)
        .property("anchorPoint", &Layer::anchorPoint, &Layer::setAnchorPoint)
        .property("frame", &Layer::frame, &Layer::setFrame)
        .property("transform", &Layer::transform, &Layer::setTransform)
        .property("zPosition", &Layer::zPosition, &Layer::setZPosition)
        .property("opacity", &Layer::opacity, &Layer::setOpacity)
        .property("hidden", &Layer::isHidden, &Layer::setHidden)
        .property("backgroundColor", &Layer::backgroundColor, &Layer::setBackgroundColor)
        .property("masksToBounds", &Layer::masksToBounds, &Layer::setMasksToBounds)
        .property("cornerRadius", &Layer::cornerRadius, &Layer::setCornerRadius)
        .property("borderWidth", &Layer::borderWidth, &Layer::setBorderWidth)
        .property("borderColor", &Layer::borderColor, &Layer::setBorderColor)
        .property("shadowColor", &Layer::shadowColor, &Layer::setShadowColor)
        .property("shadowOpacity", &Layer::shadowOpacity, &Layer::setShadowOpacity)
        .property("shadowOffset", &Layer::shadowOffset, &Layer::setShadowOffset)
        .property("shadowRadius", &Layer::shadowRadius, &Layer::setShadowRadius)
        .property("contents", &Layer::contents, &Layer::setContents)
        .property("contentsScale", &Layer::contentsScale, &Layer::setContentsScale)
        .property("name", &Layer::name, &Layer::setName)
        .property("needsDisplayOnBoundsChange", &Layer::needsDisplayOnBoundsChange,
                  &Layer::setNeedsDisplayOnBoundsChange);
}

// Places content of size s in the bounds b. The aspect modes scale it, the modes named after an
// edge or corner keep its size, and the result may reach outside b when the content is larger.
Rect contentRect(ContentMode mode, const Rect& b, Size s) {
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An empty size has no aspect ratio and would divide by zero below, so the whole bounds
        // are used.
        if (s.width <= 0 || s.height <= 0) return b;
        double fx = b.width() / s.width, fy = b.height() / s.height;
        // The smaller factor keeps all the content inside, the larger covers the bounds. For
        // 200x100 content in 100x100 bounds the factors are 0.5 and 1: fit gives 100x50 at (0,
        // 25), fill gives 200x100 at (-50, 0).
        double f = mode == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        double w = s.width * f, h = s.height * f;
        return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
    }
    default:
        break;
    }
    // Centred is the starting point, and each case below overrides only the axis it names. For
    // 40x20 content in 100x100 bounds at the origin this is (30, 40); Top changes it to (30, 0)
    // and BottomRight to (60, 80).
    double x = b.x() + (b.width() - s.width) / 2, y = b.y() + (b.height() - s.height) / 2;
    switch (mode) {
    case ContentMode::Top:
        y = b.y();
        break;
    case ContentMode::Bottom:
        y = b.maxY() - s.height;
        break;
    case ContentMode::Left:
        x = b.x();
        break;
    case ContentMode::Right:
        x = b.maxX() - s.width;
        break;
    case ContentMode::TopLeft:
        x = b.x(), y = b.y();
        break;
    case ContentMode::TopRight:
        x = b.maxX() - s.width, y = b.y();
        break;
    case ContentMode::BottomLeft:
        x = b.x(), y = b.maxY() - s.height;
        break;
    case ContentMode::BottomRight:
        x = b.maxX() - s.width, y = b.maxY() - s.height;
        break;
    default:
        break;
    }
    return {x, y, s.width, s.height};
}

// Maps bounds space to the superlayer's space: move the anchor to the origin, transform about it,
// then move it to position. With bounds (0, 0, 100, 50), anchor (0.5, 0.5), position (60, 45) and
// no transform, the corner (0, 0) goes to (-50, -25) and then to (10, 20).
Transform LayerState::toSuperlayer() const {
    Transform t = Transform::translation(-(bounds.x() + anchorPoint.x * bounds.width()),
                                         -(bounds.y() + anchorPoint.y * bounds.height()));
    Transform affine = transform;
    double depth = transform.depthScale();
    // Depth is taken out of the matrix and applied below as a uniform scale about the anchor, so
    // it must come before the move to position.
    affine.tz = 0;
    t = t.concat(affine);
    if (depth != 1) t = t.concat(Transform::scale(depth, depth));
    return t.concat(Transform::translation(position.x, position.y));
}

Rect LayerState::untransformedFrame() const {
    return {position.x - anchorPoint.x * bounds.width(), position.y - anchorPoint.y * bounds.height(),
            bounds.width(), bounds.height()};
}

// With a transform this is the transformed bounds, not the plain rectangle. A 100x50 layer centred
// at (60, 45) has the frame (10, 20, 100, 50); scaled by 2 it becomes (-40, -5, 200, 100).
Rect LayerState::frame() const {
    if (transform.isIdentity()) return untransformedFrame();
    return toSuperlayer().apply(bounds);
}

std::shared_ptr<Layer> Layer::create() {
    return std::make_shared<Layer>();
}

// The backing starts empty and is made on first use by ensureBacking(). The deleter is given here
// so that the backing is released by the function that matches its creation.
Layer::Layer()
    : _backing(nullptr, &destroyLayerBacking) {}

Layer::~Layer() {
    // Sublayers may outlive this layer if someone else holds them, so their raw pointers to it are
    // cleared.
    for (auto& s : _sublayers)
        s->_superlayer = nullptr;
    // Completions of animations cut short still run (not finished).
    for (auto& r : _animations) {
        // The callback is copied into the posted block, which therefore needs nothing from the
        // dying layer. Entries already ended have had their completion run and are skipped.
        if (r.endTimer) r.endTimer->invalidate();
        if (!r.ended && r.animation->completion)
            core::RunLoop::main().async([cb = r.animation->completion] { cb(false); });
    }
}

// ---- change recording ----

namespace {
// One counter for all layers, raised without a lock. Setters raise it even when the value turns
// out equal, so a new number means that something may have changed, not that it did.
uint64_t gDisplayGeneration = 0;
inline void shown() {
    ++gDisplayGeneration;
}
} // namespace

// A running animation changes what is shown without raising this number, so a caller deciding
// whether to redraw has to ask hasActiveAnimations() as well.
uint64_t Layer::displayGeneration() {
    return gDisplayGeneration;
}

// Covers this layer only, not its sublayers. An animation still waiting for its begin time counts
// as active.
bool Layer::hasActiveAnimations(double now) const {
    for (auto& r : _animations) {
        if (r.ended) continue;
        double end = r.animation->beginTime + r.animation->activeDuration();
        // The second test catches an end that is not a finite number, such as that of an endless
        // repeat, whatever the comparison with now gives.
        if (now < end || !std::isfinite(end)) return true;
    }
    return false;
}

// Starts the animation for a property change, if the current context asks for one. It must be
// called before the model is written, and it leaves that write to the setter.
void Layer::willChange(const char* key, const Variant& from, const Variant& to) {
    // from is the presented value, so moving a layer to where it already appears starts nothing,
    // though the setter still stores the new model value.
    if (from == to) return;
    if (_view) {
        ViewAnimationContext* ctx = ViewAnimationContext::current();
        // A layer with a view animates only inside a view animation context that has a group.
        // Otherwise the change is immediate, and the Transaction settings are not consulted.
        if (!ctx || !ctx->group) return;
        auto a = BasicAnimation::create(key);
        a->fromValue = from;
        a->toValue = to;
        a->duration = ctx->duration;
        a->beginTime = core::now() + ctx->delay;
        // The model takes the new value at once, so without this fill the layer would show the end
        // value during the delay and then jump back to the start.
        a->fillMode = FillMode::Backwards;
        // The curve sits in bits 16 to 19 of the options: 0x20000 gives 2, which is EaseOut. Zero
        // and values above 3 fall through to EaseInEaseOut.
        unsigned curve = (ctx->options >> 16) & 0xF;
        a->timing = curve == 1   ? TimingFunction::EaseIn
                    : curve == 2 ? TimingFunction::EaseOut
                    : curve == 3 ? TimingFunction::Linear
                                 : TimingFunction::EaseInEaseOut;
        if (ctx->options & (1u << 3)) a->repeatCount = kRepeatForever;
        if (ctx->options & (1u << 4)) a->autoreverses = true;
        // The option bit permits interaction, while the field blocks it, hence the negation.
        // isAnimatingWithoutInteraction() reads the field.
        a->blocksInteraction = !(ctx->options & (1u << 1));
        a->completion = ctx->group->track();
        // The property name doubles as the animation key, so a second change to the same property
        // replaces the running animation. As from is the presented value, the motion carries on
        // from where it was.
        addAnimation(a, key);
        return;
    }
    // A layer without a view animates by default, with the timing of the current Transaction. It
    // has to be in a tree, so values set while a layer is being put together apply at once.
    if (!_superlayer || Transaction::disableActions()) return;
    if (ViewAnimationContext::current() && !ViewAnimationContext::current()->group) return; // suppressed
    auto a = BasicAnimation::create(key);
    a->fromValue = from;
    a->toValue = to;
    a->duration = Transaction::animationDuration();
    a->timing = Transaction::animationTimingFunction();
    if (auto g = currentTransactionGroup()) a->completion = g->track();
    addAnimation(a, key);
}

namespace {
// A cheap test that spares setters the cost of computing presentation() when no animation can
// start. It may say yes where willChange still declines, but it must not say no where willChange
// would animate; keep the two conditions in step.
bool animationsCouldRun(const Layer& l) {
    if (l.view()) {
        auto* ctx = ViewAnimationContext::current();
        return ctx && ctx->group;
    }
    return l.superlayer() && !Transaction::disableActions();
}
} // namespace

// Use it before the write to _model: presentation() starts from the model, so afterwards it would
// report the new value as the starting one. expr names a LayerState field, and newValue is
// evaluated only if an animation could run.
#define UI_WILL_CHANGE(key, expr, newValue)                                                                  \
    do {                                                                                                     \
        if (animationsCouldRun(*this)) {                                                                     \
            LayerState shown_ = presentation();                                                              \
            willChange(key, Variant(shown_.expr), Variant(newValue));                                        \
        }                                                                                                    \
    } while (0)

void Layer::setBounds(const Rect& b) {
    shown();
    if (b == _model.bounds) return;
    UI_WILL_CHANGE("bounds", bounds, b);
    Size old = _model.bounds.size;
    _model.bounds = b;
    // Moving only the origin, as scrolling does, needs no new layout. The call comes after the
    // write so that the view and the layout see the new size.
    if (old != b.size) boundsSizeChanged(old);
}

void Layer::boundsSizeChanged(Size oldSize) {
    if (_needsDisplayOnBoundsChange) setNeedsDisplay();
    setNeedsLayout();
    if (_view) _view->boundsSizeChanged(oldSize);
}

void Layer::setPosition(Point p) {
    shown();
    if (p == _model.position) return;
    UI_WILL_CHANGE("position", position, p);
    _model.position = p;
}

// Changes without an implicit animation and leaves position alone, so the layer itself moves: 100
// wide at x position 60, going from anchor 0.5 to 0 shifts its left edge from 10 to 60.
void Layer::setAnchorPoint(Point p) {
    shown();
    if (p == _model.anchorPoint) return;
    _model.anchorPoint = p;
}

// Derives position and bounds from the frame and stores no frame of its own. The frame (10, 20,
// 100, 50) with anchor (0.5, 0.5) gives position (60, 45). The bounds origin is kept, and the
// transform is left out of the sum, so frame() returns f only while the transform is identity.
// Both parts go through their setters and may animate separately.
void Layer::setFrame(const Rect& f) {
    Rect b = _model.bounds;
    b.size = {std::abs(f.width()), std::abs(f.height())};
    Point pos{f.minX() + _model.anchorPoint.x * b.width(), f.minY() + _model.anchorPoint.y * b.height()};
    setPosition(pos);
    setBounds(b);
}

void Layer::setTransform(const Transform& t) {
    shown();
    if (t == _model.transform) return;
    UI_WILL_CHANGE("transform", transform, t);
    _model.transform = t;
}

void Layer::setZPosition(double z) {
    shown();
    _model.zPosition = z;
}

void Layer::setOpacity(double o) {
    shown();
    // Clamped before the comparison, so setting 1.5 on a layer at 1 counts as no change and starts
    // no animation.
    o = std::clamp(o, 0.0, 1.0);
    if (o == _model.opacity) return;
    UI_WILL_CHANGE("opacity", opacity, o);
    _model.opacity = o;
}

void Layer::setHidden(bool h) {
    shown();
    _hidden = h;
}

void Layer::setBackgroundColor(const Color& c) {
    shown();
    if (c == _model.backgroundColor) return;
    UI_WILL_CHANGE("backgroundColor", backgroundColor, c);
    _model.backgroundColor = c;
}

void Layer::setMasksToBounds(bool m) {
    shown();
    _masksToBounds = m;
}

void Layer::setCornerRadius(double r) {
    shown();
    if (r == _model.cornerRadius) return;
    UI_WILL_CHANGE("cornerRadius", cornerRadius, r);
    _model.cornerRadius = r;
}

// Border, shadow and contents live outside LayerState, so presentation() cannot animate them and
// their setters take effect at once.
void Layer::setBorderWidth(double w) {
    shown();
    _borderWidth = w;
}
void Layer::setBorderColor(const Color& c) {
    shown();
    _borderColor = c;
}
void Layer::setShadowColor(const Color& c) {
    shown();
    _shadowColor = c;
}
void Layer::setShadowOpacity(double o) {
    shown();
    _shadowOpacity = std::clamp(o, 0.0, 1.0);
}
void Layer::setShadowOffset(Size s) {
    shown();
    _shadowOffset = s;
}
void Layer::setShadowRadius(double r) {
    shown();
    _shadowRadius = std::max(0.0, r);
}
void Layer::setShadowPath(std::optional<Path> p) {
    shown();
    _shadowPath = std::move(p);
}
void Layer::setContents(std::shared_ptr<Image> image) {
    shown();
    _contents = std::move(image);
}
void Layer::setContentsGravity(ContentMode m) {
    shown();
    _contentsGravity = m;
}

void Layer::setMask(std::shared_ptr<Layer> m) {
    shown();
    if (_mask) _mask->_superlayer = nullptr;
    _mask = std::move(m);
}

// ---- tree ----

void Layer::detachFromSuperlayer() {
    shown();
    if (!_superlayer) return;
    auto& subs = _superlayer->_sublayers;
    auto it = std::find_if(subs.begin(), subs.end(), [this](auto& s) { return s.get() == this; });
    Layer* old = _superlayer;
    // Cleared before the erase, because no member may be touched once the erase has possibly
    // destroyed this layer. Callers that go on using the layer hold their own reference.
    _superlayer = nullptr;
    if (it != subs.end()) subs.erase(it); // may destroy this when it held the last reference
    (void)old;
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertSublayerAtIndex(std::move(layer), _sublayers.size());
}

// index counts positions after the layer has left its old place. A null layer or the layer itself
// is ignored.
void Layer::insertSublayerAtIndex(std::shared_ptr<Layer> layer, size_t index) {
    shown();
    if (!layer || layer.get() == this) return;
    auto keep = layer; // detaching may drop the last other reference
    keep->detachFromSuperlayer();
    // Clamped after detaching, since a move within the same parent shortens the list. Adding A
    // again to [A, B, C] passes 3; the list is [B, C] by then, so the index becomes 2 and the
    // result is [B, C, A].
    index = std::min(index, _sublayers.size());
    _sublayers.insert(_sublayers.begin() + static_cast<long>(index), keep);
    keep->_superlayer = this;
    setNeedsLayout();
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer) return;
    auto keep = layer;
    // Detached before the search so that the sibling's index is already the final one. Putting A
    // below C in [A, B, C] searches [B, C], finds 1 and gives [B, A, C].
    keep->detachFromSuperlayer();
    auto it =
        std::find_if(_sublayers.begin(), _sublayers.end(), [sibling](auto& s) { return s.get() == sibling; });
    // A sibling that is not in this layer puts the new one at the start of the list.
    insertSublayerAtIndex(keep, it == _sublayers.end() ? 0 : static_cast<size_t>(it - _sublayers.begin()));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer) return;
    auto keep = layer;
    keep->detachFromSuperlayer();
    auto it =
        std::find_if(_sublayers.begin(), _sublayers.end(), [sibling](auto& s) { return s.get() == sibling; });
    // One past the sibling, or the end of the list when the sibling is not found here.
    insertSublayerAtIndex(keep, it == _sublayers.end() ? _sublayers.size()
                                                       : static_cast<size_t>(it - _sublayers.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
    auto keep = shared_from_this(); // stay alive until the method returns
    detachFromSuperlayer();
}

// ---- drawing and layout ----

void Layer::setNeedsDisplay() {
    shown();
    _needsDisplay = true;
    // Turns drawing back on after drawInContext() found nothing to draw with, so a layer that
    // gains a callback later is asked again.
    _drawsContent = true;
}

// The draw callback wins over the view; the view is not asked when both are set.
void Layer::drawInContext(GraphicsContext& context) {
    if (_drawCallback) {
        _drawCallback(*this, context);
        return;
    }
    if (_view) {
        _view->drawLayer(context);
        return;
    }
    _drawsContent = false; // nothing draws here; the renderer stops asking
}

void Layer::setDrawCallback(DrawCallback cb) {
    _drawCallback = std::move(cb);
    setNeedsDisplay();
}

void Layer::setNeedsLayout() {
    _needsLayout = true;
}

void Layer::layoutIfNeeded() {
    if (_needsLayout) {
        // Cleared before the layout runs, so that a request made during it stays set for the next
        // pass instead of being lost.
        _needsLayout = false;
        layoutSublayers();
    }
    // Iterates over a copy, because layout code may add or remove sublayers. The copy also keeps
    // each of them alive during its turn. Sublayers that have a view are not descended into here.
    for (auto& s : std::vector<std::shared_ptr<Layer>>(_sublayers))
        if (!s->_view) s->layoutIfNeeded();
}

void Layer::layoutSublayers() {
    if (_layoutCallback) _layoutCallback(*this);
}

// ---- animations ----

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
    shown();
    if (!animation) return;
    // Works on a copy, so the caller can reuse or change its animation object without disturbing
    // the one running here.
    auto copy = animation->copy();
    double now = core::now();
    // A begin time of zero or less stands for now; a later one, as set for a delay, is kept.
    if (copy->beginTime <= 0) copy->beginTime = now;
    // A key holds one animation at a time, and the one replaced gets its completion with false.
    // Animations with an empty key pile up side by side.
    if (!key.empty()) removeAnimationForKey(key);
    Running r{key, copy, nullptr, _nextAnimationId++};
    double end = copy->beginTime + copy->activeDuration();
    // An endless animation gets no timer and stays until it is removed or the layer goes. For a
    // finite one that begins in 0.5 s and is active for 0.3 s, the timer is set to 0.8 s; an end
    // already past gives 0.
    if (std::isfinite(end)) {
        std::weak_ptr<Layer> weak = std::static_pointer_cast<Layer>(shared_from_this());
        uint64_t id = r.id;
        // The weak pointer keeps the timer from prolonging the layer's life. The id, unlike the
        // key, is not taken over by a replacement, so a late timer cannot end the wrong animation.
        r.endTimer = core::RunLoop::main().after(std::max(0.0, end - now), [weak, id] {
            if (auto self = weak.lock()) self->animationEnded(id);
        });
    }
    _animations.push_back(std::move(r));
}

void Layer::animationEnded(uint64_t id) {
    shown();
    auto it = std::find_if(_animations.begin(), _animations.end(), [id](auto& r) { return r.id == id; });
    if (it == _animations.end() || it->ended) return;
    // An animation that is not removed on completion stays in the list with this mark, and a later
    // removal then does not run its completion a second time.
    it->ended = true;
    it->endTimer = nullptr;
    auto anim = it->animation;
    if (anim->removedOnCompletion) _animations.erase(it);
    // Runs last and through its own reference, since the completion may add or remove animations
    // and so invalidate the iterator.
    if (anim->completion) anim->completion(true);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    for (auto& r : _animations)
        if (!key.empty() && r.key == key) return r.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : _animations)
        if (!r.key.empty()) keys.push_back(r.key);
    return keys;
}

void Layer::removeAnimationForKey(const std::string& key) {
    shown();
    for (auto it = _animations.begin(); it != _animations.end(); ++it) {
        if (it->key != key) continue;
        // Moved out before the erase, as the timer and completion are still needed. The completion
        // is posted to the run loop, so it cannot re-enter the caller, which may be halfway
        // through addAnimation().
        Running r = std::move(*it);
        _animations.erase(it);
        if (r.endTimer) r.endTimer->invalidate();
        if (!r.ended && r.animation->completion)
            core::RunLoop::main().async([cb = r.animation->completion] { cb(false); });
        return;
    }
}

void Layer::removeAllAnimations() {
    shown();
    auto all = std::move(_animations);
    _animations.clear();
    for (auto& r : all) {
        if (r.endTimer) r.endTimer->invalidate();
        if (!r.ended && r.animation->completion)
            core::RunLoop::main().async([cb = r.animation->completion] { cb(false); });
    }
}

// The delay before an animation begins counts too, since only the end is compared. An endless
// blocking animation keeps this true until it is removed.
bool Layer::isAnimatingWithoutInteraction() const {
    double now = core::now();
    for (auto& r : _animations) {
        if (!r.animation->blocksInteraction || r.ended) continue;
        if (now < r.animation->beginTime + r.animation->activeDuration()) return true;
    }
    return false;
}

bool Layer::isDrawnNow() const {
    // Uses the presented opacity: a layer fading to 0 already has 0 in its model but is still
    // drawn until the fade gets there.
    return !isHidden() && presentation().opacity > kInvisibleOpacity;
}

std::shared_ptr<TransitionAnimation> Layer::activeTransition(double now, double* progress) const {
    for (auto& r : _animations) {
        auto t = std::dynamic_pointer_cast<TransitionAnimation>(r.animation);
        if (!t) continue;
        auto p = t->progressAt(now);
        if (!p) continue;
        // A transition kept after its end may still report progress, so the end is checked
        // separately. progress is written only when a transition is returned.
        if (now >= t->beginTime + t->activeDuration()) continue;
        if (progress) *progress = *p;
        return t;
    }
    return nullptr;
}

// Animations apply in the order they were added, so the later one wins where two share a key path.
// The clock is read once, so all of them are evaluated at the same moment.
LayerState Layer::presentation() const {
    LayerState s = _model;
    if (_animations.empty()) return s;
    double now = core::now();
    for (auto& r : _animations) {
        // Transitions have no value in LayerState; activeTransition() reports them instead.
        if (r.animation->keyPath == "transition") continue;
        // Each animation gets the model's value as its base, not the result of those before it. A
        // key path missing from the table is skipped.
        auto model = stateValue(_model, r.animation->keyPath);
        if (!model) continue;
        auto v = r.animation->presentationValue(now, *model);
        if (v) setStateValue(s, r.animation->keyPath, *v);
    }
    return s;
}

namespace {
struct KeyAccess {
    std::function<std::optional<Variant>(const LayerState&)> get;
    std::function<bool(LayerState&, const Variant&)> set;
};

template <class F> bool withNumber(const Variant& v, F f) {
    auto d = v.asDouble();
    if (!d) return false;
    f(*d);
    return true;
}

// Built once, on first use, and shared by all layers. Each setter returns false and leaves the
// state alone when the value has the wrong type, such as a number for "bounds".
const std::map<std::string, KeyAccess>& keyTable() {
    static const std::map<std::string, KeyAccess> table = [] {
        std::map<std::string, KeyAccess> t;
        t["bounds"] = {[](const LayerState& s) { return std::optional<Variant>(s.bounds); },
                       [](LayerState& s, const Variant& v) {
                           return v.asRect() ? (s.bounds = *v.asRect(), true) : false;
                       }};
        t["bounds.origin"] = {[](const LayerState& s) { return std::optional<Variant>(s.bounds.origin); },
                              [](LayerState& s, const Variant& v) {
                                  return v.asPoint() ? (s.bounds.origin = *v.asPoint(), true) : false;
                              }};
        t["bounds.size"] = {[](const LayerState& s) { return std::optional<Variant>(s.bounds.size); },
                            [](LayerState& s, const Variant& v) {
                                return v.asSize() ? (s.bounds.size = *v.asSize(), true) : false;
                            }};
        t["bounds.origin.x"] = {[](const LayerState& s) { return std::optional<Variant>(s.bounds.origin.x); },
                                [](LayerState& s, const Variant& v) {
                                    return withNumber(v, [&](double d) { s.bounds.origin.x = d; });
                                }};
        t["bounds.origin.y"] = {[](const LayerState& s) { return std::optional<Variant>(s.bounds.origin.y); },
                                [](LayerState& s, const Variant& v) {
                                    return withNumber(v, [&](double d) { s.bounds.origin.y = d; });
                                }};
        t["bounds.size.width"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.bounds.size.width); },
            [](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) { s.bounds.size.width = d; });
            }};
        t["bounds.size.height"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.bounds.size.height); },
            [](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) { s.bounds.size.height = d; });
            }};
        t["position"] = {[](const LayerState& s) { return std::optional<Variant>(s.position); },
                         [](LayerState& s, const Variant& v) {
                             return v.asPoint() ? (s.position = *v.asPoint(), true) : false;
                         }};
        t["position.x"] = {[](const LayerState& s) { return std::optional<Variant>(s.position.x); },
                           [](LayerState& s, const Variant& v) {
                               return withNumber(v, [&](double d) { s.position.x = d; });
                           }};
        t["position.y"] = {[](const LayerState& s) { return std::optional<Variant>(s.position.y); },
                           [](LayerState& s, const Variant& v) {
                               return withNumber(v, [&](double d) { s.position.y = d; });
                           }};
        t["anchorPoint"] = {[](const LayerState& s) { return std::optional<Variant>(s.anchorPoint); },
                            [](LayerState& s, const Variant& v) {
                                return v.asPoint() ? (s.anchorPoint = *v.asPoint(), true) : false;
                            }};
        t["opacity"] = {[](const LayerState& s) { return std::optional<Variant>(s.opacity); },
                        [](LayerState& s, const Variant& v) {
                            // Clamped as in setOpacity(), so an animation whose values overshoot
                            // still gives a valid opacity.
                            return withNumber(v, [&](double d) { s.opacity = std::clamp(d, 0.0, 1.0); });
                        }};
        t["cornerRadius"] = {[](const LayerState& s) { return std::optional<Variant>(s.cornerRadius); },
                             [](LayerState& s, const Variant& v) {
                                 return withNumber(v, [&](double d) { s.cornerRadius = d; });
                             }};
        t["zPosition"] = {[](const LayerState& s) { return std::optional<Variant>(s.zPosition); },
                          [](LayerState& s, const Variant& v) {
                              return withNumber(v, [&](double d) { s.zPosition = d; });
                          }};
        t["backgroundColor"] = {[](const LayerState& s) { return std::optional<Variant>(s.backgroundColor); },
                                [](LayerState& s, const Variant& v) {
                                    return v.asColor() ? (s.backgroundColor = *v.asColor(), true) : false;
                                }};
        t["transform"] = {[](const LayerState& s) { return std::optional<Variant>(s.transform); },
                          [](LayerState& s, const Variant& v) {
                              return v.asTransform() ? (s.transform = *v.asTransform(), true) : false;
                          }};
        // Sub-paths of the transform replace that component, keeping the others.
        auto scaleSetter = [](bool x, bool y) {
            return [x, y](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) {
                    Transform& tr = s.transform;
                    double sx = x ? d : tr.scaleX(), sy = y ? d : tr.scaleY(), rot = tr.rotationAngle();
                    // The matrix is rebuilt from scale and rotation, then translation and
                    // perspective are copied back. With scale (2, 3) and a 30 degree turn, setting
                    // "transform.scale.x" to 5 gives scale (5, 3) with the same turn. Skew is not
                    // carried over.
                    Transform n = Transform::scale(sx, sy).concat(Transform::rotation(rot));
                    n.tx = tr.tx, n.ty = tr.ty, n.tz = tr.tz, n.m34 = tr.m34;
                    tr = n;
                });
            };
        };
        // Reading gives the x scale alone, while writing sets both axes: a transform scaled by (2,
        // 3) reads as 2.
        t["transform.scale"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.scaleX()); },
            scaleSetter(true, true)};
        t["transform.scale.x"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.scaleX()); },
            scaleSetter(true, false)};
        t["transform.scale.y"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.scaleY()); },
            scaleSetter(false, true)};
        // One entry serves both rotation paths below, so they read and write the same angle.
        auto rotation =
            KeyAccess{[](const LayerState& s) { return std::optional<Variant>(s.transform.rotationAngle()); },
                      [](LayerState& s, const Variant& v) {
                          return withNumber(v, [&](double d) {
                              Transform& tr = s.transform;
                              Transform n =
                                  Transform::scale(tr.scaleX(), tr.scaleY()).concat(Transform::rotation(d));
                              n.tx = tr.tx, n.ty = tr.ty, n.tz = tr.tz, n.m34 = tr.m34;
                              tr = n;
                          });
                      }};
        t["transform.rotation"] = rotation;
        t["transform.rotation.z"] = rotation;
        t["transform.translation.x"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.tx); },
            [](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) { s.transform.tx = d; });
            }};
        t["transform.translation.y"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.ty); },
            [](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) { s.transform.ty = d; });
            }};
        t["transform.translation.z"] = {
            [](const LayerState& s) { return std::optional<Variant>(s.transform.tz); },
            [](LayerState& s, const Variant& v) {
                return withNumber(v, [&](double d) { s.transform.tz = d; });
            }};
        return t;
    }();
    return table;
}
} // namespace

std::optional<Variant> Layer::stateValue(const LayerState& s, const std::string& keyPath) {
    auto& t = keyTable();
    auto it = t.find(keyPath);
    if (it == t.end()) return std::nullopt;
    return it->second.get(s);
}

bool Layer::setStateValue(LayerState& s, const std::string& keyPath, const Variant& v) {
    auto& t = keyTable();
    auto it = t.find(keyPath);
    if (it == t.end()) return false;
    return it->second.set(s, v);
}

// ---- geometry ----

Transform Layer::transformToRoot() const {
    // The root's own geometry does not count: its bounds space is the root space.
    Transform t;
    // Goes by model values, so point conversion ignores running animations and uses the places
    // where layers will end up.
    for (const Layer* l = this; l->_superlayer; l = l->_superlayer)
        t = t.concat(l->_model.toSuperlayer());
    return t;
}

// Converts by way of the root space, which is what a null other stands for. Both layers should be
// in the same tree; this is not checked.
Point Layer::convertPointToLayer(Point p, const Layer* other) const {
    Point root = transformToRoot().apply(p);
    if (!other) return root;
    return other->transformToRoot().inverted().apply(root);
}

Point Layer::convertPointFromLayer(Point p, const Layer* other) const {
    Point root = other ? other->transformToRoot().apply(p) : p;
    return transformToRoot().inverted().apply(root);
}

LayerBacking& Layer::ensureBacking() {
    if (!_backing) _backing.reset(createLayerBacking());
    return *_backing;
}

} // namespace ui
