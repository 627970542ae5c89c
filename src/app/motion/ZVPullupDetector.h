#pragma once
#include "app/motion/ZVMotionDetector.h"

// Pull-ups from the magnitude of the acceleration: a low phase (weight off, below gravity)
// long enough, then a high phase (pulling, above gravity) long enough, gives a repetition.
class ZVPullupDetector : public ZVMotionDetector {
public:
    static std::shared_ptr<ZVPullupDetector> create(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
    explicit ZVPullupDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate);

    void insertAccelerationSample(double x, double y, double z) override;

    double oldTime() const { return _oldTime; }
    double c() const { return _c; }
    double d() const { return _d; }
    bool e() const { return _e; }

protected:
    // For detectors that count the same way with other parameters.
    ZVPullupDetector(int motionType, std::weak_ptr<ZVMotionDetectorDelegate> delegate,
                     float defaultXAxisContribution, float defaultYAxisContribution,
                     float defaultZAxisContribution, int defaultUpdateInterval, float defaultThreshold,
                     int defaultDownsampling, double defaultMinimumDetectionInterval);

private:
    double _oldTime = 0; // ms, time of the previous sample
    double _c = 0;       // ms spent in the low phase
    double _d = 0;       // ms credited to the high phase
    bool _e = false;     // armed: a repetition may be reported
};
