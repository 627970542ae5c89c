#pragma once
#include "device/Trace.h"

#include <functional>
#include <memory>

namespace core {
class OperationQueue;
}

namespace device {

struct AccelerometerData {
    double timestamp = 0; // clock time of the sample, seconds since 1970
    Vector3 acceleration; // g, device axes
};

struct DeviceMotion {
    double timestamp = 0;
    Attitude attitude;
    Vector3 gravity;          // zero when the source has none
    Vector3 userAcceleration; // zero when the source has none
    Vector3 rotationRate;     // zero when the source has none
};

// Accelerometer and device-motion feeds from the process's motion source. Each sample is
// handed to the caller's handler as an operation on the caller's queue; a handler may get
// no record (null). Samples come at the feed's interval, from timers on the main run loop.
//
// With a manual clock each sample is handled before the clock moves on (the timer waits
// for the handler), so tests see every sample at its own time. A handler must therefore not
// wait for the main thread.
class MotionManager {
public:
    using AccelerometerHandler = std::function<void(const AccelerometerData*)>;
    using DeviceMotionHandler = std::function<void(const DeviceMotion*)>;

    static std::shared_ptr<MotionManager> create();
    ~MotionManager(); // stops both feeds

    bool isAccelerometerAvailable() const;
    bool isDeviceMotionAvailable() const;

    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;
    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;

    void startAccelerometerUpdatesToQueue(std::shared_ptr<core::OperationQueue> queue,
                                          AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;

    void startDeviceMotionUpdatesToQueue(std::shared_ptr<core::OperationQueue> queue,
                                         DeviceMotionHandler handler);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;

    struct Impl;

private:
    MotionManager();
    std::shared_ptr<Impl> _impl;
};

} // namespace device
