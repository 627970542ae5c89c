/*
 * Holds what the device reports about itself and turns proximity and orientation input into
 * notifications. The reported proximity state is true only while monitoring is on and something is
 * near; both proximity setters work it out anew and post only when it changed. Changes are made
 * under the mutex and posted after its release, so that an observer can read the device back.
 */
#include "device/Device.h"

#include "device/MotionSource.h"

#include "core/NotificationCenter.h"

namespace device {

DeviceProfile DeviceProfile::phone(double scale) {
    DeviceProfile p;
    p.scale = scale;
    return p;
}

// Keeps the phone idiom and model name; only screen, scale and machine are set apart from the
// defaults.
DeviceProfile DeviceProfile::tallPhone(double scale) {
    DeviceProfile p;
    p.screen = {320, 568};
    p.scale = scale;
    p.machine = "Phone2,1";
    return p;
}

DeviceProfile DeviceProfile::tablet(double scale) {
    DeviceProfile p;
    p.idiom = UserInterfaceIdiom::Pad;
    p.screen = {768, 1024};
    p.scale = scale;
    p.model = "Tablet";
    p.machine = "Tablet1,1";
    return p;
}

std::optional<DeviceProfile> DeviceProfile::named(const std::string& name, double scale) {
    // The scale is handed on as given, so the factories' own defaults, such as 1.0 for the tablet,
    // do not apply here.
    if (name == "phone") return phone(scale);
    if (name == "tall-phone") return tallPhone(scale);
    if (name == "tablet") return tablet(scale);
    return std::nullopt;
}

Device& Device::current() {
    static Device* device = new Device; // lives for the process; read from any thread
    return *device;
}

DeviceProfile Device::profile() const {
    std::lock_guard lock(_mutex);
    return _profile;
}

void Device::setProfile(DeviceProfile profile) {
    std::lock_guard lock(_mutex);
    _profile = std::move(profile);
}

void Device::setProximityMonitoringEnabled(bool enabled) {
    bool post = false;
    {
        std::lock_guard lock(_mutex);
        // An unchanged setting ends here, which pairs each releasePlayback() with one earlier
        // acquirePlayback().
        if (_monitoring == enabled) return;
        _monitoring = enabled;
        // _near is kept up to date while monitoring is off. If something is already near, turning
        // monitoring on takes the state from false to true and posts.
        bool state = enabled && _near;
        post = state != _state;
        _state = state;
    }
    if (enabled) {
        MotionSource::acquirePlayback();
    } else {
        MotionSource::releasePlayback();
    }
    if (post) core::NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, this);
}

bool Device::isProximityMonitoringEnabled() const {
    std::lock_guard lock(_mutex);
    return _monitoring;
}

bool Device::proximityState() const {
    std::lock_guard lock(_mutex);
    return _state;
}

void Device::setProximityDetected(bool near) {
    bool post = false;
    {
        std::lock_guard lock(_mutex);
        _near = near;
        bool state = _monitoring && near;
        post = state != _state;
        _state = state;
    }
    if (post) core::NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, this);
}

int Device::interfaceOrientation() const {
    std::lock_guard lock(_mutex);
    return _orientation;
}

void Device::setInterfaceOrientation(int orientation) {
    // Accepts 1 to 4; a value such as 0 or 5 changes nothing and posts nothing.
    if (orientation < kOrientationPortrait || orientation > kOrientationLandscapeLeft) return;
    {
        std::lock_guard lock(_mutex);
        if (_orientation == orientation) return;
        _orientation = orientation;
    }
    core::NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification, this);
}

} // namespace device
