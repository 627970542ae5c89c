/*
 * Scrolls by moving the origin of the view's own bounds: drags, glides, page snaps and animated
 * jumps each work out a new origin and pass it to setBounds, which asks for layout, calls the
 * subclass hook and then tells the delegate. One repeating timer serves both glides and
 * animations, with _decelerating and _animating telling them apart. A motion that runs to its end
 * clears its flag, stops the timer and only then calls the delegate. setup() creates the pan
 * recognizer and the indicators, and both init paths run it.
 */
#include "ui/ScrollView.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/Animation.h"
#include "ui/GestureRecognizer.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(ScrollView, "ScrollView")

void ScrollView::registerMembers(ClassBuilder<ScrollView>& c) {
    c.property("contentSize", &ScrollView::contentSize, &ScrollView::setContentSize)
        .property("contentOffset", &ScrollView::contentOffset,
                  [](ScrollView& s, Point p) { s.setContentOffset(p); })
        .property("contentInset", &ScrollView::contentInset, &ScrollView::setContentInset)
        .property("scrollIndicatorInsets", &ScrollView::scrollIndicatorInsets,
                  &ScrollView::setScrollIndicatorInsets)
        .property("scrollEnabled", &ScrollView::isScrollEnabled, &ScrollView::setScrollEnabled)
        .property("pagingEnabled", &ScrollView::isPagingEnabled, &ScrollView::setPagingEnabled)
        .property("bounces", &ScrollView::bounces, &ScrollView::setBounces)
        .property("alwaysBounceVertical", &ScrollView::alwaysBounceVertical,
                  &ScrollView::setAlwaysBounceVertical)
        .property("alwaysBounceHorizontal", &ScrollView::alwaysBounceHorizontal,
                  &ScrollView::setAlwaysBounceHorizontal)
        .property("showsVerticalScrollIndicator", &ScrollView::showsVerticalScrollIndicator,
                  &ScrollView::setShowsVerticalScrollIndicator)
        .property("showsHorizontalScrollIndicator", &ScrollView::showsHorizontalScrollIndicator,
                  &ScrollView::setShowsHorizontalScrollIndicator)
        .property("scrollsToTop", &ScrollView::scrollsToTop, &ScrollView::setScrollsToTop)
        .method("setContentOffset:animated:",
                static_cast<void (ScrollView::*)(Point, bool)>(&ScrollView::setContentOffset))
        .method("scrollRectToVisible:animated:", &ScrollView::scrollRectToVisible);
}

namespace {
constexpr double kStep = 1.0 / 60;
// Velocity kept per millisecond while gliding (the platform's normal rate).
constexpr double kDeceleration = 0.998;
constexpr double kIndicatorWidth = 2.5;
} // namespace

// The scroll view's own pan: a finger coming down stops a glide.
class ScrollPanRecognizer : public PanGestureRecognizer {
public:
    // Weak, because the scroll view owns the recognizer through _pan; a strong pointer back would
    // keep both alive forever.
    std::weak_ptr<ScrollView> scrollView;
    void touchesBegan(const TouchList& touches, const Event& event) override {
        PanGestureRecognizer::touchesBegan(touches, event);
        // Runs on contact rather than in the pan's action, so a glide halts even when the finger
        // never drags.
        if (auto s = scrollView.lock()) s->touchDown();
    }
    void touchesEnded(const TouchList& touches, const Event& event) override {
        PanGestureRecognizer::touchesEnded(touches, event);
        if (auto s = scrollView.lock()) s->_tracking = false;
    }
    void touchesCancelled(const TouchList& touches, const Event& event) override {
        PanGestureRecognizer::touchesCancelled(touches, event);
        if (auto s = scrollView.lock()) s->_tracking = false;
    }
};

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) {
    return makeView<ScrollView>(frame);
}

ScrollView::ScrollView() {
    setClipsToBounds(true);
}

ScrollView::~ScrollView() {
    // The timer callbacks hold the view weakly, so a running motion does not keep it alive and its
    // timer has to be cancelled here.
    if (_timer) _timer->invalidate();
}

void ScrollView::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

void ScrollView::initWithCoder(LayoutCoder& coder) {
    // Comes before the base class reads the layout: setScrollEnabled uses _pan, so the recognizer
    // must exist before a decoded property can reach that setter.
    setup();
    View::initWithCoder(coder);
}

void ScrollView::setup() {
    // A second init call must not add another recognizer and another pair of indicators.
    if (_setUp) return;
    _setUp = true;
    auto pan = std::make_shared<ScrollPanRecognizer>();
    pan->scrollView = sharedAs<ScrollView>();
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
    pan->addAction([weak](GestureRecognizer&) {
        if (auto s = weak.lock()) s->panned();
    });
    _pan = pan;
    addGestureRecognizer(_pan);
    // The indicators ignore touches, so a finger on one still reaches the scroll view. They start
    // transparent and updateIndicators() shows them while something moves.
    for (auto* ind : {&_vIndicator, &_hIndicator}) {
        *ind = View::create();
        (*ind)->setPrivateSubview(true);
        (*ind)->setUserInteractionEnabled(false);
        (*ind)->setBackgroundColor(Color::white(0, 0.35));
        (*ind)->layer()->setCornerRadius(kIndicatorWidth / 2);
        (*ind)->setAlpha(0);
        addSubview(*ind);
    }
}

// ---- geometry ----

void ScrollView::setContentSize(Size size) {
    if (size == _contentSize) return;
    _contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    _contentInset = insets;
    setNeedsLayout();
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets& insets) {
    _indicatorInsets = insets;
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool e) {
    _scrollEnabled = e;
    _pan->setEnabled(e);
}

Point ScrollView::minimumContentOffset() const {
    return {-_contentInset.left, -_contentInset.top};
}

// The outer max keeps the range from turning inside out when the content is smaller than the view.
// With a view height of 480, no top inset and a bottom inset of 20, content of 1000 gives a
// maximum y of 540. Content of 200 would give -260, so the minimum of 0 wins and the content rests
// at the top. clampOffset depends on this, since std::clamp needs its low bound not to exceed the
// high one.
Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    Point mn = minimumContentOffset();
    return {std::max(mn.x, _contentSize.width + _contentInset.right - b.width),
            std::max(mn.y, _contentSize.height + _contentInset.bottom - b.height)};
}

Point ScrollView::clampOffset(Point p) const {
    Point mn = minimumContentOffset(), mx = maximumContentOffset();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
}

bool ScrollView::scrollsHorizontally() const {
    return _alwaysBounceHorizontal ||
           _contentSize.width + _contentInset.left + _contentInset.right > bounds().width() + 0.5;
}

// The half point of tolerance keeps rounding from making content that just fits scrollable: in a
// view 480 high, 480.4 does not scroll and 481 does.
bool ScrollView::scrollsVertically() const {
    return _alwaysBounceVertical ||
           _contentSize.height + _contentInset.top + _contentInset.bottom > bounds().height() + 0.5;
}

void ScrollView::setBounds(const Rect& b) {
    Point old = bounds().origin;
    View::setBounds(b);
    // A change of size alone is not a scroll, so neither the hook nor the delegate hears of it.
    if (b.origin == old) return;
    // The hook or the delegate may drop the last outside reference to this view, which is still in
    // use until the method returns.
    auto keep = sharedAs<ScrollView>();
    setNeedsLayout();
    updateIndicators();
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// The offset is not clamped, so code may place the content past its edges. Without animation the
// move is done on return; with it, the timer carries it out.
void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated || !areAnimationsEnabled()) {
        // A running animation has to stop, or its next step would move the offset away again.
        if (_animating) {
            _animating = false;
            stopMotion();
        }
        Rect b = bounds();
        b.origin = offset;
        setBounds(b);
        return;
    }
    stopMotion();
    _animFrom = contentOffset();
    _animTo = offset;
    _animStart = core::now();
    _animating = true;
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
    _timer = core::RunLoop::main().scheduleTimer(kStep, true, [weak](core::Timer&) {
        if (auto s = weak.lock()) s->animationStep();
    });
    // stopMotion() updated the indicators before _animating was set, so they need another update
    // to appear now.
    updateIndicators();
}

void ScrollView::animationStep() {
    auto keep = sharedAs<ScrollView>();
    // Progress comes from the clock, not from a count of ticks, so a late tick jumps ahead instead
    // of stretching the animation. At 0.15 seconds t is 0.5; from 0.3 seconds on it is 1, which
    // marks the last step.
    double t = std::clamp((core::now() - _animStart) / kAnimationDuration, 0.0, 1.0);
    double e = evaluateTiming(TimingFunction::EaseOut, t);
    Rect b = bounds();
    b.origin = {_animFrom.x + (_animTo.x - _animFrom.x) * e, _animFrom.y + (_animTo.y - _animFrom.y) * e};
    setBounds(b);
    if (t < 1) return;
    // Everything is reset before the delegate is called, so a callback can start a new scroll
    // without this step stopping it afterwards.
    _animating = false;
    stopMotion();
    bool toTop = _animationIsScrollToTop;
    _animationIsScrollToTop = false;
    if (auto d = delegate()) {
        d->scrollViewDidEndScrollingAnimation(*this);
        if (toTop) d->scrollViewDidScrollToTop(*this);
    }
}

// The far edges are handled before the near ones, so a rectangle larger than the view ends with
// its top left showing. In a view 100 high at offset 0, a rectangle from 150 to 180 gives y = 80.
// One from 150 to 350 first gives 250, then its top pulls that back to 150.
void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
    if (r.y() < o.y) o.y = r.y();
    if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
    if (r.x() < o.x) o.x = r.x();
    o = clampOffset(o);
    // An unchanged offset starts nothing, so no scrollViewDidEndScrollingAnimation follows either.
    if (o != b.origin) setContentOffset(o, animated);
}

// False means scrolling to the top is turned off or the delegate refused. True means the request
// was accepted, though the animation may still be running.
bool ScrollView::scrollToTop() {
    if (!_scrollsToTop) return false;
    auto keep = sharedAs<ScrollView>();
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    // The top is where the inset puts it: a top inset of 64 gives a target y of -64. The
    // horizontal offset is kept.
    Point target{contentOffset().x, -_contentInset.top};
    // No animation will run to report the arrival, so it is reported here.
    if (target == contentOffset()) {
        if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
        return true;
    }
    setContentOffset(target, true);
    _animationIsScrollToTop = true;
    return true;
}

// ---- dragging and gliding ----

void ScrollView::stopMotion() {
    if (_timer) _timer->invalidate();
    _timer = nullptr;
    _pageSnap = false;
    updateIndicators();
}

void ScrollView::touchDown() {
    _tracking = true;
    // A glide cut short by a finger is still reported as ended. An animation cut short below ends
    // without a delegate call.
    if (_decelerating) {
        _decelerating = false;
        stopMotion();
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    }
    if (_animating) {
        _animating = false;
        stopMotion();
    }
}

void ScrollView::panned() {
    auto keep = sharedAs<ScrollView>();
    auto d = delegate();
    switch (_pan->state()) {
    case GestureState::Began:
        stopMotion();
        _dragging = true;
        // Translation is applied to this fixed starting offset, not added up event by event, so
        // rubber-banding does not build up errors.
        _dragStart = contentOffset();
        if (d) d->scrollViewWillBeginDragging(*this);
        // Falls through so that the movement already made when the pan begins shows at once.
        [[fallthrough]];
    case GestureState::Changed: {
        Point t = _pan->translationInView(this);
        // The offset runs against the finger: starting at 100, a finger moving up by 30 (t.y =
        // -30) gives 130. An axis that does not scroll keeps its starting offset.
        Point raw{_dragStart.x - (scrollsHorizontally() ? t.x : 0),
                  _dragStart.y - (scrollsVertically() ? t.y : 0)};
        Point mn = minimumContentOffset(), mx = maximumContentOffset();
        // Past an edge the content follows at half the distance. With a maximum of 540, a raw 600
        // becomes 570, or stays at 540 when bouncing is off.
        auto band = [this](double v, double lo, double hi) {
            if (v < lo) return _bounces ? lo - (lo - v) / 2 : lo;
            if (v > hi) return _bounces ? hi + (v - hi) / 2 : hi;
            return v;
        };
        Rect b = bounds();
        b.origin = {band(raw.x, mn.x, mx.x), band(raw.y, mn.y, mx.y)};
        setBounds(b);
        // setBounds returns early when the origin is unchanged, yet _dragging may just have turned
        // on.
        updateIndicators();
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        _dragging = false;
        Point v = _pan->velocityInView(this);
        // A flick is fast, but not without limit (two moves at one instant give no speed).
        auto limit = [](double x) { return std::isfinite(x) ? std::clamp(x, -8000.0, 8000.0) : 0.0; };
        // Negated because the content offset moves against the finger.
        Point velocity{scrollsHorizontally() ? -limit(v.x) : 0, scrollsVertically() ? -limit(v.y) : 0};
        if (_paging) {
            Size page = bounds().size;
            // A quick flick goes on to the next page in its direction, a slow release to the
            // nearest one. With pages of 320 and an offset of 400, p is 1.25: a velocity above 300
            // gives page 2 (640), a slow release page 1 (320). The clamp keeps the target within
            // the resting range, and an empty page size returns early to avoid dividing by zero.
            auto target = [](double off, double vel, double size, double lo, double hi) {
                if (size <= 0) return off;
                double p = off / size;
                double idx = vel > 300 ? std::ceil(p) : vel < -300 ? std::floor(p) : std::round(p);
                return std::clamp(idx * size, lo, hi);
            };
            Point mn = minimumContentOffset(), mx = maximumContentOffset();
            _pageTarget = {target(contentOffset().x, velocity.x, page.width, mn.x, mx.x),
                           target(contentOffset().y, velocity.y, page.height, mn.y, mx.y)};
            _pageSnap = true;
            if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, true);
            startDeceleration(velocity);
            // Set again because the delegate calls in between may have reached stopMotion(), which
            // clears it.
            _pageSnap = true;
            return;
        }
        Point at = contentOffset();
        // Content left past an edge needs the timer even without speed, since the deceleration
        // steps pull it back. Inside the range, a release slower than 50 points a second just
        // stops.
        bool outside = clampOffset(at) != at;
        bool glide = outside || std::hypot(velocity.x, velocity.y) > 50;
        if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, glide);
        if (glide) startDeceleration(velocity);
        // Without a glide nothing else would hide the indicators after the drag.
        updateIndicators();
        break;
    }
    default:
        break;
    }
}

void ScrollView::startDeceleration(Point velocity) {
    // Invalidates the timer directly, as stopMotion() would also clear the _pageSnap that panned()
    // has just set.
    if (_timer) _timer->invalidate();
    _velocity = velocity;
    _decelerating = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
    _timer = core::RunLoop::main().scheduleTimer(kStep, true, [weak](core::Timer&) {
        if (auto s = weak.lock()) s->decelerationStep();
    });
    updateIndicators();
}

void ScrollView::decelerationStep() {
    auto keep = sharedAs<ScrollView>();
    Point o = contentOffset();
    bool done = false;
    if (_pageSnap) {
        // Ease onto the page.
        double k = 1 - std::exp(-kStep * 14);
        // Each step covers about a fifth of the distance left (k is about 0.21), so 100 points
        // become 79, then 63.
        o = {o.x + (_pageTarget.x - o.x) * k, o.y + (_pageTarget.y - o.y) * k};
        // The easing alone only gets ever closer, so the last half point is jumped to land exactly
        // on the page.
        if (std::abs(o.x - _pageTarget.x) < 0.5 && std::abs(o.y - _pageTarget.y) < 0.5) {
            o = _pageTarget;
            done = true;
        }
    } else {
        Point target = clampOffset(o);
        // The rate is per millisecond and a step lasts 16.7 of them, so about 0.967 of the speed
        // is kept: 1000 points a second becomes 967.
        double friction = std::pow(kDeceleration, kStep * 1000);
        // Moves one axis by one step, changing position and velocity in place, and answers whether
        // that axis has come to rest.
        auto axis = [&](double& pos, double& vel, double lo, double hi) {
            if (pos < lo || pos > hi) {
                double edge = pos < lo ? lo : hi;
                if (!_bounces) {
                    pos = edge;
                    vel = 0;
                    return true;
                }
                // Past the edge: the velocity dies fast, then a spring pulls the content back.
                vel *= 0.7;
                // From 1000 points a second the eleventh step falls below 20 and the spring takes
                // over, closing about 18 percent of the gap each time. Within half a point the
                // position is set to the edge itself, which lets the exact comparison below
                // succeed.
                if (std::abs(vel) < 20) {
                    vel = 0;
                    pos += (edge - pos) * (1 - std::exp(-kStep * 12));
                    if (std::abs(edge - pos) < 0.5) pos = edge;
                } else {
                    pos += vel * kStep;
                }
                return pos == edge && vel == 0;
            }
            vel *= friction;
            pos += vel * kStep;
            if ((pos < lo || pos > hi) && !_bounces) {
                pos = std::clamp(pos, lo, hi);
                vel = 0;
            }
            // Slow is not enough to finish: content that has just crossed an edge must first be
            // brought back.
            return std::abs(vel) < 10 && pos >= lo && pos <= hi;
        };
        Point mn = minimumContentOffset(), mx = maximumContentOffset();
        // Both axes are stepped before the results are combined; inside one && expression the
        // vertical one would stand still until the horizontal one had stopped.
        bool dx = axis(o.x, _velocity.x, mn.x, mx.x);
        bool dy = axis(o.y, _velocity.y, mn.y, mx.y);
        (void)target;
        done = dx && dy;
    }
    Rect b = bounds();
    b.origin = o;
    setBounds(b);
    if (!done) return;
    _decelerating = false;
    stopMotion();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

// ---- indicators ----

void ScrollView::updateIndicators() {
    // There are no indicators until setup() has run, and initWithFrame calls the base class before
    // that.
    if (!_vIndicator) return;
    bool moving = _dragging || _decelerating || _animating;
    Rect b = bounds();
    EdgeInsets in = _indicatorInsets;
    auto show = [&](const std::shared_ptr<View>& ind, bool wanted) {
        bool on = wanted && moving;
        // Takes effect at once even when the caller is inside an animation.
        performWithoutAnimation([&] { ind->setAlpha(on ? 1 : 0); });
        if (on) bringSubviewToFront(ind);
    };
    // The frame is in content coordinates, so the bounds' origin is added to keep the bar still on
    // screen. A view 480 high with content of 960 and no insets has a track of 474 and a bar of
    // 237; at offset 240 frac is 0.5 and the bar starts 121.5 below the visible top. The clamp
    // holds it in the track while the content is past an edge.
    if (_contentSize.height > 0) {
        double track = b.height() - in.top - in.bottom - 6;
        double total = _contentSize.height + _contentInset.top + _contentInset.bottom;
        double len = std::max(36.0, track * std::min(1.0, b.height() / std::max(total, 1.0)));
        double range = std::max(1.0, total - b.height());
        double frac = std::clamp((b.y() + _contentInset.top) / range, 0.0, 1.0);
        _vIndicator->setFrame({b.maxX() - kIndicatorWidth - 2.5, b.y() + in.top + 3 + (track - len) * frac,
                               kIndicatorWidth, len});
    }
    show(_vIndicator, _showsVertical && scrollsVertically());
    if (_contentSize.width > 0) {
        double track = b.width() - in.left - in.right - 6;
        double total = _contentSize.width + _contentInset.left + _contentInset.right;
        double len = std::max(36.0, track * std::min(1.0, b.width() / std::max(total, 1.0)));
        double range = std::max(1.0, total - b.width());
        double frac = std::clamp((b.x() + _contentInset.left) / range, 0.0, 1.0);
        _hIndicator->setFrame({b.x() + in.left + 3 + (track - len) * frac, b.maxY() - kIndicatorWidth - 2.5,
                               len, kIndicatorWidth});
    }
    // Unlike the vertical bar, this one also needs content wider than the view, so
    // alwaysBounceHorizontal alone does not show it.
    show(_hIndicator, _showsHorizontal && scrollsHorizontally() && _contentSize.width > b.width());
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // The size and inset setters only ask for layout, so the bars get their new place here.
    updateIndicators();
}

void ScrollView::describe(ViewDescription& d) const {
    View::describe(d);
    if (_contentSize != Size{}) d.addSize("contentSize", _contentSize);
    if (!_contentInset.isZero())
        d.add("contentInset", "(" + ViewDescription::number(_contentInset.top) + "," +
                                  ViewDescription::number(_contentInset.left) + "," +
                                  ViewDescription::number(_contentInset.bottom) + "," +
                                  ViewDescription::number(_contentInset.right) + ")");
    if (!_scrollEnabled) d.addFlag("scrollDisabled");
    if (_paging) d.addFlag("paging");
    if (!_bounces) d.addFlag("noBounce");
}

} // namespace ui
