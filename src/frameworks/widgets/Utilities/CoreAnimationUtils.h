#pragma once
#include <memory>
#include <string>
#include <vector>

namespace ui {
class KeyframeAnimation;
}

// A damped bounce: values that rise from a start value, bounce with shrinking height and
// settle, all on the same side of the start value.
struct CoreAnimationUtils {
    // A linear key-frame animation of the key path over the duration (2 bounces, damping 0.5),
    // removed when it ends.
    static std::shared_ptr<ui::KeyframeAnimation>
    bounceAnimationForKeyPathStartValueMaxBounceDuration(const std::string& keyPath, float startValue,
                                                         float maxBounce, double duration);
    // 50 values a second, at most 50; the first is the start value.
    static std::vector<float> bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
        float startValue, float maxBounce, int numberOfBounces, float dampingFactor, double duration);
};
