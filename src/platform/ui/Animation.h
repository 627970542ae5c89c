#pragma once
#include "ui/Image.h"
#include "ui/Variant.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class TimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };
// Maps linear progress 0..1 through the curve.
double evaluateTiming(TimingFunction f, double t);

enum class FillMode { Removed, Forwards, Backwards, Both };

inline constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

// An explicit animation of one key path of a layer ("bounds", "bounds.origin", "position.y",
// "opacity", "transform.scale", ...). Times come from core::clock().
class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> copy() const = 0;

    std::string keyPath;
    double duration = 0.25;
    // Clock time (seconds since 1970) of the start; 0 = when added to a layer.
    double beginTime = 0;
    double repeatCount = 0; // 0 or 1: once; kRepeatForever
    bool autoreverses = false;
    bool removedOnCompletion = true;
    FillMode fillMode = FillMode::Removed;
    TimingFunction timing = TimingFunction::Default;
    // Called once when the animation ends (finished) or is removed early (not finished).
    std::function<void(bool finished)> completion;
    // Touches do not reach the layer's view while this runs.
    bool blocksInteraction = false;

    // Active duration including repeats and reversal (infinite when repeating forever).
    double activeDuration() const;
    // The value to show at clock time `now`, or none when the animation has no effect then.
    std::optional<Variant> presentationValue(double now, const Variant& modelValue) const;
    // Progress 0..1 (after the curve) at clock time `now`; none before start without
    // backwards fill or after the end without forwards fill.
    std::optional<double> progressAt(double now) const;

protected:
    virtual Variant valueAtProgress(double progress, const Variant& modelValue) const = 0;
};

class BasicAnimation : public Animation {
public:
    static std::shared_ptr<BasicAnimation> create(std::string keyPath);
    std::shared_ptr<Animation> copy() const override;
    // Unset from/to take the model value; byValue adds to from (numbers, points, sizes).
    std::optional<Variant> fromValue;
    std::optional<Variant> toValue;
    std::optional<Variant> byValue;

protected:
    Variant valueAtProgress(double progress, const Variant& modelValue) const override;
};

class KeyframeAnimation : public Animation {
public:
    enum class CalculationMode { Linear, Discrete };
    static std::shared_ptr<KeyframeAnimation> create(std::string keyPath);
    std::shared_ptr<Animation> copy() const override;
    std::vector<Variant> values;
    // One per value, 0..1 ascending; empty: evenly spaced.
    std::vector<double> keyTimes;
    CalculationMode calculationMode = CalculationMode::Linear;

protected:
    Variant valueAtProgress(double progress, const Variant& modelValue) const override;
};

// A change of a layer's whole content: the old content (a snapshot) gives way to the new.
class TransitionAnimation : public Animation {
public:
    enum class Type { None, CrossDissolve, FlipFromBottom, FlipFromTop, FlipFromLeft, FlipFromRight };
    static std::shared_ptr<TransitionAnimation> create(Type type, std::shared_ptr<Image> snapshot);
    std::shared_ptr<Animation> copy() const override;
    Type type = Type::CrossDissolve;
    std::shared_ptr<Image> snapshot;

protected:
    Variant valueAtProgress(double progress, const Variant& modelValue) const override;
};

// Blends two values of the same kind (numbers, rectangles, points, sizes, colours,
// transforms); other kinds switch half way.
Variant interpolate(const Variant& from, const Variant& to, double t);

// Groups layer property changes: implicit animations of stand-alone layers can be turned off
// or given a duration, and a completion runs when all animations added inside have ended.
class Transaction {
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static bool disableActions();
    static void setAnimationDuration(double seconds);
    static double animationDuration();
    static void setAnimationTimingFunction(TimingFunction f);
    static TimingFunction animationTimingFunction();
    static void setCompletionBlock(std::function<void()> block);
};

} // namespace ui
