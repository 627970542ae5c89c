#pragma once
#include "app/motion/ZVPullupDetector.h"

// Squats count exactly as pull-ups do; only the parameters differ.
class ZVSquatDetector : public ZVPullupDetector {
public:
    static std::shared_ptr<ZVSquatDetector> create(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
    explicit ZVSquatDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate);
};
