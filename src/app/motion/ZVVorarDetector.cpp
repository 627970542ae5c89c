#include "app/motion/ZVVorarDetector.h"

#include <algorithm>
#include <cmath>

namespace {
// 20 degrees in radians, as a float.
constexpr float kLevel = 0.34906584f;
} // namespace

std::shared_ptr<ZVVorarDetector> ZVVorarDetector::create(std::weak_ptr<ZVMotionDetectorDelegate> delegate) {
    return std::make_shared<ZVVorarDetector>(std::move(delegate));
}

ZVVorarDetector::ZVVorarDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate)
    : ZVMotionDetector(3, std::move(delegate), 0, 0, 1, 4, 0.08f, 4, 0.3) {}

void ZVVorarDetector::insertAccelerationSample(double x, double y, double z) {
    const float a = static_cast<float>(std::atan(-x / std::sqrt(y * y + z * z)));
    // A sample without any acceleration (0, 0, 0) has no tilt; taken in, its NaN would spoil
    // every block mean that holds it for as long as it stays in the buffer.
    if (std::isnan(a)) return;
    float v = a;
    // In the two landscape orientations only the tilt towards the user counts.
    if (_interfaceOrientation == 4)
        v = std::min(a, 0.0f);
    else if (_interfaceOrientation == 3)
        v = a > 0 ? a : 0;
    const float q = std::roundf(std::fabs(v) * 4) * 0.25f;
    insertSample(q);
}

void ZVVorarDetector::update() {
    const int n = _sampleBufferSize;
    shiftRingBufferByIntoLength(_samples.data(), n - _bufferHead, _denoised.data(), n);
    downsampleDifferentiate(_denoised.data(), false);
    detectZeroCrossings();
}

void ZVVorarDetector::detectZeroCrossings() {
    const int blocks = _sampleBufferSize / _downsampling;
    const int s = std::max(_lastZeroCrossingIndex - 1, 0);
    _lastZeroCrossingIndex = s;
    for (int i = s + 1; i < blocks; ++i) {
        // The first comparison reaches over block s to the one before it.
        const float prev = i == s + 1 ? _downsampled[std::max(s - 1, 0)] : _downsampled[i - 1];
        const float cur = _downsampled[i];
        if (prev < kLevel && cur >= kLevel && crossingPassesTimeGate(i, s)) {
            _lastZeroCrossingIndex = i;
            reportMotion();
            return;
        }
    }
}
