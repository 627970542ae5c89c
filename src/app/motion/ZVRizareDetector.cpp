/*
 * Turns proximity changes into repetitions, with no use of the sample analysis in the base class.
 */
#include "app/motion/ZVRizareDetector.h"

#include "device/Device.h"

std::shared_ptr<ZVRizareDetector> ZVRizareDetector::create(std::weak_ptr<ZVMotionDetectorDelegate> delegate) {
    std::shared_ptr<ZVRizareDetector> detector(new ZVRizareDetector(std::move(delegate)));
    std::weak_ptr<ZVRizareDetector> weak = detector;
    // Registered after construction because the callback needs a weak pointer to an owned
    // detector; a strong one would let the stored observation keep its own detector alive.
    detector->_proximityObservation = core::NotificationCenter::defaultCenter().addObserver(
        device::kProximityStateDidChangeNotification, nullptr, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->proximityStateDidChange();
        });
    return detector;
}

// Zero weights make the inherited acceleration entry ignore its samples.
ZVRizareDetector::ZVRizareDetector(std::weak_ptr<ZVMotionDetectorDelegate> delegate)
    : ZVMotionDetector(2, std::move(delegate), 0, 0, 0, 1, 0, 1, 0.5) {}

void ZVRizareDetector::proximityStateDidChange() {
    // Uncovering the sensor is not a repetition.
    if (device::Device::current().proximityState()) reportMotion();
}
