/*
 * Sets up the squat detector by handing fixed parameters to the pull-up detector it derives from,
 * which does the counting.
 */
#include "app/motion/ZVSquatDetector.h"

std::shared_ptr<ZVSquatDetector> ZVSquatDetector::create(std::weak_ptr<ZVMotionDetectorDelegate> delegate) {
    return std::make_shared<ZVSquatDetector>(std::move(delegate));
}

ZVSquatDetector::ZVSquatDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate)
    : ZVPullupDetector(4, std::move(delegate), 1, 0, 0, 4, 0.1f, 4, 0.7) {}
