/*
 * Samples a damped sine wave at even time steps and packs the samples into a key-frame animation.
 * Starting the animation is left to the caller.
 */
#include "frameworks/widgets/Utilities/CoreAnimationUtils.h"

#include "ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::shared_ptr<ui::KeyframeAnimation>
CoreAnimationUtils::bounceAnimationForKeyPathStartValueMaxBounceDuration(const std::string& keyPath,
                                                                         float startValue, float maxBounce,
                                                                         double duration) {
    auto animation = ui::KeyframeAnimation::create(keyPath);
    // The samples already carry the shape of the swing, so a timing curve other than linear would
    // distort it.
    animation->timing = ui::TimingFunction::Linear;
    animation->duration = duration;
    animation->removedOnCompletion = true;
    for (float v : bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
             startValue, maxBounce, 2, 0.5f, duration))
        animation->values.emplace_back(static_cast<double>(v));
    return animation;
}

std::vector<float>
CoreAnimationUtils::bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
    float startValue, float maxBounce, int numberOfBounces, float dampingFactor, double duration) {
    std::vector<float> values;
    // 0.5 s gives 25 samples; beyond 1 s the count stays at 50 and the samples lie further apart.
    int count = std::min(50, static_cast<int>(std::floor(duration * 50)));
    // Without a bounce there is no period to swing with.
    if (count <= 0 || numberOfBounces <= 0) return values;
    // A bounce is half a period, because the absolute value below folds the negative half-waves
    // up.
    float period = static_cast<float>(2 * duration / numberOfBounces);
    float w = 2 * std::numbers::pi_v<float> / period;
    // Keeps the square root below from reaching zero at damping 1.
    float d = std::clamp(dampingFactor, 0.0001f, 0.9999f);
    float k = d * w / std::sqrt(1 - d * d);
    float t0 = 0.18f * period;
    // Scales the wave to reach maxBounce at 0.18 of a period. With damping 0.5 the first crest is
    // at a sixth of a period, close to that point.
    float amplitude = maxBounce / (std::exp(-k * t0) * std::sin(w * t0));
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float t = static_cast<float>(duration * i / count);
        double displacement =
            std::exp(-static_cast<double>(k) * t) * amplitude * std::sin(static_cast<double>(w) * t);
        // Truncation drops fractions, so a displacement of -3.7 adds 3 and one smaller than 1
        // stays at the start value.
        values.push_back(startValue + static_cast<float>(std::fabs(std::trunc(displacement))));
    }
    return values;
}
