#pragma once
#include "app/motion/ZVMotionDetector.h"
#include "core/NotificationCenter.h"

// Push-ups by the proximity sensor: each time something comes near it (the chest at the
// bottom of a push-up) is one repetition.
class ZVRizareDetector : public ZVMotionDetector {
public:
    // Observes the proximity state from creation until release.
    static std::shared_ptr<ZVRizareDetector> create(std::weak_ptr<ZVMotionDetectorDelegate> delegate);

    // Main thread.
    void proximityStateDidChange();

private:
    explicit ZVRizareDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
    core::Observation _proximityObservation;
};
