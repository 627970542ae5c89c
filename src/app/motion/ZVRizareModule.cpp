#include "app/motion/ZVRizareModule.h"

#include "app/motion/ZVPullupDetector.h"
#include "app/motion/ZVRizareDetector.h"
#include "app/motion/ZVSquatDetector.h"
#include "app/motion/ZVVorarDetector.h"
#include "app/motion/ZVVorarDetector2.h"
#include "core/NotificationCenter.h"
#include "core/Once.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionManager.h"
#include "device/MotionSource.h"
#include "frameworks/module-framework/ZVAudioSessionModule.h"

namespace {
constexpr double kUpdateInterval = 0.02;
constexpr int kSampleRate = 50;
} // namespace

std::shared_ptr<ZVRizareModule> ZVRizareModule::sharedZVRizareModule() {
    return core::SharedInstance<ZVRizareModule>::get(
        [] { return std::shared_ptr<ZVRizareModule>(new ZVRizareModule()); });
}

ZVRizareModule::ZVRizareModule()
    : _motionManager(device::MotionManager::create())
    , _opQueue(core::OperationQueue::create("ZVRizareModule.opQueue")) {}

std::shared_ptr<ZVMotionDetector> ZVRizareModule::motionDetector() const {
    std::lock_guard lock(_lock);
    return _motionDetector;
}

void ZVRizareModule::beginGeneratingMotionDetectionNotifications(int motionType) {
    std::lock_guard lock(_lock);
    _motionManager->stopAccelerometerUpdates();
    _motionManager->stopDeviceMotionUpdates();
    device::Device::current().setProximityMonitoringEnabled(false);
    if (_motionDetector) {
        // The replaced detector's use of the audio session ends with it.
        _motionDetector.reset();
        ZVAudioSessionModule::sharedZVAudioSessionModule()->setInActive();
    }
    if (motionType < 1 || motionType > 4) return;

    std::weak_ptr<ZVRizareModule> weak = weak_from_this();
    auto startAccelerometer = [&] {
        _motionManager->startAccelerometerUpdatesToQueue(_opQueue,
                                                         [weak](const device::AccelerometerData* data) {
                                                             if (auto self = weak.lock())
                                                                 self->accelerometerSample(data);
                                                         });
        _motionManager->setAccelerometerUpdateInterval(kUpdateInterval);
    };

    std::shared_ptr<ZVMotionDetector> detector;
    switch (motionType) {
    case 1:
        startAccelerometer();
        device::Device::current().setProximityMonitoringEnabled(true);
        detector = ZVPullupDetector::create(weak);
        detector->setDifferentiateAndIntegrateInputSignal(true);
        break;
    case 2:
        device::Device::current().setProximityMonitoringEnabled(true);
        detector = ZVRizareDetector::create(weak);
        break;
    case 3:
        if (_motionManager->isDeviceMotionAvailable()) {
            _motionManager->startDeviceMotionUpdatesToQueue(_opQueue,
                                                            [weak](const device::DeviceMotion* motion) {
                                                                if (auto self = weak.lock())
                                                                    self->deviceMotionSample(motion);
                                                            });
            _motionManager->setDeviceMotionUpdateInterval(kUpdateInterval);
            detector = ZVVorarDetector2::create(weak);
        } else {
            startAccelerometer();
            detector = ZVVorarDetector::create(weak);
        }
        break;
    case 4:
        startAccelerometer();
        detector = ZVSquatDetector::create(weak);
        detector->setDifferentiateAndIntegrateInputSignal(true);
        break;
    }
    _motionDetector = detector;
    _motionDetector->setInterfaceOrientation(_interfaceOrientation);
    _motionDetector->setSampleRate(kSampleRate);
    ZVAudioSessionModule::sharedZVAudioSessionModule()->setActive();
}

void ZVRizareModule::suppressMotionDetection(bool suppress) {
    bool detecting = false;
    {
        std::lock_guard lock(_lock);
        _suppressMotions = suppress;
        if (_motionDetector) _motionDetector->reset();
        detecting = !suppress && _motionDetector;
    }
    // A recorded session given to the sensors starts where detection starts (the end of the
    // workout's first count-down), not when the sensors were switched on.
    if (detecting) device::MotionSource::cue();
}

void ZVRizareModule::endGeneratingMotionDetectionNotifications(int) {
    device::Device::current().setProximityMonitoringEnabled(false);
    {
        std::lock_guard lock(_lock);
        if (!_motionDetector) return;
        switch (_motionDetector->motionType()) {
        case 1:
        case 4:
            _motionManager->stopAccelerometerUpdates();
            break;
        case 2:
            break;
        case 3:
            if (_motionManager->isDeviceMotionAvailable())
                _motionManager->stopDeviceMotionUpdates();
            else
                _motionManager->stopAccelerometerUpdates();
            break;
        default:
            return;
        }
        _opQueue->cancelAllOperations();
        _motionDetector.reset();
        _suppressMotions = false;
    }
    ZVAudioSessionModule::sharedZVAudioSessionModule()->setInActive();
}

void ZVRizareModule::setInterfaceOrientation(int orientation) {
    _interfaceOrientation = orientation;
    // Under the lock: the detector reads its orientation on the sensor queue.
    std::lock_guard lock(_lock);
    if (_motionDetector) _motionDetector->setInterfaceOrientation(orientation);
}

// A callback without a record is skipped: a made-up sample of 0, 0, 0 would be a tilt that is
// not a number for the tilt detector (its block means then miss their crossings for as long as
// it stays in the buffer), and a zero attitude would move the attitude detector's reference.
void ZVRizareModule::accelerometerSample(const device::AccelerometerData* data) {
    std::lock_guard lock(_lock);
    if (!data || !_motionDetector || _suppressMotions) return;
    _motionDetector->insertAccelerationSample(data->acceleration.x, data->acceleration.y,
                                              data->acceleration.z);
}

void ZVRizareModule::deviceMotionSample(const device::DeviceMotion* motion) {
    std::lock_guard lock(_lock);
    if (!motion || !_motionDetector || _suppressMotions) return;
    _motionDetector->insertDeviceMotionSample(*motion);
}

void ZVRizareModule::didDetectMotion(int) {
    // Called with the lock held on the sensor queue, or on the main thread for push-ups:
    // never waits, always posts later.
    if (_suppressMotions) return;
    core::RunLoop::main().async(
        [] { core::NotificationCenter::defaultCenter().post(MotionDetectedNotification); });
}
