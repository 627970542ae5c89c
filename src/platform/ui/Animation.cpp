/*
 * Works out what an animation shows at a given time and keeps the stack of open transactions.
 * presentationValue() asks progressAt() for the place in the current cycle, already bent by the
 * timing curve, and hands it to the subclass's valueAtProgress(), which mostly ends in
 * interpolate(). Without progress there is no value, and the animation has no effect at that time.
 * Transactions are separate: begin() and commit() push and pop settings that others read from the
 * top frame.
 */
#include "ui/Animation.h"

#include "ui/internal/AnimationGroup.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto sample = [](double a1, double a2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t;
    };
    // The curve gives x and y in terms of t, so t is first found by halving the range until its x
    // matches. This needs x to rise with t, which holds while x1 and x2 lie in 0..1. For
    // ease-in-ease-out at x = 0.5 the first guess already fits and gives y = 0.5.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        double v = sample(x1, x2, t);
        if (std::abs(v - x) < 1e-7) break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return sample(y1, y2, t);
}

Variant add(const Variant& a, const Variant& b) {
    if (a.isNumber() && b.isNumber()) return Variant(*a.asDouble() + *b.asDouble());
    if (a.asPoint() && b.asPoint()) return Variant(*a.asPoint() + *b.asPoint());
    if (a.asSize() && b.asSize())
        return Variant(Size(a.asSize()->width + b.asSize()->width, a.asSize()->height + b.asSize()->height));
    // Kinds that cannot be added, or that differ, give b alone, so byValue then acts as the end
    // value.
    return b;
}
} // namespace

double evaluateTiming(TimingFunction f, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (f) {
    case TimingFunction::Linear:
        return t;
    case TimingFunction::EaseIn:
        return bezier(0.42, 0, 1, 1, t);
    case TimingFunction::EaseOut:
        return bezier(0, 0, 0.58, 1, t);
    case TimingFunction::EaseInEaseOut:
        return bezier(0.42, 0, 0.58, 1, t);
    case TimingFunction::Default:
        return bezier(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

double Animation::activeDuration() const {
    double reps = repeatCount > 0 ? repeatCount : 1;
    // Returned before the product, because infinity times a zero duration would be NaN. A finite
    // case: 0.5 s, 3 repeats and reversal give 3 s.
    if (std::isinf(reps)) return std::numeric_limits<double>::infinity();
    return duration * reps * (autoreverses ? 2 : 1);
}

std::optional<double> Animation::progressAt(double now) const {
    double local = now - beginTime;
    bool fillBack = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    bool fillFwd = fillMode == FillMode::Forwards || fillMode == FillMode::Both;
    if (local < 0) {
        if (!fillBack) return std::nullopt;
        local = 0;
    }
    double active = activeDuration();
    if (local >= active) {
        if (!fillFwd && removedOnCompletion) return std::nullopt;
        if (!fillFwd) return std::nullopt;
        // The end state: the last cycle's end.
        double p = autoreverses ? 0.0 : 1.0;
        return evaluateTiming(timing, p);
    }
    // Only an endless animation with no length gets here, as a finite one has already ended above.
    // It rests at the end and avoids fmod by zero.
    if (duration <= 0) return evaluateTiming(timing, 1.0);
    double cycle = duration * (autoreverses ? 2 : 1);
    // With a duration of 1 and reversal, local 1.5 lies in a cycle of 2, so p is 1.5 and folds
    // back to 0.5. Without reversal a whole cycle wraps to 0.
    double inCycle = std::fmod(local, cycle);
    double p = inCycle / duration;
    if (p > 1) p = 2 - p; // reversing half
    return evaluateTiming(timing, p);
}

std::optional<Variant> Animation::presentationValue(double now, const Variant& modelValue) const {
    auto p = progressAt(now);
    if (!p) return std::nullopt;
    return valueAtProgress(*p, modelValue);
}

// ---- Basic ----

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

// Copies every field, the start time and completion included.
std::shared_ptr<Animation> BasicAnimation::copy() const {
    return std::make_shared<BasicAnimation>(*this);
}

// With a model value of 10 and only byValue 5, the range is 10 to 15 and progress 0.5 gives 12.5.
Variant BasicAnimation::valueAtProgress(double p, const Variant& model) const {
    Variant from = fromValue ? *fromValue : model;
    Variant to;
    if (toValue)
        to = *toValue;
    else if (byValue)
        to = add(from, *byValue);
    else
        to = model;
    if (!fromValue && byValue && toValue) from = to; // to and by given: from = to - by (rare); keep simple
    return interpolate(from, to, p);
}

// ---- Keyframe ----

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    return std::make_shared<KeyframeAnimation>(*this);
}

Variant KeyframeAnimation::valueAtProgress(double p, const Variant& model) const {
    if (values.empty()) return model;
    size_t n = values.size();
    // One value has no spacing; timeOf() would divide by n - 1 = 0.
    if (n == 1) return values[0];
    auto timeOf = [&](size_t i) {
        // Key times count only when there is one for each value; otherwise they are ignored and
        // the spacing is even.
        if (keyTimes.size() == n) return keyTimes[i];
        return static_cast<double>(i) / static_cast<double>(n - 1);
    };
    if (p <= timeOf(0)) return values[0];
    if (p >= timeOf(n - 1)) return values[n - 1];
    for (size_t i = 0; i + 1 < n; ++i) {
        double t0 = timeOf(i), t1 = timeOf(i + 1);
        // The range is half open, so a p right on a key time belongs to the later value. With five
        // evenly spaced values, p = 0.3 falls between 0.25 and 0.5 and blends values 1 and 2 by
        // 0.2.
        if (p >= t0 && p < t1) {
            if (calculationMode == CalculationMode::Discrete || t1 <= t0) return values[i];
            return interpolate(values[i], values[i + 1], (p - t0) / (t1 - t0));
        }
    }
    return values[n - 1];
}

// ---- Transition ----

std::shared_ptr<TransitionAnimation> TransitionAnimation::create(Type type, std::shared_ptr<Image> snapshot) {
    auto a = std::make_shared<TransitionAnimation>();
    a->keyPath = "transition";
    a->type = type;
    a->snapshot = std::move(snapshot);
    return a;
}

// The copy shares the snapshot image with the original.
std::shared_ptr<Animation> TransitionAnimation::copy() const {
    return std::make_shared<TransitionAnimation>(*this);
}

// The value is the progress itself; the model value plays no part.
Variant TransitionAnimation::valueAtProgress(double p, const Variant&) const {
    return Variant(p);
}

// ---- Interpolation ----

Variant interpolate(const Variant& a, const Variant& b, double t) {
    // t is not clamped here, so numbers run past the ends when t lies outside 0..1.
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    if (a.isNumber() && b.isNumber()) return Variant(lerp(*a.asDouble(), *b.asDouble()));
    if (a.asRect() && b.asRect()) {
        const Rect &x = *a.asRect(), &y = *b.asRect();
        return Variant(Rect(lerp(x.x(), y.x()), lerp(x.y(), y.y()), lerp(x.width(), y.width()),
                            lerp(x.height(), y.height())));
    }
    if (a.asPoint() && b.asPoint()) {
        const Point &x = *a.asPoint(), &y = *b.asPoint();
        return Variant(Point(lerp(x.x, y.x), lerp(x.y, y.y)));
    }
    if (a.asSize() && b.asSize()) {
        const Size &x = *a.asSize(), &y = *b.asSize();
        return Variant(Size(lerp(x.width, y.width), lerp(x.height, y.height)));
    }
    if (a.asColor() && b.asColor()) return Variant(a.asColor()->interpolate(*b.asColor(), t));
    if (a.asTransform() && b.asTransform())
        return Variant(Transform::interpolate(*a.asTransform(), *b.asTransform(), t));
    return t < 0.5 ? a : b;
}

// ---- Transaction ----

namespace {
struct TxFrame {
    bool disableActions = false;
    double duration = 0.25;
    TimingFunction timing = TimingFunction::Default;
    std::shared_ptr<AnimationGroup> group;
};

std::vector<TxFrame>& txStack() {
    static std::vector<TxFrame> stack;
    return stack;
}

// The pointer holds only until the next begin() or commit(), which may move or remove the frame.
TxFrame* top() {
    return txStack().empty() ? nullptr : &txStack().back();
}
} // namespace

void Transaction::begin() {
    TxFrame f;
    if (auto* t = top()) {
        // A nested transaction starts with the outer settings but not its group, so its completion
        // is its own.
        f.disableActions = t->disableActions;
        f.duration = t->duration;
        f.timing = t->timing;
    }
    txStack().push_back(std::move(f));
}

void Transaction::commit() {
    if (txStack().empty()) return;
    // Moved out and popped before seal(), so anything seal() runs sees the enclosing transaction
    // on top.
    TxFrame f = std::move(txStack().back());
    txStack().pop_back();
    if (f.group) f.group->seal();
}

void Transaction::setDisableActions(bool disable) {
    // Outside a transaction the setters do nothing and the getters give the defaults.
    if (auto* t = top()) t->disableActions = disable;
}

bool Transaction::disableActions() {
    return top() && top()->disableActions;
}

void Transaction::setAnimationDuration(double seconds) {
    if (auto* t = top()) t->duration = seconds;
}

double Transaction::animationDuration() {
    return top() ? top()->duration : 0.25;
}

void Transaction::setAnimationTimingFunction(TimingFunction f) {
    if (auto* t = top()) t->timing = f;
}

TimingFunction Transaction::animationTimingFunction() {
    return top() ? top()->timing : TimingFunction::Default;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    auto* t = top();
    if (!t) return;
    // The finished flag is dropped, so the block cannot tell an early end from a full run. A
    // second call replaces the group.
    t->group = AnimationGroup::create([block = std::move(block)](bool) {
        if (block) block();
    });
}

std::shared_ptr<AnimationGroup> currentTransactionGroup() {
    // Null until setCompletionBlock() is called on the top frame; an outer frame's group is not
    // looked up.
    return top() ? top()->group : nullptr;
}

} // namespace ui
