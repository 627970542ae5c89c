#pragma once
#include "app/motion/ZVMotionDetector.h"

// Sit-ups from the device attitude: the angle about the device's long axis in degrees; a
// repetition is at least 18 degrees of travel one way and 18 back, counted while the angle
// still rises, at least 0.3 s after the previous one.
class ZVVorarDetector2 : public ZVMotionDetector {
public:
    static std::shared_ptr<ZVVorarDetector2> create(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
    explicit ZVVorarDetector2(std::weak_ptr<ZVMotionDetectorDelegate> delegate);

    void insertDeviceMotionSample(const device::DeviceMotion& motion) override;

    bool movingDown() const { return _movingDown; }
    bool hasCounted() const { return _hasCounted; }
    double downDegrees() const { return _downDegrees; }
    double upDegrees() const { return _upDegrees; }
    double oldRoll() const { return _oldRoll; }
    double lastTime() const { return _lastTime; }
    bool isFirstMovement() const { return _isFirstMovement; }
    bool movedDownEnough() const { return _movedDownEnough; }

private:
    void insertAttitude(double pitch, double roll);

    bool _movingDown = false;
    bool _hasCounted = false;
    double _downDegrees = 0;
    double _upDegrees = 0;
    double _oldRoll = 0;
    double _lastTime = 0;
    bool _isFirstMovement = true;
    bool _movedDownEnough = false;
};
