#pragma once
#include <memory>
#include <vector>

class LiftBase;
namespace device {
struct DeviceMotion;
}

inline constexpr char MotionDetectorDidUpdateNotification[] = "MotionDetectorDidUpdateNotification";

// Update interval and block length of the accelerometer detectors.
inline constexpr int INTERVAL_FINEST = 4;

class ZVMotionDetectorDelegate {
public:
    virtual ~ZVMotionDetectorDelegate() = default;
    // One repetition of the given motion type (1 pull-up, 2 push-up, 3 sit-up, 4 squat).
    virtual void didDetectMotion(int motionType) = 0;
};

// Base of every repetition detector: a ring buffer of the last 128 scalar samples and an
// analysis every few samples that denoises the buffer (translation-averaged Haar wavelet
// threshold), averages it into blocks and reports the first upward zero crossing far enough
// from the last counted one. Subclasses replace the sample entries and parts of the chain.
//
// Not thread-safe: the motion-detection module calls it under its lock.
class ZVMotionDetector : public std::enable_shared_from_this<ZVMotionDetector> {
public:
    ZVMotionDetector(int motionType, std::weak_ptr<ZVMotionDetectorDelegate> delegate,
                     float defaultXAxisContribution, float defaultYAxisContribution,
                     float defaultZAxisContribution, int defaultUpdateInterval, float defaultThreshold,
                     int defaultDownsampling, double defaultMinimumDetectionInterval);
    virtual ~ZVMotionDetector();
    ZVMotionDetector(const ZVMotionDetector&) = delete;
    ZVMotionDetector& operator=(const ZVMotionDetector&) = delete;

    // Sample entries. Acceleration in units of g, device axes.
    virtual void insertAccelerationSample(double x, double y, double z);
    virtual void insertDeviceMotionSample(const device::DeviceMotion& motion);
    void insertSample(float value);

    // Analysis chain.
    virtual void update();
    virtual void detectZeroCrossings();
    void denoise(float* buffer);
    void threshold(float* buffer);
    void downsampleDifferentiate(const float* buffer, bool differentiate);
    static void shiftRingBufferByIntoLength(const float* source, int shift, float* destination, int length);

    // Clears the buffer state; fields of subclasses are kept.
    void reset();

    int motionType() const { return _motionType; }
    std::weak_ptr<ZVMotionDetectorDelegate> delegate() const { return _delegate; }
    int interfaceOrientation() const { return _interfaceOrientation; }
    void setInterfaceOrientation(int orientation) { _interfaceOrientation = orientation; }
    int sampleRate() const { return _sampleRate; }
    void setSampleRate(int rate) { _sampleRate = rate; }
    bool differentiateAndIntegrateInputSignal() const { return _differentiateAndIntegrateInputSignal; }
    void setDifferentiateAndIntegrateInputSignal(bool on) { _differentiateAndIntegrateInputSignal = on; }
    int sampleBufferSize() const { return _sampleBufferSize; }
    float xAxisContribution() const { return _xAxisContribution; }
    float yAxisContribution() const { return _yAxisContribution; }
    float zAxisContribution() const { return _zAxisContribution; }
    int updateInterval() const { return _updateInterval; }
    float threshold() const { return _threshold; }
    int downsampling() const { return _downsampling; }
    double minimumDetectionInterval() const { return _minimumDetectionInterval; }

    // Read access to the analysis state.
    const float* samples() const { return _samples.data(); }
    const float* downsampled() const { return _downsampled.data(); }
    int downsampledCount() const { return static_cast<int>(_downsampled.size()); }
    int bufferHead() const { return _bufferHead; }
    int lastZeroCrossingIndex() const { return _lastZeroCrossingIndex; }

protected:
    // Step 3 of the crossing search: does a crossing in block i, with the search started at
    // block s, lie far enough from the last counted one?
    bool crossingPassesTimeGate(int i, int s) const;
    void reportMotion();

    int _motionType;
    std::weak_ptr<ZVMotionDetectorDelegate> _delegate;
    int _interfaceOrientation = 0;
    int _sampleRate = 0;
    int _sampleBufferSize = 128;
    float _xAxisContribution, _yAxisContribution, _zAxisContribution;
    float _defaultXAxisContribution, _defaultYAxisContribution, _defaultZAxisContribution;
    float _lastSample = 0;
    bool _differentiateAndIntegrateInputSignal = false;
    float _integral = 0;
    int _updateInterval, _defaultUpdateInterval;
    float _threshold, _defaultThreshold;
    int _downsampling, _defaultDownsampling;
    double _minimumDetectionInterval, _defaultMinimumDetectionInterval;
    std::vector<float> _samples;
    std::vector<float> _denoised;
    std::vector<float> _denoisedAccumulated;
    std::vector<float> _tmp;
    std::vector<float> _downsampled;
    int _bufferHead = 0;
    std::unique_ptr<LiftBase> _flwt;
    int _lastZeroCrossingIndex = 0;

private:
    void postUpdateNotification();
};
