/*
 * Runs touch input through small state machines that report gestures to registered actions. The
 * base class keeps the tracked touch and the state, and setState is the gate where the delegate
 * may veto and the actions run. Subclasses call the base touchesBegan first, measure movement in
 * window coordinates, and request a new state. After a sequence, reset must return the state to
 * Possible, as the subclasses start a gesture from no other state.
 */
#include "ui/GestureRecognizer.h"

#include "core/Clock.h"
#include "ui/Reflection.h"
#include "ui/View.h"

#include <cmath>

namespace ui {

UI_DEFINE_CLASS(GestureRecognizer, "GestureRecognizer")
UI_DEFINE_CLASS(TapGestureRecognizer, "TapGestureRecognizer")
UI_DEFINE_CLASS(PanGestureRecognizer, "PanGestureRecognizer")
UI_DEFINE_CLASS(SwipeGestureRecognizer, "SwipeGestureRecognizer")

void GestureRecognizer::registerMembers(ClassBuilder<GestureRecognizer>& c) {
    c.property("enabled", &GestureRecognizer::isEnabled, &GestureRecognizer::setEnabled)
        .property("cancelsTouchesInView", &GestureRecognizer::cancelsTouchesInView,
                  &GestureRecognizer::setCancelsTouchesInView)
        .readonly("view", &GestureRecognizer::view);
}

void TapGestureRecognizer::registerMembers(ClassBuilder<TapGestureRecognizer>& c) {
    c.property("numberOfTapsRequired", &TapGestureRecognizer::numberOfTapsRequired,
               &TapGestureRecognizer::setNumberOfTapsRequired);
}

void PanGestureRecognizer::registerMembers(ClassBuilder<PanGestureRecognizer>&) {}

void SwipeGestureRecognizer::registerMembers(ClassBuilder<SwipeGestureRecognizer>& c) {
    c.property("direction", &SwipeGestureRecognizer::direction, &SwipeGestureRecognizer::setDirection);
}

// ---- base ----

void GestureRecognizer::addTarget(const std::shared_ptr<Object>& target, const std::string& selector) {
    TargetAction a;
    a.target = target;
    a.hasTarget = true;
    a.selector = selector;
    _actions.push_back(std::move(a));
}

void GestureRecognizer::addAction(std::function<void(GestureRecognizer&)> action) {
    TargetAction a;
    // The recogniser arrives as the sender instead of being captured, so the stored closure holds
    // no reference back to its owner. A sender of another type is ignored.
    a.fn = [action = std::move(action)](const std::shared_ptr<Object>& sender) {
        if (auto g = std::dynamic_pointer_cast<GestureRecognizer>(sender)) action(*g);
    };
    _actions.push_back(std::move(a));
}

void GestureRecognizer::setEnabled(bool e) {
    _enabled = e;
    // Disabling in the middle of a gesture tells the actions that it was cancelled, so they can
    // undo what they began.
    if (!e && hasRecognized()) setState(GestureState::Cancelled);
}

Point GestureRecognizer::locationInView(const View* view) const {
    // Without a tracked touch the answer is the origin, not an error.
    if (!_touch) return {};
    return _touch->locationInView(view);
}

void GestureRecognizer::touchesBegan(const TouchList& touches, const Event&) {
    // Follows the first touch of the list; the rest are not tracked.
    if (!touches.empty()) _touch = touches.front();
}
void GestureRecognizer::touchesMoved(const TouchList&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchList&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
    // A gesture already reported ends as Cancelled, which runs the actions. One still undecided
    // becomes Failed, which runs none.
    if (hasRecognized())
        setState(GestureState::Cancelled);
    else if (_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset() {
    // Sets the state directly, without the delegate or actions, and lets go of the touch.
    _state = GestureState::Possible;
    _touch.reset();
}

void GestureRecognizer::setState(GestureState s) {
    // The delegate is asked on the way out of Possible alone, so a pan is checked at Began and not
    // again when it changes or ends. A refusal turns into Failed and no action hears of it.
    if (_state == GestureState::Possible && (s == GestureState::Began || s == GestureState::Ended)) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            _state = GestureState::Failed;
            return;
        }
    }
    _state = s;
    if (s == GestureState::Failed || s == GestureState::Possible) return;
    // Needs the recogniser to be owned by a shared_ptr, which also keeps it alive while the
    // actions run.
    auto self = shared_from_this();
    // Iterates over a copy, since an action may add or remove targets and would otherwise
    // invalidate the loop.
    for (auto& a : std::vector<TargetAction>(_actions))
        a.send(self);
}

// ---- tap ----

void TapGestureRecognizer::touchesBegan(const TouchList& touches, const Event& e) {
    GestureRecognizer::touchesBegan(touches, e);
    // Later movement is measured from this point, in window coordinates, so a view that moves
    // under the finger does not count as finger movement.
    _start = _touch ? _touch->windowLocation() : Point();
}

void TapGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
    if (state() != GestureState::Possible || !_touch) return;
    Point d = _touch->windowLocation() - _start;
    // Uses straight-line distance, and the limit itself is allowed: a move of (6, 8) is exactly 10
    // and still a tap.
    if (std::hypot(d.x, d.y) > kAllowableMovement) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (state() != GestureState::Possible || !_touch) return;
    // Measured again because the finger may have moved since the last move event.
    Point d = _touch->windowLocation() - _start;
    if (std::hypot(d.x, d.y) > kAllowableMovement) {
        setState(GestureState::Failed);
        return;
    }
    // With too few taps the state stays Possible instead of failing: a first tap when two are
    // required runs no action.
    if (_touch->tapCount() >= numberOfTapsRequired()) setState(GestureState::Ended);
}

// ---- pan ----

void PanGestureRecognizer::touchesBegan(const TouchList& touches, const Event& e) {
    GestureRecognizer::touchesBegan(touches, e);
    if (!_touch) return;
    // All three points start equal, so translation and velocity are zero until the finger moves.
    _startWindow = _lastWindow = _prevWindow = _touch->windowLocation();
    _lastTime = _prevTime = e.timestamp;
}

void PanGestureRecognizer::touchesMoved(const TouchList&, const Event& e) {
    if (!_touch) return;
    // The last sample becomes the previous one before the new one is stored; velocity needs this
    // pair in that order.
    _prevWindow = _lastWindow;
    _prevTime = _lastTime;
    _lastWindow = _touch->windowLocation();
    _lastTime = e.timestamp;
    if (state() == GestureState::Possible) {
        Point d = _lastWindow - _startWindow;
        // Reaching the limit is enough: a move of (6, 8) begins the pan. The start point is kept,
        // so the first translation reported already includes those 10 points.
        if (std::hypot(d.x, d.y) >= kMinimumDistance) setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (!_touch) return;
    _lastWindow = _touch->windowLocation();
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchList& touches, const Event& e) {
    GestureRecognizer::touchesCancelled(touches, e);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    _startWindow = _lastWindow = _prevWindow = {};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    if (!view) return _lastWindow - _startWindow;
    // Both points are converted before subtracting, so the view's offset cancels out while its
    // scale or rotation still applies.
    return view->convertPointFromView(_lastWindow, nullptr) -
           view->convertPointFromView(_startWindow, nullptr);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    if (!view) {
        // Moves the start point, since the finger's position is a fact: with the finger at (120,
        // 50) and a translation of (20, 0), the start becomes (100, 50). Passing zero makes later
        // translations count from here.
        _startWindow = _lastWindow - translation;
        return;
    }
    Point cur = view->convertPointFromView(_lastWindow, nullptr);
    _startWindow = view->convertPointToView(cur - translation, nullptr);
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    double dt = _lastTime - _prevTime;
    // Two samples with the same timestamp give zero velocity instead of a division by zero.
    if (dt <= 0) return {};
    Point a = view ? view->convertPointFromView(_prevWindow, nullptr) : _prevWindow;
    Point b = view ? view->convertPointFromView(_lastWindow, nullptr) : _lastWindow;
    // Moving 10 points in 0.02 seconds gives 500 points per second.
    return {(b.x - a.x) / dt, (b.y - a.y) / dt};
}

// ---- swipe ----

void SwipeGestureRecognizer::touchesBegan(const TouchList& touches, const Event& e) {
    GestureRecognizer::touchesBegan(touches, e);
    _start = _touch ? _touch->windowLocation() : Point();
}

// Tells whether the movement so far is a swipe in a wanted direction. It reads the touch without a
// test, so callers must make sure there is one.
bool SwipeGestureRecognizer::check() {
    Point d = _touch->windowLocation() - _start;
    double ax = std::abs(d.x), ay = std::abs(d.y);
    // The sideways drift must stay below half the main distance: (60, 20) is horizontal, (60, 30)
    // is neither. Both flags can't be true at once.
    bool horizontal = ax >= kMinimumDistance && ay < ax * 0.5;
    bool vertical = ay >= kMinimumDistance && ax < ay * 0.5;
    // The direction is a bit mask, so several may be accepted together. Since y grows downwards, a
    // positive y is a swipe down.
    if ((_direction & SwipeDirection::Right) && horizontal && d.x > 0) return true;
    if ((_direction & SwipeDirection::Left) && horizontal && d.x < 0) return true;
    if ((_direction & SwipeDirection::Down) && vertical && d.y > 0) return true;
    if ((_direction & SwipeDirection::Up) && vertical && d.y < 0) return true;
    return false;
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
    // Recognises as soon as the distance is reached, without waiting for the finger to lift; later
    // moves then find the state no longer Possible.
    if (state() == GestureState::Possible && _touch && check()) setState(GestureState::Ended);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (state() != GestureState::Possible || !_touch) return;
    // The last chance to decide: what is no swipe at lift-off fails.
    setState(check() ? GestureState::Ended : GestureState::Failed);
}

} // namespace ui
