/*
 * Keeps incoming samples in a ring buffer and, whenever the head reaches a multiple of the update
 * interval, searches them for a repetition. An analysis unrolls the ring with the oldest sample
 * first, denoises it at several shifts, averages the results into blocks and looks there for an
 * upward crossing. The index of the last crossing carries over between analyses and moves back one
 * block per run, which matches the signal when the update interval equals the downsampling.
 */
#include "app/motion/ZVMotionDetector.h"

#include "app/motion/Haar.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// _sampleBufferSize is declared ahead of the vectors, so it already holds 128 when they are sized
// from it. The downsampling must divide 128 exactly, because _downsampled has room for whole
// blocks only.
ZVMotionDetector::ZVMotionDetector(int motionType, std::weak_ptr<ZVMotionDetectorDelegate> delegate,
                                   float defaultXAxisContribution, float defaultYAxisContribution,
                                   float defaultZAxisContribution, int defaultUpdateInterval,
                                   float defaultThreshold, int defaultDownsampling,
                                   double defaultMinimumDetectionInterval)
    : _motionType(motionType)
    , _delegate(std::move(delegate))
    , _xAxisContribution(defaultXAxisContribution)
    , _yAxisContribution(defaultYAxisContribution)
    , _zAxisContribution(defaultZAxisContribution)
    , _defaultXAxisContribution(defaultXAxisContribution)
    , _defaultYAxisContribution(defaultYAxisContribution)
    , _defaultZAxisContribution(defaultZAxisContribution)
    , _updateInterval(defaultUpdateInterval)
    , _defaultUpdateInterval(defaultUpdateInterval)
    , _threshold(defaultThreshold)
    , _defaultThreshold(defaultThreshold)
    , _downsampling(defaultDownsampling)
    , _defaultDownsampling(defaultDownsampling)
    , _minimumDetectionInterval(defaultMinimumDetectionInterval)
    , _defaultMinimumDetectionInterval(defaultMinimumDetectionInterval)
    , _samples(_sampleBufferSize, 0.0f)
    , _denoised(_sampleBufferSize)
    , _denoisedAccumulated(_sampleBufferSize)
    , _tmp(_sampleBufferSize)
    , _downsampled(_sampleBufferSize / defaultDownsampling)
    , _flwt(std::make_unique<Haar>()) {}

// Defined here because deleting _flwt needs the full LiftBase type, which the header only
// forward-declares.
ZVMotionDetector::~ZVMotionDetector() = default;

void ZVMotionDetector::insertAccelerationSample(double x, double y, double z) {
    const float sum = _xAxisContribution + _yAxisContribution + _zAxisContribution;
    // Weights that sum to zero drop the sample, which avoids a division by zero.
    if (sum == 0) return;
    const float weighted =
        static_cast<float>(x * _xAxisContribution + y * _yAxisContribution + z * _zAxisContribution);
    insertSample(weighted / sum);
}

void ZVMotionDetector::insertDeviceMotionSample(const device::DeviceMotion&) {}

void ZVMotionDetector::insertSample(float value) {
    const int n = _sampleBufferSize;
    if (!_differentiateAndIntegrateInputSignal) {
        _samples[_bufferHead] = value;
    } else {
        // Seeding with the sample itself makes the first difference after a reset 0: inputs 5, 7,
        // 6 are stored as 0, 2, -1.
        if (_integral == 0 && _bufferHead == 0) _lastSample = value;
        // The subtracted element is the previous integral, so what is stored is the first
        // difference of the input.
        _integral = _integral + (value - _lastSample) - _samples[(_bufferHead + n - 1) % n];
        _samples[_bufferHead] = _integral;
        _lastSample = value;
    }
    _bufferHead = (_bufferHead + 1) % n;
    if (_bufferHead % _updateInterval == 0) {
        update();
        postUpdateNotification();
    }
}

// The detector must be owned by a shared_ptr, otherwise weak_from_this() is empty and nothing is
// posted.
void ZVMotionDetector::postUpdateNotification() {
    // Posted later on the main thread; the detector may be gone by then.
    core::RunLoop::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            core::NotificationCenter::defaultCenter().post(MotionDetectorDidUpdateNotification, self.get());
    });
}

void ZVMotionDetector::update() {
    const int n = _sampleBufferSize;
    const int shifts = n / _downsampling;
    const int step = n / shifts;
    std::fill(_denoisedAccumulated.begin(), _denoisedAccumulated.end(), 0.0f);
    for (int i = 0; i < shifts; ++i) {
        // The oldest sample, found at the head, lands on index step * i. Moving the signal across
        // the Haar pair boundaries before denoising, then moving it back and averaging, softens
        // artefacts tied to those boundaries. Downsampling 4 gives 32 shifts, 4 apart.
        shiftRingBufferByIntoLength(_samples.data(), (n - _bufferHead) + step * i, _denoised.data(), n);
        denoise(_denoised.data());
        shiftRingBufferByIntoLength(_denoised.data(), -(step * i), _tmp.data(), n);
        for (int j = 0; j < n; ++j)
            _denoisedAccumulated[j] += _tmp[j];
    }
    for (int j = 0; j < n; ++j)
        _denoisedAccumulated[j] /= shifts;
    downsampleDifferentiate(_denoisedAccumulated.data(), false);
    detectZeroCrossings();
}

void ZVMotionDetector::denoise(float* buffer) {
    _flwt->forwardTransformSize(buffer, _sampleBufferSize);
    threshold(buffer);
    _flwt->inverseTransformSize(buffer, _sampleBufferSize);
}

void ZVMotionDetector::threshold(float* buffer) {
    for (int j = 0; j < _sampleBufferSize; ++j) {
        // This includes the coarse value at position 0, so a small overall level is removed as
        // well.
        if (std::fabs(buffer[j]) < _threshold) buffer[j] = 0;
    }
}

void ZVMotionDetector::downsampleDifferentiate(const float* buffer, bool differentiate) {
    const int n = _sampleBufferSize;
    const int d = _downsampling;
    int k = 0;
    for (; k * d < n; ++k) {
        float sum = 0;
        for (int j = k * d; j < k * d + d && j < n; ++j)
            sum += buffer[j];
        float m = sum / d;
        // Means this close to zero become exactly zero, so tiny ripples do not count as crossings.
        if (std::fabs(m) < 0.005) m = 0;
        // Each block becomes itself minus its successor, and the last one 0: means 1, 3, 2 give
        // -2, 1, 0.
        if (differentiate && k > 0) _downsampled[k - 1] = _downsampled[k - 1] - m;
        _downsampled[k] = m;
    }
    if (differentiate && k > 0) _downsampled[k - 1] = 0;
}

void ZVMotionDetector::shiftRingBufferByIntoLength(const float* source, int shift, float* destination,
                                                   int length) {
    if (length <= 0) return;
    // Brings negative shifts into range: -4 with length 128 gives 124. Source and destination must
    // not overlap, as memcpy requires.
    const int c = ((shift % length) + length) % length;
    // dst[(j + c) mod n] = src[j], as two block copies.
    std::memcpy(destination + c, source, sizeof(float) * static_cast<size_t>(length - c));
    std::memcpy(destination, source + (length - c), sizeof(float) * static_cast<size_t>(c));
}

bool ZVMotionDetector::crossingPassesTimeGate(int i, int s) const {
    if (_sampleRate == 0) return true;
    double t = 0;
    // Blocks are converted to seconds: with downsampling 4, rate 50 and a minimum of 0.6, a
    // distance of 8 blocks (0.64) passes and 7 (0.56) does not.
    if (_sampleRate > 0) t = static_cast<double>(_downsampling * (i - s)) / _sampleRate;
    return t > _minimumDetectionInterval;
}

void ZVMotionDetector::reportMotion() {
    if (auto delegate = _delegate.lock()) delegate->didDetectMotion(_motionType);
}

void ZVMotionDetector::detectZeroCrossings() {
    const int blocks = _sampleBufferSize / _downsampling;
    // A crossing reported at block i has moved to i - 1 by the next analysis if one block of
    // samples came in. Starting at s + 1 therefore skips it, and once it has left the buffer the
    // search starts from block 0.
    const int s = std::max(_lastZeroCrossingIndex - 1, 0);
    _lastZeroCrossingIndex = s;
    for (int i = s + 1; i < blocks; ++i) {
        const float prev = _downsampled[i - 1];
        const float cur = _downsampled[i];
        if (prev <= 0 && cur > 0 && crossingPassesTimeGate(i, s)) {
            _lastZeroCrossingIndex = i;
            reportMotion();
            return;
        }
    }
}

void ZVMotionDetector::reset() {
    _lastSample = 0;
    _integral = 0;
    // The next search subtracts 1 from this and so starts at block 0.
    _lastZeroCrossingIndex = 1;
    _bufferHead = 0;
    // The first differenced sample subtracts the last slot, so old values must not remain there.
    std::fill(_samples.begin(), _samples.end(), 0.0f);
}
