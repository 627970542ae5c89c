#pragma once
#include "app/motion/ZVMotionDetector.h"

// Sit-ups from the accelerometer alone: the tilt about the device's long axis, in quarter
// radians, through the ring buffer and block means; a repetition is a rise of the block
// means through 20 degrees.
class ZVVorarDetector : public ZVMotionDetector {
public:
    static std::shared_ptr<ZVVorarDetector> create(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
    explicit ZVVorarDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate);

    void insertAccelerationSample(double x, double y, double z) override;
    void update() override;
    void detectZeroCrossings() override;
};
