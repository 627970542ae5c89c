/*
 * Times a low and a high phase directly from each acceleration sample, without going through the
 * ring buffer and wavelet analysis of the base class. Low time builds up in _c, and only when
 * enough of it is left does positive acceleration earn credit in _d. Enough credit while _e is set
 * reports a repetition and clears _c, so the next one needs a new low phase.
 */
#include "app/motion/ZVPullupDetector.h"

#include "core/Clock.h"

#include <cmath>

namespace {
constexpr double kGravity = 9.80665;
// A gap in the feed longer than this adds no time.
constexpr double kMaximumStepMs = 120;
} // namespace

std::shared_ptr<ZVPullupDetector> ZVPullupDetector::create(std::weak_ptr<ZVMotionDetectorDelegate> delegate) {
    return std::make_shared<ZVPullupDetector>(std::move(delegate));
}

ZVPullupDetector::ZVPullupDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate)
    : ZVPullupDetector(1, std::move(delegate), 0, 1, 0, INTERVAL_FINEST, 0.06f, 4, 0.6) {}

ZVPullupDetector::ZVPullupDetector(int motionType, std::weak_ptr<ZVMotionDetectorDelegate> delegate,
                                   float defaultXAxisContribution, float defaultYAxisContribution,
                                   float defaultZAxisContribution, int defaultUpdateInterval,
                                   float defaultThreshold, int defaultDownsampling,
                                   double defaultMinimumDetectionInterval)
    : ZVMotionDetector(motionType, std::move(delegate), defaultXAxisContribution, defaultYAxisContribution,
                       defaultZAxisContribution, defaultUpdateInterval, defaultThreshold, defaultDownsampling,
                       defaultMinimumDetectionInterval) {}

void ZVPullupDetector::insertAccelerationSample(double x, double y, double z) {
    const double gx = x * kGravity, gy = y * kGravity, gz = z * kGravity;
    // Zero at rest however the device is held, since only the magnitude counts.
    const double m = std::sqrt(gx * gx + gy * gy + gz * gz) - kGravity;

    const double now = core::absoluteTime() * 1000;
    double dt = now - _oldTime;
    _oldTime = now;
    if (dt > kMaximumStepMs) dt = 0;

    // Low phase.
    if (_c == 0) {
        // Entering takes -0.6 but staying only -0.2, so noise around one limit does not break up
        // the phase.
        if (m < -0.6) {
            _c = dt;
            _d = 0;
        }
    } else if (m < -0.2) {
        _c = _c + dt;
        _d = 0;
    } else if (_c > 0) {
        _c = _c - dt;
    }

    if (m <= 0) {
        if (_d > 0) {
            _c = _c - 2 * dt;
            _d = _d - std::trunc(2 * dt);
            _e = true;
        }
        return;
    }

    // High phase.
    if (_c <= 225) {
        // Too short a low phase is discarded, and this also arms the next repetition.
        _c = 0;
        _d = 0;
        _e = true;
        return;
    }
    _d = _d + std::trunc(dt);
    // Returns the dt subtracted above, so _c holds steady during the high phase.
    _c = _c + dt;
    if (m > 3) _d = _d + std::trunc(dt);
    // At 20 ms per sample this takes 23 samples, or 12 if all exceed 3 and count double.
    if (_e && _d > 450) {
        _e = false;
        _c = 0;
        reportMotion();
    }
}
