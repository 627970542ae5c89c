#pragma once
#include "app/motion/ZVMotionDetector.h"
#include "core/Lock.h"

#include <atomic>
#include <memory>

namespace core {
class OperationQueue;
}
namespace device {
class MotionManager;
struct AccelerometerData;
} // namespace device

// Posted on the main queue for every counted repetition, without object or user info.
inline constexpr char MotionDetectedNotification[] = "MotionDetectedNotification";

// The only road from the workout screen to the motion sensors: for a motion type (1 pull-up,
// 2 push-up, 3 sit-up, 4 squat) it runs the matching sensor feed at 50 samples per second,
// hands each sample to the detector of that type on its sensor queue, and turns every
// repetition into "MotionDetectedNotification" on the main thread. While detection runs it
// holds one user of the audio session, so that speech and beeps can play.
//
// Beginning, suppressing, ending and every sample take one lock, so a sample never reaches a
// detector that is being replaced or reset.
class ZVRizareModule : public ZVMotionDetectorDelegate, public std::enable_shared_from_this<ZVRizareModule> {
public:
    static std::shared_ptr<ZVRizareModule> sharedZVRizareModule();
    ZVRizareModule(const ZVRizareModule&) = delete;
    ZVRizareModule& operator=(const ZVRizareModule&) = delete;

    // Main thread. Stops whatever ran, then starts the feed and detector of the type; any
    // other type leaves detection stopped.
    void beginGeneratingMotionDetectionNotifications(int motionType);
    // Main thread. While set, samples do not reach the detector and repetitions are dropped;
    // either way the detector's buffer is reset.
    void suppressMotionDetection(bool suppress);
    // Main thread. Stops the current detector's feed and drops it. The argument is not read.
    void endGeneratingMotionDetectionNotifications(int motionType);
    // Main thread. Stored and handed to the current and every later detector.
    void setInterfaceOrientation(int orientation);
    int interfaceOrientation() const { return _interfaceOrientation; }

    void didDetectMotion(int motionType) override;

    const std::shared_ptr<device::MotionManager>& motionManager() const { return _motionManager; }
    const std::shared_ptr<core::OperationQueue>& opQueue() const { return _opQueue; }
    std::shared_ptr<ZVMotionDetector> motionDetector() const;
    bool suppressMotions() const { return _suppressMotions; }

private:
    ZVRizareModule();
    void accelerometerSample(const device::AccelerometerData* data);
    void deviceMotionSample(const device::DeviceMotion* motion);

    std::shared_ptr<device::MotionManager> _motionManager;
    // The monitor of the motion manager: held by beginning, suppressing, ending and samples.
    mutable core::Lock _lock;
    std::shared_ptr<core::OperationQueue> _opQueue;
    std::shared_ptr<ZVMotionDetector> _motionDetector;
    // Shared between the sensor queue and the main thread.
    std::atomic<bool> _suppressMotions{false};
    std::atomic<int> _interfaceOrientation{0};
};
