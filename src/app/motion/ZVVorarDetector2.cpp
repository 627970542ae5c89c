/*
 * Turns pitch and roll into one trunk angle in degrees and counts a repetition from the travel
 * summed up in each direction. Each accepted step is measured from _oldRoll, first checked against
 * the travel so far, then added to the sum of its direction. Samples must therefore arrive in
 * order.
 */
#include "app/motion/ZVVorarDetector2.h"

#include "core/Clock.h"
#include "device/MotionManager.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kMinimumTravel = 18;
constexpr double kMinimumReportGap = 0.3;
} // namespace

std::shared_ptr<ZVVorarDetector2> ZVVorarDetector2::create(std::weak_ptr<ZVMotionDetectorDelegate> delegate) {
    return std::make_shared<ZVVorarDetector2>(std::move(delegate));
}

ZVVorarDetector2::ZVVorarDetector2(std::weak_ptr<ZVMotionDetectorDelegate> delegate)
    : ZVMotionDetector(3, std::move(delegate), 0, 0, 1, 4, 0.08f, 4, 0.3) {}

void ZVVorarDetector2::insertDeviceMotionSample(const device::DeviceMotion& motion) {
    insertAttitude(motion.attitude.pitch, motion.attitude.roll);
}

void ZVVorarDetector2::insertAttitude(double pitch, double roll) {
    const double pi = std::numbers::pi;
    const double p = std::fabs(pitch * 180 / pi);
    const double r = roll * 180 / pi;
    // Held upright the roll says nothing about the trunk's angle.
    if (p > 20 && p < 160) return;
    double angle = r;
    if (p > 160)
        angle = r + 90;
    else if (p < 20)
        angle = 270 - r;

    const double step = angle - _oldRoll;
    // Small changes add up against the unchanged reference until they pass 2 degrees.
    if (std::fabs(step) <= 2) return;
    // A jump of more than 30 degrees becomes the new reference and adds no travel. A first angle
    // of 270 against the initial 0 is taken in this way.
    if (step > 30 || step < -30) {
        _oldRoll = angle;
        return;
    }

    // Judged before the present step is added: on a first rise in steps of 5 degrees, the fourth
    // brings 20 and the fifth reports.
    if (!_movingDown && !_hasCounted && std::fabs(_upDegrees) >= kMinimumTravel &&
        (_isFirstMovement || std::fabs(_downDegrees) >= kMinimumTravel)) {
        _isFirstMovement = false;
        const double now = core::absoluteTime();
        if (_lastTime == 0 || now - _lastTime >= kMinimumReportGap) {
            _lastTime = now;
            reportMotion();
            _hasCounted = true;
            _movedDownEnough = false;
        }
    }

    // A turn upwards starts the upward sum afresh. A turn downwards does so only while 18 degrees
    // down have not been passed since the last count, so a short wobble keeps them.
    if (step > 0 && _movingDown) {
        _hasCounted = false;
        _upDegrees = 0;
    } else if (step < 0 && !_movingDown && !_movedDownEnough) {
        _hasCounted = false;
        _downDegrees = 0;
    }
    _movingDown = step < 0;
    if (step < 0) {
        _downDegrees = _downDegrees + step;
        if (std::fabs(_downDegrees) > kMinimumTravel) _movedDownEnough = true;
    } else {
        _upDegrees = _upDegrees + step;
    }
    _oldRoll = angle;
}
